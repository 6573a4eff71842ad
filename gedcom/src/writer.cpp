#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "kvr_core/unicode.hpp"
#include "kvr_tags.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

namespace unicode = kvr_core::unicode;

// The extension tags every GEDCOM 7.0 file declares.
constexpr auto EXTENSION_TAGS =
    kvr_tags::join(std::array<std::string_view, 1>{"_WWW"}, kvr_tags::ALL);

// The 5.5.1 identifiers that 7.0 lacks, which it writes as extension tags (see version_tag).
constexpr std::array<std::string_view, 2> IDENTIFIER_TAGS = {"RIN", "AFN"};

bool is_identifier_tag(std::string_view tag) {
  return std::ranges::find(IDENTIFIER_TAGS, tag) != IDENTIFIER_TAGS.end();
}

bool has_identifier_line(const std::vector<Node>& lines) {
  return std::ranges::any_of(lines, [](const Node& line) { return is_identifier_tag(line.tag); });
}

// Whether the records hold a RIN or AFN: as a fact of a person or family, or as a kept line
// of another record.
bool writes_identifier_tags(const GedcomData& data) {
  const auto in_facts = [](const std::vector<GFact>& facts) {
    return std::ranges::any_of(facts, [](const GFact& fact) { return is_identifier_tag(fact.tag); });
  };
  return std::ranges::any_of(data.individuals,
                             [&](const IndiRecord& r) { return in_facts(r.facts); }) ||
         std::ranges::any_of(data.families,
                             [&](const FamRecord& r) { return in_facts(r.facts); }) ||
         std::ranges::any_of(
             data.sources, [](const SourRecord& r) { return has_identifier_line(r.extras->unknown); }) ||
         std::ranges::any_of(data.repositories,
                             [](const RepoRecord& r) { return has_identifier_line(r.extras->unknown); }) ||
         std::ranges::any_of(data.media,
                             [](const GMedia& m) { return has_identifier_line(m.extras->unknown); }) ||
         std::ranges::any_of(data.note_lines, has_identifier_line) ||
         std::ranges::any_of(data.unknown_records,
                             [](const Node& r) { return has_identifier_line(r.children); });
}

std::string source_identifier(std::string_view name) {
  std::string joined;
  for (std::string_view word : unicode::split_white_space(name)) {
    if (word.empty()) continue;
    if (!joined.empty()) joined += '-';
    joined += word;
  }
  return joined.empty() ? std::string("KIVORA") : unicode::to_upper(joined);
}

void write_schema(Writer& w, const GedcomData& data) {
  const std::vector<Node>& header_extensions = data.header_extensions;
  std::map<std::string, std::string> declarations;
  for (const Node& extension : header_extensions) {
    if (extension.tag != "SCHMA") continue;
    for (const Node& line : extension.children) {
      if (line.tag != "TAG" || !line.value) continue;
      const auto words = unicode::split_white_space(*line.value);
      if (words.empty() || !words.front().starts_with('_') || words.front().starts_with("_OSMR_")) {
        continue;
      }
      declarations.emplace(std::string(words.front()), *line.value);
    }
  }
  const auto declare = [&](std::string_view tag) {
    std::string value(tag);
    value += ' ';
    value += EXTENSION_DOCS;
    value += '#';
    value += tag;
    declarations.emplace(std::string(tag), std::move(value));
  };
  for (std::string_view tag : EXTENSION_TAGS) declare(tag);
  if (writes_identifier_tags(data)) {
    for (std::string_view tag : IDENTIFIER_TAGS) declare("_" + std::string(tag));
  }
  write_line(w, 1, "SCHMA");
  for (const auto& [tag, value] : declarations) write_line(w, 2, "TAG", value);
}

