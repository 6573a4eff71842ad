#include "kvr_gedcom/reader.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>

#include "extras_internal.hpp"
#include "fact_tags.hpp"
#include "file_uri.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/extras.hpp"
#include "node_util.hpp"
#include "reader_internal.hpp"
#include "rehome.hpp"
#include "structure_check.hpp"
#include "text_release.hpp"
#include "text_set.hpp"
#include "thread_start.hpp"

namespace kvr_gedcom {

using detail::first_child;
using detail::first_text;
using detail::Line;
using detail::LineRef;
using detail::LineTree;
using detail::marked_private;
using detail::RecordScanner;
using detail::xref_of;

namespace {

constexpr std::array<std::string_view, 7> SOURCE_KNOWN = {"TITL", "AUTH", "PUBL", "TEXT",
                                                          "REPO", "NOTE", "OBJE"};
constexpr std::array<std::string_view, 5> REPOSITORY_KNOWN = {"NAME", "ADDR", "PHON", "EMAIL",
                                                              "NOTE"};
constexpr std::array<std::string_view, 6> FAMILY_LINKS = {"HUSB", "WIFE", "CHIL",
                                                          "NOTE", "OBJE", "SOUR"};

bool is_couple_fact(std::string_view tag) {
  return tag == "EVEN" || tag == "FACT" || tag == "REFN" || detail::is_couple_tag(tag);
}

// Exactly the lines the family reader maps: a line listed here but not read would be lost,
// and one read but not listed would be written twice.
bool is_family_known(std::string_view tag) {
  return detail::tag_in(FAMILY_LINKS, tag) || is_couple_fact(tag);
}

std::vector<Text> note_texts(LineRef record) {
  std::vector<Text> texts;
  for (LineRef child : record.children()) {
    if (child.tag() != "NOTE") continue;
    if (auto text = child.text_value()) texts.push_back(*text);
  }
  return texts;
}

// The first line with `tag`, as a cross-reference; absent when that line has no value.
OptionalText first_pointer(LineRef record, std::string_view tag) {
  auto line = first_child(record, tag);
  if (!line || !line->value()) return std::nullopt;
  return detail::pointer_of(*line);
}

// A record's fields hold the first line of each of `tags`; the later ones (a second
// repository of a source, a second telephone number) are kept as they stand.
void keep_later_lines(LineRef record, std::initializer_list<std::string_view> tags,
                      ExchangeExtras& extras) {
  const std::span<const std::string_view> list(tags.begin(), tags.size());
  std::vector<std::string_view> seen;
  for (LineRef line : record.children()) {
    if (!detail::tag_in(list, line.tag())) continue;
    if (std::find(seen.begin(), seen.end(), line.tag()) == seen.end()) {
      seen.push_back(line.tag());
    } else {
      extras.unknown.push_back(line.to_node());
    }
  }
}

void fill_family(LineRef record, FamRecord& family) {
  family.xref = xref_of(record.xref());
  ExchangeExtras extras;
  detail::fill_extras_if(record, [](std::string_view tag) { return is_family_known(tag); }, extras);
  family.husband = first_pointer(record, "HUSB");
  family.wife = first_pointer(record, "WIFE");
  for (LineRef line : record.children()) {
    if (line.tag() == "CHIL") {
      if (line.value()) family.children.push_back(detail::pointer_of(line));
    } else if (is_couple_fact(line.tag())) {
      GFact& fact = family.facts.emplace_back();
      detail::fill_fact(line, fact);
      if (fact.tag == "REFN") fact.tag = "REFNU";
    }
  }
  std::vector<Text> notes;
  std::vector<bool> notes_private;
  detail::read_notes(record, notes, notes_private, extras.note_positions);
  family.notes = std::move(notes);
  family.notes_private = std::move(notes_private);
  family.extras = std::move(extras);
  std::vector<Text> media_files;
  family.media = detail::media_lines(record, &media_files);
  family.media_files = std::move(media_files);
  family.citations = detail::citations_of(record);
}

void fill_source(LineRef record, SourRecord& source) {
  source.xref = xref_of(record.xref());
  ExchangeExtras extras;
  detail::fill_extras(record, SOURCE_KNOWN, extras);
  source.title = first_text(record, "TITL");
  source.author = first_text(record, "AUTH");
  source.publication = first_text(record, "PUBL");
  source.text = first_text(record, "TEXT");
  if (auto repository = first_child(record, "REPO")) {
    if (repository->value()) source.repository = detail::pointer_of(*repository);
    source.call_number = first_text(*repository, "CALN");
  }
  keep_later_lines(record, {"REPO"}, extras);
  source.notes = note_texts(record);
  source.media = detail::media_lines(record);
  source.extras = std::move(extras);
}

void fill_repository(LineRef record, RepoRecord& repository) {
  repository.xref = xref_of(record.xref());
  ExchangeExtras extras;
  detail::fill_extras(record, REPOSITORY_KNOWN, extras);
  extras.record_note.reset();
  for (const Text& text : note_texts(record)) {
    auto& note = extras.record_note;
    note = note ? *note + "\n\n" + text : text.str();
  }
  keep_later_lines(record, {"ADDR", "PHON", "EMAIL"}, extras);
  repository.extras = std::move(extras);
  repository.name = first_text(record, "NAME");
  repository.address = first_text(record, "ADDR");
  repository.phone = first_text(record, "PHON");
  repository.email = first_text(record, "EMAIL");
}

// The shared-note text copied into records while one file is read. Each pointer to a shared
// note gets the note's text, and the import writes an individual's own pointers as note rows
// of their own, so a small file that points to one long note from many lines would ask for
// far more than any machine has. Counted in full, real files stay far below 64 MiB plus 16
// times their size (a 1.3 MB file whose 5 KB note serves 13,400 events asks for 67 MB), while
// a hostile file is held to a small multiple of its size.
class NoteBudget {
 public:
  static constexpr std::uint64_t FLOOR = std::uint64_t{64} << 20;
  static constexpr std::uint64_t PER_FILE_BYTE = 16;

