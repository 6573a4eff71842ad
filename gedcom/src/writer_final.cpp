#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "writer_steps.hpp"

namespace kvr_gedcom::writer_steps {

namespace {

// A line in the form the parser reads back and the line writer writes again byte for byte:
// no carriage return, a level of one or two digits without a leading zero, a cross-reference
// or tag beginning with an ASCII letter, digit, "_" or "@", no legacy tag prefix, and a blank
// after the tag only before a value.
struct PlainLine {
  std::uint64_t level = 0;
  std::optional<std::string_view> xref;
  std::string_view tag;
  std::optional<std::string_view> value;
};

bool starts_word(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '@';
}

std::optional<PlainLine> plain_line(std::string_view line) {
  if (line.find('\r') != std::string_view::npos) return std::nullopt;
  const std::size_t blank = line.find(' ');
  if (blank == 0 || blank > 2 || (blank == 2 && line[0] == '0')) return std::nullopt;
  PlainLine out;
  for (std::size_t i = 0; i < blank; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    out.level = out.level * 10 + static_cast<std::uint64_t>(line[i] - '0');
  }
  std::string_view rest = line.substr(blank + 1);
  if (!starts_word(rest)) return std::nullopt;
  if (rest.front() == '@') {
    const std::size_t end = rest.find(' ');
    if (end == std::string_view::npos) return std::nullopt;
    out.xref = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!starts_word(rest) || rest.front() == '@') return std::nullopt;
  }
  const std::size_t end = rest.find(' ');
  out.tag = rest.substr(0, end);
  if (out.tag.starts_with("_OSMR_")) return std::nullopt;
  if (end != std::string_view::npos) {
    if (end + 1 == rest.size()) return std::nullopt;
    out.value = rest.substr(end + 1);
  }
  return out;
}

// GEDCOM 7.0's pointer to nothing, which stands where a structure needs a pointer but has no
// record to point to (a FAMC with its PEDI, a SOUR with its PAGE): it leads nowhere by intent.
std::unordered_set<std::string> void_pointer(const Writer& w) {
  if (!w.gedcom7) return {};
  return {"@VOID@"};
}

struct Record {
  std::size_t begin = 0;  // offsets in the first text
  std::size_t end = 0;
  bool header = false;
  bool note = false;
};

// The level-0 records of the first text, or nothing when the quick way cannot tell what the
// parser would make of them: a record line out of the plain form, a second header, or lines
// after the trailer.
std::optional<std::vector<Record>> records_of(std::string_view text,
                                              std::unordered_set<std::string>& xrefs) {
  std::vector<Record> records;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (text[pos] == '0') {
      const auto line = plain_line(text.substr(pos, end - pos - 1));
      if (!line || line->level != 0) return std::nullopt;
      if (!records.empty()) records.back().end = pos;
      if (line->tag == "TRLR") return end == text.size() ? std::optional(records) : std::nullopt;
      const bool header = line->tag == "HEAD";
      if (header != records.empty()) return std::nullopt;
      records.push_back({pos, text.size(), header, line->tag == "NOTE" || line->tag == "SNOTE"});
      if (line->xref && !header) xrefs.emplace(*line->xref);
    }
    pos = end;
  }
  return std::nullopt;
}

// The note records' texts, for inline notes that repeat one to point to it, and the first
// bytes of each: a NOTE line can repeat a note only when its value begins like one of them,
// whatever place its text was cut at.
struct NoteTexts {
  static constexpr std::size_t PREFIX = 8;

  SharedNoteLinks links;
  std::unordered_set<std::string_view> prefixes;
  std::vector<std::string> texts;

  void add(std::string text, const std::string& xref) {
    if (!links.emplace(text, xref).second) return;
    for (std::size_t n = 1; n <= std::min(text.size(), PREFIX); ++n) {
      prefixes.insert(std::string_view(links.find(text)->first).substr(0, n));
    }
  }

  // Whether a line with this value might be the first line of a note's text.
  bool may_begin_one(std::string_view value) const {
    if (value.starts_with("@@")) value.remove_prefix(1);
    return prefixes.contains(value.substr(0, std::min(value.size(), PREFIX)));
  }
};