void write_header(Writer& w, const GedcomData& data, const WriteOptions& options,
                  std::string_view submitter) {
  write_line(w, 0, "HEAD");
  write_line(w, 1, "SOUR", source_identifier(options.source_name));
  write_line(w, 2, "NAME", options.source_name);
  write_line(w, 2, "VERS", options.source_version);
  write_line(w, 1, "GEDC");
  if (w.gedcom7) {
    write_line(w, 2, "VERS", "7.0");
  } else {
    write_line(w, 2, "VERS", "5.5.1");
    write_line(w, 2, "FORM", "LINEAGE-LINKED");
    write_line(w, 1, "CHAR", "UTF-8");
  }
  writer_steps::write_pointer(w, 1, "SUBM", submitter);
  // The place form goes out once: without it other programs make every place name one flat
  // place.
  bool place_form = false;
  for (const Node& extension : data.header_extensions) {
    const bool first_form = extension.tag == "PLAC" && !place_form;
    if (extension.tag.starts_with('_') || first_form) write_node(w, 1, extension);
    place_form = place_form || first_form;
  }
  if (w.gedcom7) write_schema(w, data);
}

// The address lines, each trimmed, empty ones left out.
std::string address_lines(std::string_view address) {
  std::string lines;
  std::size_t start = 0;
  while (start <= address.size()) {
    std::size_t end = address.find('\n', start);
    if (end == std::string_view::npos) end = address.size();
    std::string_view line = address.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = unicode::trim(line);
    if (!line.empty()) {
      if (!lines.empty()) lines += '\n';
      lines += line;
    }
    start = end + 1;
  }
  return lines;
}

void write_submitter(Writer& w, const WriteOptions& options, std::string_view xref) {
  std::string record = writer_steps::pointer(xref);
  record += " SUBM";
  write_line(w, 0, record);
  const Submitter& submitter = options.submitter;
  const std::string_view name = unicode::trim(submitter.name);
  write_value(w, 1, "NAME", name.empty() ? std::string_view(options.source_name) : name);
  if (const std::string address = address_lines(submitter.address); !address.empty()) {
    write_value(w, 1, "ADDR", address);
  }
  if (const std::string_view phone = unicode::trim(submitter.phone); !phone.empty()) {
    write_value(w, 1, "PHON", phone);
  }
  if (const std::string_view email = unicode::trim(submitter.email); !email.empty()) {
    write_value(w, 1, "EMAIL", email);
  }
}

// The identifiers of the records `write_records` writes, without at signs.
TextSet record_xrefs(const GedcomData& data) {
  TextSet xrefs(data.individuals.size() + data.families.size() + data.sources.size() +
                data.repositories.size() + data.notes.size() + data.media.size() +
                data.unknown_records.size() + 1);
  for (const RepoRecord& r : data.repositories) xrefs.insert(r.xref.view());
  for (const SourRecord& s : data.sources) xrefs.insert(s.xref.view());
  for (const auto& [xref, text] : data.notes) xrefs.insert(xref);
  for (const GMedia& m : data.media) {
    if (m.xref) xrefs.insert(m.xref->view());
  }
  for (const IndiRecord& p : data.individuals) xrefs.insert(p.xref.view());
  for (const FamRecord& f : data.families) xrefs.insert(f.xref.view());
  for (const Node& record : data.unknown_records) {
    if (record.tag == "SUBM" || !record.xref) continue;
    std::string_view xref = *record.xref;
    if (xref.size() >= 2 && xref.starts_with('@') && xref.ends_with('@')) {
      xrefs.insert(xref.substr(1, xref.size() - 2));
    }
  }
  return xrefs;
}

// The size of the pieces handed to a sink.
constexpr std::size_t PIECE = std::size_t{1} << 20;

// Hands the text written so far to the sink once it fills a piece. False once the sink has
// stopped taking it.
bool hand_on_full(Writer& w) {
  if (!w.sink || w.sink_stopped) return !w.sink_stopped;
  if (w.out.size() < PIECE) return true;
  w.sink_stopped = !w.sink->put(w.out);
  w.out.clear();  // keeps its room for the next piece
  return !w.sink_stopped;
}