  explicit NoteBudget(std::uint64_t file_size) : left_(FLOOR + PER_FILE_BYTE * file_size) {}
  static NoteBudget unlimited() { return NoteBudget(UINT64_MAX / PER_FILE_BYTE); }

  // Takes one more copy of `bytes`; false once the copies pass the allowance. The parts of a
  // file read at once share one budget: whatever the order of their copies, one fails exactly
  // when all of them together pass it.
  bool spend(std::size_t bytes) {
    std::uint64_t left = left_.load(std::memory_order_relaxed);
    do {
      if (bytes > left) return false;
    } while (!left_.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
    return true;
  }

  // Whether no reading of a text of `size` bytes can pass the allowance when no shared note
  // is longer than `longest`: every copy is made for a pointer line, of eight bytes at least.
  bool covers(std::uint64_t size, std::uint64_t longest) const {
    return (size / 8 + 1) * longest <= left_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint64_t> left_;
};

// The size of the lines of a parsed record as a file holds them, for the allowance of a file
// that comes as records.
std::uint64_t written_size(const Node& node) {
  std::uint64_t size = std::to_string(node.level).size() + node.tag.size() + 2;
  if (node.xref) size += node.xref->size() + 1;
  if (node.value) size += node.value->size() + 1;
  for (const Node& child : node.children) size += written_size(child);
  return size;
}

GedcomError notes_referenced_too_often(std::uint64_t line) {
  return GedcomError::parse(
      fmt::format("line {}: shared notes are referenced too often to read this file", line));
}

// Replaces pointers to shared notes among the lines below `node` by the note's text, at every
// depth, and marks them private where the shared note is. Stops at the pointer whose copy
// passes the budget and gives its index.
std::optional<std::uint32_t> inline_notes_below(LineTree& tree, std::uint32_t node,
                                                const SharedNoteMap& notes, NoteBudget& budget) {
  if (notes.empty()) return std::nullopt;
  // Walked by index from the end: a mark added below a line moves only the lines after it.
  for (std::uint32_t index = tree.at(node).end; index-- > node + 1;) {
    Line& line = tree.at(index);
    // Only a pointer is looked up: a plain text "N12" is a note of its own, never the shared
    // note N12, and "@N1@ and more" is text.
    if ((line.tag != "NOTE" && line.tag != "SNOTE") || !detail::is_pointer(line.value)) continue;
    auto shared = notes.find(detail::strip_at(*line.value));
    if (shared == notes.end()) continue;
    const Text& text = shared->second.text;
    if (!budget.spend(text.size())) return index;
    line.tag = "NOTE";
    // Escaped again, so that a shared text beginning with "@" stays text.
    line.value = text.starts_with('@') ? tree.own("@" + text.str()) : text.view();
    line.shared_text = &text;
    if (shared->second.is_private && !marked_private(LineRef(tree, index))) {
      tree.append_child(index, Line{line.level + 1, std::nullopt, "_KVR_PRIVATE", "Y", 0});
    }
  }
  return std::nullopt;
}

// Shared notes under an individual's own NOTE lines stay references; deeper ones are inlined.
// Gives the index of the pointer that passed the budget, if one did.
std::optional<std::uint32_t> inline_record_notes(LineTree& tree, const SharedNoteMap& shared_notes,
                                                 NoteBudget& budget) {
  LineRef record = tree.root();
  if (record.tag() != "INDI") return inline_notes_below(tree, 0, shared_notes, budget);
  std::vector<std::uint32_t> others;
  for (LineRef child : record.children()) {
    Line& line = tree.at(child.index());
    if (line.tag == "SNOTE") line.tag = "NOTE";
    if (line.tag != "NOTE") {
      if (!shared_notes.empty()) others.push_back(child.index());
    } else if (detail::is_pointer(line.value)) {
      // The pointer stays, and the import makes a note row of the shared text.
      auto shared = shared_notes.find(detail::strip_at(*line.value));
      if (shared != shared_notes.end() && !budget.spend(shared->second.text.size())) {
        return child.index();
      }
    }
  }
  // From the last line: inlining below one line moves the lines after it.
  for (auto each = others.rbegin(); each != others.rend(); ++each) {
    if (auto passed = inline_notes_below(tree, *each, shared_notes, budget)) return passed;
  }
  return std::nullopt;
}

// The lines of a note record beside its text; the list of them is made at the first note
// record that has some.
void add_note_lines(LineRef record, GedcomData& data) {
  std::vector<Node> lines;
  for (LineRef line : record.children()) {
    if (line.tag() != "CONT" && line.tag() != "CONC" && line.tag() != "CHAN") {
      lines.push_back(line.to_node());
    }
  }
  if (lines.empty() && data.note_lines.empty()) return;
  data.note_lines.resize(data.notes.size() - 1);
  data.note_lines.push_back(std::move(lines));
}

// Whether mapping the record makes a record of its own, one whose name must not be another's.
bool names_a_record(LineRef record) {
  const std::string_view tag = record.tag();
  if (tag == "NOTE" || tag == "SNOTE") return record.text_value().has_value();
  return tag != "_KVR_CITATION" && tag != "SUBM" && tag != "HEAD";
}

// Maps one record into `data`.
void map_record(LineRef record, const SharedNoteMap& shared_notes, GedcomData& data) {
  const std::string_view tag = record.tag();
  if (tag == "INDI") {
    detail::fill_individual(record, shared_notes, data.individuals.emplace_back());
  } else if (tag == "FAM") {
    fill_family(record, data.families.emplace_back());
  } else if (tag == "SOUR") {
    fill_source(record, data.sources.emplace_back());
  } else if (tag == "REPO") {
    fill_repository(record, data.repositories.emplace_back());
  } else if (tag == "OBJE") {
    detail::fill_media(record, data.media.emplace_back());
  } else if (tag == "NOTE" || tag == "SNOTE") {
    auto text = record.text_value();
    if (!text) return;
    data.notes.emplace_back(xref_of(record.xref()), text->view());
    add_note_lines(record, data);
  } else if (tag == "_KVR_CITATION") {
    auto citations = detail::citations_of(record);
    std::move(citations.begin(), citations.end(), std::back_inserter(data.citations));
  } else if (tag != "SUBM") {
    data.unknown_records.push_back(record.to_node());
    data.unknown_record_tags.emplace_back(tag);
  }
}

bool is_shared_note(LineRef record) {
  return (record.tag() == "NOTE" || record.tag() == "SNOTE") && record.xref();
}

void add_shared_note(LineRef record, SharedNoteMap& notes) {
  if (auto text = record.text_value()) {
    notes[std::string(detail::strip_at(*record.xref()))] = {*text, marked_private(record)};
  }
}

// What the mapping needs to know of all records before it maps the first.
struct RecordCounts {
  std::size_t individuals = 0, families = 0, sources = 0;

  void count(std::string_view tag) {
    individuals += tag == "INDI";
    families += tag == "FAM";
    sources += tag == "SOUR";
  }
  RecordCounts operator-(const RecordCounts& before) const {
    return {individuals - before.individuals, families - before.families, sources - before.sources};
  }
  RecordCounts operator+(const RecordCounts& more) const {
    return {individuals + more.individuals, families + more.families, sources + more.sources};
  }
};

// The line on which each name was first given to a record, so that a name given twice can be
// shown with both places. A long name is kept in text of its own: the lines of a record may be
// dropped once it is mapped.
class XrefLines {
 public:
  explicit XrefLines(std::size_t expected = 0) : names_(expected) {
    first_lines_.reserve(expected);
  }

  void add(const std::optional<std::string_view>& xref, std::uint64_t line) {
    const std::string_view name = xref_of(xref);
    if (!name.empty()) take_in(name, TextSet::hash_of(name), line);
  }
  // The names of records in the order given.
  void add_all(std::span<const detail::RecordName> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i + detail::RecordName::AHEAD < names.size()) {
        names[i + detail::RecordName::AHEAD].prefetch(names_);
      }
      take_in(names[i].text, names[i].hash, names[i].line);
    }
  }

