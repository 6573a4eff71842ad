#include <array>
#include <map>
#include <string>

#include "kvr_core/unicode.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

namespace unicode = kvr_core::unicode;

// The extension tags every GEDCOM 7.0 file declares.
constexpr std::array<std::string_view, 17> kExtensionTags = {
    "_WWW",
    "_KVR_TITLE",
    "_KVR_CITATION_GUIDANCE",
    "_KVR_CITATION_WWW",
    "_KVR_INCLUDE_WEB",
    "_KVR_INCLUDE_TEXT",
    "_KVR_REFERENCE_NOTE",
    "_KVR_FULL_REFERENCE",
    "_KVR_SHORT_REFERENCE",
    "_KVR_TEMPLATE",
    "_KVR_FIELDS",
    "_KVR_NATIVE_TEMPLATE",
    "_KVR_PRIVATE",
    "_KVR_DESCRIPTION",
    "_KVR_CITATION",
    "_KVR_RECORD_NOTE",
    "_KVR_SPOUSE_ORDER",
};

std::string source_identifier(std::string_view name) {
  std::string joined;
  for (std::string_view word : unicode::split_white_space(name)) {
    if (word.empty()) continue;
    if (!joined.empty()) joined += '-';
    joined += word;
  }
  return joined.empty() ? std::string("KIVORA") : unicode::to_upper(joined);
}

void write_schema(Writer& w, const std::vector<Node>& header_extensions) {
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
  for (std::string_view tag : kExtensionTags) {
    std::string value(tag);
    value += ' ';
    value += kExtensionDocs;
    value += '#';
    value += tag;
    declarations.emplace(std::string(tag), std::move(value));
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
  if (w.gedcom7) write_schema(w, data.header_extensions);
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

void write_records(Writer& w, const GedcomData& data) {
  for (const RepoRecord& repository : data.repositories) {
    writer_steps::write_repository(w, repository);
  }
  for (const SourRecord& source : data.sources) writer_steps::write_source(w, source);
  for (const SourceRef& citation : data.citations) {
    write_line(w, 0, "_KVR_CITATION");
    write_citation(w, 1, {citation});
  }
  for (std::size_t i = 0; i < data.notes.size(); ++i) {
    const auto& [xref, text] = data.notes[i];
    writer_steps::write_note_record(w, xref, text);
    if (i < data.note_lines.size()) {
      for (const Node& line : data.note_lines[i]) write_node(w, 1, line);
    }
  }
  for (const GMedia& media : data.media) writer_steps::write_media_record(w, media);
  for (const IndiRecord& person : data.individuals) writer_steps::write_individual(w, person);
  for (const FamRecord& family : data.families) writer_steps::write_family(w, family);
  for (const Node& record : data.unknown_records) {
    if (record.tag != "SUBM") write_node(w, 0, record);
  }
  write_line(w, 0, "TRLR");
}

}  // namespace

// The caller's data is never changed: it is copied only when preparing the identifiers would
// change something, which spares a large tree without media a copy of every record.
std::string write(const GedcomData& input, const WriteOptions& options) {
  std::optional<GedcomData> prepared;
  if (needs_preparation(input)) {
    prepared = input;
    collect_all_media(*prepared);
    rename_kept_xrefs(*prepared);
  }
  const GedcomData& data = prepared ? *prepared : input;
  const std::string submitter = submitter_xref(data);

  Writer w{.out = {}, .gedcom7 = options.gedcom7};
  write_header(w, data, options, submitter);
  write_submitter(w, options, submitter);
  write_records(w, data);
  writer_steps::final_pass(w);
  return std::move(w.out);
}

}  // namespace kvr_gedcom