// Each record of `records` in turn, the text handed on between them; false when the sink
// stopped taking it.
template <class Records, class WriteOne>
bool write_each(Writer& w, const Records& records, WriteOne write_one) {
  for (const auto& record : records) {
    write_one(record);
    if (!hand_on_full(w)) return false;
  }
  return true;
}

bool write_records(Writer& w, const GedcomData& data) {
  namespace steps = writer_steps;
  std::size_t note = 0;
  const bool all =
      write_each(w, data.repositories, [&](const auto& r) { steps::write_repository(w, r); }) &&
      write_each(w, data.sources, [&](const auto& s) { steps::write_source(w, s); }) &&
      write_each(w, data.citations,
                 [&](const SourceRef& citation) {
                   write_line(w, 0, "_KVR_CITATION");
                   write_citation(w, 1, {citation});
                 }) &&
      write_each(w, data.notes,
                 [&](const auto& entry) {
                   steps::write_note_record(w, entry.first, entry.second);
                   if (note < data.note_lines.size()) {
                     for (const Node& line : data.note_lines[note]) write_node(w, 1, line);
                   }
                   ++note;
                 }) &&
      write_each(w, data.media, [&](const auto& m) { steps::write_media_record(w, m); }) &&
      write_each(w, data.individuals, [&](const auto& p) { steps::write_individual(w, p); }) &&
      write_each(w, data.families, [&](const auto& f) { steps::write_family(w, f); }) &&
      write_each(w, data.unknown_records, [&](const Node& record) {
        if (record.tag != "SUBM") write_node(w, 0, record);
      });
  if (all) write_line(w, 0, "TRLR");
  return all;
}

// The whole text into `w.out`, or into its sink as far as it takes it. The caller's data is
// never changed: it is copied only when preparing the identifiers would change something,
// which spares a large tree without media a copy of every record.
bool write_into(Writer& w, const GedcomData& input, const WriteOptions& options) {
  std::optional<GedcomData> prepared;
  const bool in_place = options.gedcom7 && has_sources_in_place(input);
  if (in_place || needs_preparation(input, options.gedcom7)) {
    prepared = input;
    collect_all_media(*prepared);
    rename_kept_xrefs(*prepared, options.gedcom7);
    if (in_place) make_source_records(*prepared);
  }
  const GedcomData& data = prepared ? *prepared : input;
  const std::string submitter = submitter_xref(data);

  // What the lines need to tell whether the final pass would change anything; most trees
  // need none, and it costs as much as the writing.
  TextSet records = record_xrefs(data);
  records.insert(submitter);
  if (options.gedcom7) records.insert("VOID");
  TextSet note_texts(data.notes.size());
  for (const auto& [xref, text] : data.notes) {
    if (!xref.empty()) note_texts.insert(text);
  }
  w.records = &records;
  w.note_texts = &note_texts;
  w.needs_final_pass = false;
  write_header(w, data, options, submitter);
  write_submitter(w, options, submitter);
  const bool written = write_records(w, data);
  w.records = nullptr;
  w.note_texts = nullptr;
  return written;
}

}  // namespace

std::string write(const GedcomData& data, const WriteOptions& options) {
  Writer w{.out = {}, .gedcom7 = options.gedcom7};
  write_into(w, data, options);
  if (w.needs_final_pass) writer_steps::final_pass(w);
  return std::move(w.out);
}

// The final pass needs the whole text: the sink hands back what it took, and takes the text
// again once the pass has made it anew.
bool write_to(const GedcomData& data, const WriteOptions& options, TextSink& sink) {
  Writer w{.out = {}, .gedcom7 = options.gedcom7};
  w.sink = &sink;
  if (!write_into(w, data, options)) return false;
  if (w.needs_final_pass) {
    auto before = sink.take_back();
    if (!before) return false;
    before->append(w.out);
    w.out = std::move(*before);
    writer_steps::final_pass(w);
  }
  return w.out.empty() || sink.put(w.out);
}

}  // namespace kvr_gedcom