  // The names given more than once, in the order their second record comes.
  std::vector<RepeatedXref> take() && { return std::move(repeated_); }

 private:
  void take_in(std::string_view name, std::uint64_t hash, std::uint64_t line) {
    if (name.size() > TextSet::INLINE) name = long_names_.emplace_back(name);
    const std::uint32_t number = names_.insert(name, hash);
    if (number == first_lines_.size()) {
      first_lines_.push_back(line);
      return;
    }
    std::uint64_t& first = first_lines_[number];
    if (first == REPORTED) return;
    repeated_.push_back({std::string(name), first, line});
    first = REPORTED;
  }

  // Lines count from 1; a name already shown with two of its lines is not shown again.
  static constexpr std::uint64_t REPORTED = 0;
  TextSet names_;
  std::vector<std::uint64_t> first_lines_;  // by the name's number in `names_`
  std::deque<std::string> long_names_;
  std::vector<RepeatedXref> repeated_;
};

// Room for every record up front: growing lists of large records would briefly hold two
// copies of the list.
void reserve_records(const RecordCounts& counts, GedcomData& data) {
  data.individuals.reserve(counts.individuals);
  data.families.reserve(counts.families);
  data.sources.reserve(counts.sources);
}

std::vector<Node> header_extensions(const Node& header) {
  std::vector<Node> lines;
  for (const Node& line : header.children) {
    // The header's place form tells other programs how to split place names.
    if (line.tag.starts_with('_') || line.tag == "SCHMA" || line.tag == "PLAC") {
      lines.push_back(line);
    }
  }
  return lines;
}

bool declares_gedcom7(const Node& header) {
  for (const Node& line : header.children) {
    if (line.tag != "GEDC") continue;
    for (const Node& version : line.children) {
      if (version.tag == "VERS") return version.value && version.value->starts_with('7');
    }
  }
  return false;
}

// GEDCOM 7.0 names a media file by a URI reference; the records hold the path it stands for,
// the kept lines below a FILE line included. Only media records have files there.
void paths_of_file_uris(const Node& header, GedcomData& data) {
  if (!declares_gedcom7(header)) return;
  for (GMedia& media : data.media) {
    for (GMediaFile& file : media.files) {
      std::string path = detail::file_path(file.file.view());
      if (path != file.file.view()) file.file = std::move(path);
    }
    if (!media.extras.has_value()) continue;
    for (NestedUnknown& kept : media.extras->nested_unknown) {
      if (kept.tag == "FILE" && kept.value) kept.value = detail::file_path(*kept.value);
    }
  }
}

// The shared notes and counts of parsed records, and each record mapped in turn. A record's
// lines are numbered as the file's would be with the header first.
template <typename Record>
std::expected<GedcomData, GedcomError> map_records(const Node& header, std::span<Record> records) {
  GedcomData data;
  data.header_extensions = header_extensions(header);
  SharedNoteMap shared_notes;
  RecordCounts counts;
  LineTree tree;
  for (const Node& record : records) {
    counts.count(record.tag);
    if (record.xref && (record.tag == "NOTE" || record.tag == "SNOTE")) {
      LineTree::from_node(record, tree);
      add_shared_note(tree.root(), shared_notes);
    }
  }
  reserve_records(counts, data);
  std::uint64_t file_size = written_size(header);
  for (const Node& record : records) file_size += written_size(record);
  NoteBudget budget(file_size);
  LineTree::from_node(header, tree);
  std::uint64_t record_line = 1 + tree.size();
  XrefLines xref_lines(counts.individuals + counts.families + counts.sources);
  for (Record& record : records) {
    LineTree::from_node(record, tree);
    const std::uint32_t lines = tree.size();
    // The tree is a copy of the record's lines, so the caller's input stays as it was; the
    // SNOTE lines of an individual become note references even when no note is shared.
    if (auto passed = inline_record_notes(tree, shared_notes, budget)) {
      return std::unexpected(notes_referenced_too_often(record_line + *passed));
    }
    map_record(tree.root(), shared_notes, data);
    if (names_a_record(tree.root())) xref_lines.add(tree.root().xref(), record_line);
    // The lines of a mapped record are no longer needed, when they are the caller's to drop.
    if constexpr (!std::is_const_v<Record>) record = Node{};
    record_line += lines;
  }
  data.repeated_xrefs = std::move(xref_lines).take();
  paths_of_file_uris(header, data);
  return data;
}

}  // namespace

SharedNoteMap shared_note_map(const std::vector<Node>& records) {
  SharedNoteMap notes;
  LineTree tree;
  for (const Node& record : records) {
    LineTree::from_node(record, tree);
    if (is_shared_note(tree.root())) add_shared_note(tree.root(), notes);
  }
  return notes;
}

void inline_shared_notes(Node& node, const SharedNoteMap& notes) {
  if (notes.empty()) return;
  // Views into `node` are not to outlive it; the result is built whole before it replaces it.
  LineTree tree;
  LineTree::from_node(node, tree);
  NoteBudget budget = NoteBudget::unlimited();
  inline_notes_below(tree, 0, notes, budget);
  node = tree.root().to_node();
}

std::expected<GedcomData, GedcomError> to_domain(const ParsedGedcom& parsed) {
  return map_records(parsed.header, std::span<const Node>(parsed.records));
}

std::expected<GedcomData, GedcomError> to_domain(ParsedGedcom&& parsed) {
  return map_records(parsed.header, std::span<Node>(parsed.records));
}

namespace {

// A part of a decoded text that begins with a record's first line, read on a thread of its
// own: the records it maps, the warnings about its lines, and its first fault.
struct Part {
  std::string_view text;
  std::uint64_t line_before = 0;
  RecordCounts counts;
  std::optional<detail::StructureCheck> check;
  GedcomData data;
  std::optional<GedcomError> error;
  bool over_budget = false;
  std::exception_ptr failure;  // what the reading threw
  std::atomic<bool> done = false;
  // Set once the joining thread is through with the part: what is left of its records is then
  // dropped on the thread that read them, and the parts further on may be read.
  std::atomic<bool> joined = false;
};

void mark_joined(Part& part) {
  part.joined = true;
  part.joined.notify_all();
}

// Marks every part joined on the way out, so that no reading thread waits for a join that a
// fault or a throw passed over.
class JoinedOnExit {
 public:
  explicit JoinedOnExit(std::vector<Part>& parts) : parts_(parts) {}
  ~JoinedOnExit() {
    for (Part& part : parts_) mark_joined(part);
  }
  JoinedOnExit(const JoinedOnExit&) = delete;
  JoinedOnExit& operator=(const JoinedOnExit&) = delete;