// The texts of the note records among `records`.
NoteTexts note_texts(std::string_view text, const std::vector<Record>& records) {
  NoteTexts notes;
  for (const Record& record : records) {
    if (!record.note) continue;
    auto parsed =
        parse("0 HEAD\n" + std::string(text.substr(record.begin, record.end - record.begin)), true);
    if (!parsed || parsed->records.size() != 1 || !parsed->records[0].xref) continue;
    if (auto joined = parsed->records[0].text_value()) {
      notes.add(std::move(*joined), *parsed->records[0].xref);
    }
  }
  return notes;
}

// Whether the parser and the line writer give the record back as it stands, with no pointer
// to drop and no note that repeats a note record.
bool stays_as_written(std::string_view record, const std::unordered_set<std::string>& xrefs,
                      const NoteTexts& notes) {
  std::uint64_t previous = 0;
  bool first = true;
  for (std::size_t pos = 0; pos < record.size();) {
    const std::size_t end = record.find('\n', pos);
    const auto line = plain_line(record.substr(pos, end - pos));
    if (!line || (first ? line->level != 0 : line->level == 0 || line->level > previous + 1)) {
      return false;
    }
    if (!first && line->value && is_pointer(*line->value) && line->tag != "CONC" &&
        line->tag != "CONT" && !xrefs.contains(std::string(*line->value))) {
      return false;
    }
    if (!notes.links.empty() && (line->tag == "NOTE" || line->tag == "SNOTE") && line->value &&
        !is_pointer(*line->value) && notes.may_begin_one(*line->value)) {
      return false;
    }
    previous = line->level;
    first = false;
    pos = end + 1;
  }
  return true;
}

// The whole text as one tree: the way for a file with note records or with lines the quick
// way does not vouch for.
void final_pass_on_tree(Writer& w) {
  auto parsed = parse(w.out, true);
  if (!parsed) return;
  SharedNoteLinks notes;
  for (const Node& record : parsed->records) {
    if ((record.tag != "NOTE" && record.tag != "SNOTE") || !record.xref) continue;
    if (auto text = record.text_value()) notes.emplace(std::move(*text), *record.xref);
  }
  if (!notes.empty()) {
    for (Node& record : parsed->records) {
      if (record.tag != "NOTE" && record.tag != "SNOTE") {
        link_shared_notes(record, notes, w.gedcom7);
      }
    }
  }
  std::unordered_set<std::string> xrefs = void_pointer(w);
  for (const Node& record : parsed->records) {
    if (record.xref) xrefs.insert(*record.xref);
  }
  drop_dangling_pointers(parsed->header, xrefs);
  for (Node& record : parsed->records) drop_dangling_pointers(record, xrefs);
  w.out.clear();
  write_node(w, 0, parsed->header);
  for (const Node& record : parsed->records) write_node(w, 0, record);
  write_line(w, 0, "TRLR");
}

}  // namespace

// Parsing the whole text again and writing every line anew costs as much as writing it did.
// Most records come back exactly as written, so each record is parsed again only when its
// lines are not all in the plain form or one of its pointers leads nowhere; the result is the
// same as that of the whole tree.
void final_pass(Writer& w) {
  std::unordered_set<std::string> xrefs = void_pointer(w);
  const auto records = records_of(w.out, xrefs);
  if (!records) return final_pass_on_tree(w);
  const NoteTexts notes = note_texts(w.out, *records);
  Writer fresh{.out = {}, .gedcom7 = w.gedcom7};
  fresh.out.reserve(w.out.size());
  for (const Record& record : *records) {
    const std::string_view text =
        std::string_view(w.out).substr(record.begin, record.end - record.begin);
    // Note records are never linked to one another.
    static const NoteTexts NO_NOTES;
    if (stays_as_written(text, xrefs, record.note ? NO_NOTES : notes)) {
      fresh.out += text;
      continue;
    }
    auto parsed = parse(record.header ? std::string(text) : "0 HEAD\n" + std::string(text), true);
    if (!parsed) return;
    if (parsed->records.size() != (record.header ? 0u : 1u)) return final_pass_on_tree(w);
    Node& node = record.header ? parsed->header : parsed->records.front();
    if (!record.note && !record.header && !notes.links.empty()) {
      link_shared_notes(node, notes.links, w.gedcom7);
    }
    drop_dangling_pointers(node, xrefs);
    write_node(fresh, 0, node);
  }
  write_line(fresh, 0, "TRLR");
  w.out.swap(fresh.out);
}

}  // namespace kvr_gedcom::writer_steps