 private:
  std::vector<Part>& parts_;
};

// `tree` is the thread's own, reused for every part it reads: its texts are shared by all the
// records the thread maps.
void read_part(Part& part, bool keep_whitespace, const SharedNoteMap& shared_notes,
               NoteBudget& budget, LineTree& tree) {
  reserve_records(part.counts, part.data);
  RecordScanner scanner(part.text, keep_whitespace, true, part.line_before);
  if (part.check) scanner.report_to(*part.check);
  while (scanner.next(tree)) {
    if (tree.root().tag() == "HEAD" || part.over_budget) continue;
    if (inline_record_notes(tree, shared_notes, budget)) {
      part.over_budget = true;
      continue;
    }
    map_record(tree.root(), shared_notes, part.data);
  }
  part.error = std::move(scanner.error);
}

// The records of a part after those of the parts before it, as one reading of the whole text
// would have added them.
void append_part(GedcomData& part, GedcomData& data) {
  auto move_all = [](auto& from, auto& to) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
  };
  // The people and families hold most of the records' room: theirs is taken on this thread,
  // and the part keeps the old room until its own thread drops it.
  auto rehome_all = [](auto& from, auto& to) {
    for (auto& record : from) detail::rehome(to.emplace_back(std::move(record)), record);
  };
  rehome_all(part.individuals, data.individuals);
  rehome_all(part.families, data.families);
  move_all(part.sources, data.sources);
  move_all(part.repositories, data.repositories);
  move_all(part.media, data.media);
  move_all(part.citations, data.citations);
  move_all(part.unknown_records, data.unknown_records);
  move_all(part.unknown_record_tags, data.unknown_record_tags);
  // One list of lines for every note once a note has some.
  if (!part.note_lines.empty() || !data.note_lines.empty()) {
    data.note_lines.resize(data.notes.size());
    part.note_lines.resize(part.notes.size());
    move_all(part.note_lines, data.note_lines);
  }
  move_all(part.notes, data.notes);
}

// Each reading thread holds a heap of its own, which a small text's import feels in its peak:
// four threads read it, and a text of LARGE_TEXT bytes or more, whose records dwarf the heaps,
// is read by twice as many.
constexpr unsigned MOST_THREADS = 4;
constexpr unsigned MOST_THREADS_LARGE = 8;
constexpr std::size_t LARGE_TEXT = std::size_t{128} << 20;
// A reading thread runs at most this many parts per thread ahead of the join: the parts read
// and not yet joined hold a second copy of their records' lists.
constexpr std::size_t LEAD_PER_THREAD = 2;

std::size_t reading_threads(std::size_t text_size, std::size_t parts) {
  const unsigned others = std::max(2u, std::thread::hardware_concurrency()) - 1;
  const unsigned most = text_size >= LARGE_TEXT ? MOST_THREADS_LARGE : MOST_THREADS;
  return std::min<std::size_t>({most, others, parts});
}

// How the parted reading of a text ended.
enum class PartsRead {
  Read,
  // The shared notes' copies passed the budget: only a reading in one pass says where.
  OverBudget,
  // The system started no reading thread.
  NoThread,
};

// The second pass over `parts` of `text_size` bytes, read on threads of their own and added to
// `data` in turn.
std::expected<PartsRead, GedcomError> read_parts(
    std::vector<Part>& parts, std::size_t text_size, bool keep_whitespace,
    const SharedNoteMap& shared_notes, NoteBudget& budget, detail::StructureCheck* check,
    detail::TextRelease* release, detail::AncestryAlongside* ancestry, GedcomData& data) {
  std::atomic<std::size_t> next = 0;
  const std::size_t thread_count = reading_threads(text_size, parts.size());
  // Fixed before the first thread starts, which reads it: fewer threads started only lets the
  // parts read run further ahead of the join.
  const std::size_t lead = LEAD_PER_THREAD * thread_count;
  auto work = [&] {
    LineTree tree;
    // What the join leaves of the records of the parts read here goes back into this thread's
    // heap, for its next parts, rather than into the joining thread's.
    std::vector<Part*> read_here;
    auto drop_joined = [&read_here](bool wait) {
      std::erase_if(read_here, [wait](Part* part) {
        if (wait) part->joined.wait(false);
        if (!part->joined) return false;
        part->data = GedcomData();
        return true;
      });
    };
    for (std::size_t i = next++; i < parts.size(); i = next++) {
      if (i >= lead) parts[i - lead].joined.wait(false);
      try {
        read_part(parts[i], keep_whitespace, shared_notes, budget, tree);
      } catch (...) {
        parts[i].failure = std::current_exception();
      }
      parts[i].done = true;
      parts[i].done.notify_one();
      read_here.push_back(&parts[i]);
      drop_joined(false);
    }
    drop_joined(true);
  };
  std::vector<std::jthread> threads;
  threads.reserve(thread_count);
  std::optional<GedcomError> error;
  std::exception_ptr failure;
  bool over_budget = false;
  {
    // Before the first start: a reading thread may wait for the join of a part, which must
    // come, or be marked come, whatever happens on this thread from here on.
    const JoinedOnExit all_joined(parts);
    for (std::size_t t = 0; t < thread_count; ++t) {
      std::jthread thread = detail::start_thread(work);
      if (!thread.joinable()) break;
      threads.push_back(std::move(thread));
    }
    if (threads.empty()) return PartsRead::NoThread;
    for (Part& part : parts) {
      part.done.wait(false);
      if (!error && !failure) {
        failure = part.failure;
        if (part.error) error = std::move(part.error);
        over_budget = over_budget || part.over_budget;
      }
      if (!error && !failure && !over_budget) {
        if (check) check->append(std::move(*part.check));
        append_part(part.data, data);
        if (ancestry) ancestry->joined(data.individuals.size(), data.families.size());
        if (release) release->read_up_to(part.text.data() + part.text.size());
      }
      mark_joined(part);
    }
  }
  threads.clear();
  // Each part's line tree and text scratch were freed on its own thread, into that thread's
  // heap, where the import that follows on this thread cannot use them: hand the pages back.
  ::malloc_trim(0);
  if (failure) std::rethrow_exception(failure);
  if (error) return std::unexpected(std::move(*error));
  return over_budget ? PartsRead::OverBudget : PartsRead::Read;
}

// Where a part of a large text begins: the offset, the number of the line before it and the
// counts of the records before it.
struct Start {
  std::size_t offset = 0;
  std::uint64_t line_before = 0;
  RecordCounts counts_before;
};

// What the first pass finds, over little more than the level-0 lines: what every record's
// mapping needs (the header, the shared notes and the counts), where the parts of a large text
// begin, the names given to records and the records' cross-references for the check. Its faults
// are left to the second pass, which checks every line and so meets the first fault of the file.
struct FirstPass {
  RecordCounts counts;
  SharedNoteMap shared_notes;
  std::optional<Node> header;
  std::vector<Start> starts;
  // The names of the records that must not share one, and the cross-references of all for the
  // check, a list for each piece of the text.
  std::vector<std::vector<detail::RecordName>> names, xrefs;
  std::uint64_t lines = 0;
  bool faulted = false;  // the pass ended at a fault, before the end of its text
};

// The first pass over `text[begin, end)`, which begins with a record unless it begins the
// text; its line numbers and counts are its own, from the first line of the piece. A record
// begins a part where it is the first in a new stretch of `part_bytes`, and the first record
// of a piece after the first always does.
void first_pass_piece(std::string_view text, std::size_t begin, std::size_t end,
                      bool keep_whitespace, std::size_t part_bytes, FirstPass& found) {
  LineTree tree;
  auto wanted = [](std::string_view tag) {
    return tag == "NOTE" || tag == "SNOTE" || tag == "HEAD";
  };
  RecordScanner scanner(text.substr(begin, end - begin), keep_whitespace, false);
  std::vector<detail::RecordName>& names = found.names.emplace_back();
  scanner.report_to(found.xrefs.emplace_back());
  std::optional<std::size_t> stretch;  // of the record before
  if (begin == 0) stretch = 0;
  while (scanner.next(tree, wanted)) {
    LineRef record = tree.root();
    const std::size_t offset = begin + scanner.record_offset();
    if (stretch != offset / part_bytes) {
      found.starts.push_back({offset, scanner.record_line() - 1, found.counts});
      stretch = offset / part_bytes;
    }
    found.counts.count(record.tag());
    if (is_shared_note(record)) add_shared_note(record, found.shared_notes);
    if (record.tag() == "HEAD") found.header = record.to_node();
    if (!names_a_record(record)) continue;
    if (const std::string_view name = xref_of(record.xref()); !name.empty()) {
      names.emplace_back(name, scanner.record_line());
    }
  }
  found.lines = scanner.line_number();
  found.faulted = scanner.error.has_value();
}

// `later`, a piece of text after the one `found` is of, put after it as one pass over both
// would have found them.
void append_piece(FirstPass&& later, FirstPass& found) {
  const std::uint64_t lines = found.lines;
  for (const Start& start : later.starts) {
    found.starts.push_back(
        {start.offset, start.line_before + lines, start.counts_before + found.counts});
  }
  found.counts = found.counts + later.counts;
  for (auto& [name, note] : later.shared_notes) found.shared_notes[name] = std::move(note);
  if (later.header) found.header = std::move(later.header);
  auto move_after = [lines](auto& from, auto& to) {
    for (auto& piece : from) {
      for (detail::RecordName& name : piece) name.line += lines;
      to.push_back(std::move(piece));
    }
  };
  move_after(later.names, found.names);
  move_after(later.xrefs, found.xrefs);
  found.lines += later.lines;
  found.faulted = later.faulted;
}

// The first pass over the whole text; a large text is passed over in pieces side by side, each
// beginning with a record.
FirstPass first_pass(std::string_view text, bool keep_whitespace, std::size_t part_bytes) {
  const std::size_t pieces =
      text.size() > part_bytes ? reading_threads(text.size(), SIZE_MAX) : std::size_t{1};
  std::vector<std::size_t> bounds(pieces + 1, text.size());
  bounds[0] = 0;
  for (std::size_t i = 1; i < pieces; ++i) {
    bounds[i] = detail::record_start_from(text, text.size() / pieces * i, keep_whitespace);
  }
  std::vector<FirstPass> found(pieces);
  detail::run_side_by_side(pieces, [&](std::size_t i) {
    first_pass_piece(text, bounds[i], bounds[i + 1], keep_whitespace, part_bytes, found[i]);
  });
  FirstPass whole = std::move(found[0]);
  whole.starts.insert(whole.starts.begin(), Start{});
  // A fault ends the pass: the pieces after it are not read by one pass either.
  for (std::size_t i = 1; i < pieces && !whole.faulted; ++i) {
    append_piece(std::move(found[i]), whole);
  }
  return whole;
}

// With `check`, the scans show it the lines as they meet them, so that the warnings about the
// lines cost no passes of their own.
// With `release`, the text of the parts read is let go as the reading goes on. With
// `ancestry`, a text read in parts gets the ancestry check's warnings there, made as its parts
// are joined; otherwise they are the caller's to find.
std::expected<GedcomData, GedcomError> read_checked(
    std::string_view text, bool keep_whitespace, detail::StructureCheck* check,
    std::size_t part_bytes, detail::TextRelease* release = nullptr,
    std::optional<std::vector<std::string>>* ancestry = nullptr) {
  FirstPass first = first_pass(text, keep_whitespace, part_bytes);
  std::vector<Start>& starts = first.starts;
  auto& names = first.names;
  const SharedNoteMap& shared_notes = first.shared_notes;
  const RecordCounts counts = first.counts;
  const std::optional<Node>& header = first.header;
  NoteBudget budget(text.size());
  // Passing the budget reads the whole text again.
  std::uint64_t longest_note = 0;
  for (const auto& note : shared_notes) {
    longest_note = std::max<std::uint64_t>(longest_note, note.second.text.size());
  }
  if (!budget.covers(text.size(), longest_note)) release = nullptr;
  // The names given twice, found while the records are mapped; the set of names is gone
  // again before most records are there.
  std::vector<RepeatedXref> repeated_xrefs;
  auto find_repeats = [&] {
    std::size_t count = 0;
    for (const auto& piece : names) count += piece.size();
    XrefLines xref_lines(count);
    for (const auto& piece : names) xref_lines.add_all(piece);
    names = {};
    repeated_xrefs = std::move(xref_lines).take();
  };
  std::exception_ptr repeats_failure;
  auto find_repeats_then_allow_release = [&, release] {
    try {
      find_repeats();
    } catch (...) {
      repeats_failure = std::current_exception();
    }
    // The names were views of the text.
    if (release) release->allow();
  };
  std::jthread repeats;
  if (starts.size() > 1) repeats = detail::start_thread(find_repeats_then_allow_release);
  if (!repeats.joinable()) find_repeats_then_allow_release();
  if (check) check->records(first.xrefs);
  first.xrefs = {};

  GedcomData data;
  reserve_records(counts, data);
  if (starts.size() > 1) {
    std::vector<Part> parts(starts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const bool last = i + 1 == starts.size();
      const std::size_t end = last ? text.size() : starts[i + 1].offset;
      parts[i].text = text.substr(starts[i].offset, end - starts[i].offset);
      parts[i].line_before = starts[i].line_before;
      parts[i].counts = (last ? counts : starts[i + 1].counts_before) - starts[i].counts_before;
      if (check) parts[i].check = check->for_part();
    }
    // The lists hold every record from here on, which the ancestry check's views rely on.
    std::optional<detail::AncestryAlongside> alongside;
    if (ancestry) {
      alongside.emplace(data.individuals.data(), counts.individuals, data.families.data(),
                        counts.families);
    }
    auto read = read_parts(parts, text.size(), keep_whitespace, shared_notes, budget, check,
                           release, alongside ? &*alongside : nullptr, data);
    if (!read) return std::unexpected(std::move(read.error()));
    if (*read != PartsRead::Read) {
      // Read again in one pass on this thread, which alone says where the budget passed.
      if (check) *check = detail::StructureCheck();
      return read_checked(text, keep_whitespace, check, SIZE_MAX);
    }
    if (alongside) *ancestry = alongside->take();
  } else {
    std::optional<GedcomError> over_budget;
    LineTree tree;
    RecordScanner second(text, keep_whitespace);
    if (check) second.report_to(*check);
    while (second.next(tree)) {
      if (tree.root().tag() == "HEAD" || over_budget) continue;
      if (auto passed = inline_record_notes(tree, shared_notes, budget)) {
        over_budget = notes_referenced_too_often(second.record_line() + *passed);
        data = GedcomData{};
        continue;
      }
      map_record(tree.root(), shared_notes, data);
    }
    // The lines after the budget ran out are still checked: a fault among them is the file's
    // first, as parsing reports it.
    if (second.error) return std::unexpected(std::move(*second.error));
    if (over_budget) return std::unexpected(std::move(*over_budget));
  }
  if (!header) return std::unexpected(GedcomError::parse("missing HEAD record"));
  data.header_extensions = header_extensions(*header);
  if (repeats.joinable()) repeats.join();
  if (repeats_failure) std::rethrow_exception(repeats_failure);
  data.repeated_xrefs = std::move(repeated_xrefs);
  paths_of_file_uris(*header, data);
  return data;
}

// The records of a decoded text with the warnings of its reading: the character set, the
// structure of the lines, then the ancestry of the people.
// With `release`, the text is let go once it is read, and before the ancestry check.
std::expected<GedcomData, GedcomError> read_with_warnings(
    std::string_view text, bool keep_whitespace, std::size_t part_bytes,
    std::vector<std::optional<std::string>> first, detail::TextRelease* release = nullptr) {
  detail::StructureCheck check;
  std::optional<std::vector<std::string>> ancestry;
  auto data = read_checked(text, keep_whitespace, &check, part_bytes, release, &ancestry);
  if (!data) return data;
  std::vector<std::string> warnings;
  for (auto& warning : first) {
    if (warning) warnings.push_back(std::move(*warning));
  }
  auto append = [&](std::vector<std::string> more) {
    std::move(more.begin(), more.end(), std::back_inserter(warnings));
  };
  append(std::move(check).take());
  if (release) release->all();
  append(ancestry ? std::move(*ancestry) : detail::ancestry_warnings(*data));
  append(std::move(data->warnings));
  data->warnings = std::move(warnings);
  return data;
}

}  // namespace

namespace detail {

std::expected<GedcomData, GedcomError> read_records(std::string_view text, bool keep_whitespace,
                                                    std::size_t part_bytes) {
  return read_checked(text, keep_whitespace, nullptr, part_bytes);
}

std::expected<GedcomData, GedcomError> read_gedcom(std::string_view bytes, bool keep_whitespace,
                                                   std::size_t part_bytes) {
  if (auto text = unchanged_text(bytes)) {
    return read_with_warnings(*text, keep_whitespace, part_bytes, {charset_warning(bytes)});
  }
  auto decoded = decode_text(bytes);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return read_with_warnings(decoded->text, keep_whitespace, part_bytes,
                            {std::move(decoded->warning), replaced_bytes_warning(bytes),
                             std::move(decoded->nul_warning)});
}

std::expected<GedcomData, GedcomError> read_gedcom(std::string&& bytes, bool keep_whitespace,
                                                   std::size_t part_bytes) {
  std::string owned = std::move(bytes);
  if (auto text = unchanged_text(owned)) {
    TextRelease release(*text);
    return read_with_warnings(*text, keep_whitespace, part_bytes, {charset_warning(owned)},
                              &release);
  }
  auto decoded = decode_text(owned);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  std::vector<std::optional<std::string>> first = {
      std::move(decoded->warning), replaced_bytes_warning(owned), std::move(decoded->nul_warning)};
  // The decoded text is all that is read from here on.
  std::string().swap(owned);
  TextRelease release(decoded->text);
  return read_with_warnings(decoded->text, keep_whitespace, part_bytes, std::move(first), &release);
}

}  // namespace detail

std::expected<GedcomData, GedcomError> read_records(std::string_view text, bool keep_whitespace) {
  return detail::read_records(text, keep_whitespace, detail::PART_BYTES);
}

std::expected<GedcomData, GedcomError> read_gedcom(std::string_view bytes, bool keep_whitespace) {
  return detail::read_gedcom(bytes, keep_whitespace, detail::PART_BYTES);
}

std::expected<GedcomData, GedcomError> read_gedcom(std::string&& bytes, bool keep_whitespace) {
  return detail::read_gedcom(std::move(bytes), keep_whitespace, detail::PART_BYTES);
}

}  // namespace kvr_gedcom
