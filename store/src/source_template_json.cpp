// The JSON forms of the records of source templates: the citation clipboard and its copy, the
// template state of a source and its bibliography line.
#include "kvr_core/json_writer.hpp"
#include "kvr_store/source_templates.hpp"

namespace kvr_store::source_templates {

namespace json = kvr_core::json;

// The keys and their order match the field list in read_citation_clipboard, which is kept
// separately. A member added here without a matching entry there would be written but not read
// back. template_values and template_generated hold the column text as citation_clipboard read it,
// so their JSON is carried along unparsed.
void append_json(std::string& out, const CitationClipboard& clipboard) {
  json::ObjectWriter(out)
      .field("master_source_id", clipboard.master_source_id)
      .field("page_number", clipboard.page_number)
      .field("comment", clipboard.comment)
      .field("include_comment", clipboard.include_comment)
      .field("footnote", clipboard.footnote)
      .field("abbreviated", clipboard.abbreviated)
      .field("template_values", clipboard.template_values)
      .field("extra", clipboard.extra)
      .field("certainty", clipboard.certainty)
      .field("template_generated", clipboard.template_generated);
}

void append_json(std::string& out, const CopiedCitation& copied) {
  json::ObjectWriter(out).field("data", copied.data).field("tree_id", copied.tree_id);
}

void append_json(std::string& out, const SourceTemplateState& state) {
  json::ObjectWriter(out)
      .field("template_id", state.template_id)
      .field("field_values", state.field_values)
      .field("conflicts", state.conflicts)
      .field("legacy", state.legacy);
}

// entry_of leaves template_id and category unset for a source described by the plain line, and
// category alone unset when its template's category is blank.
void append_json(std::string& out, const SourceBibliography& entry) {
  json::ObjectWriter(out)
      .field("source_id", entry.source_id)
      .field("template_id", entry.template_id)
      .field("category", entry.category)
      .field("text", entry.text);
}

// Key presence is checked per field: master_source_id, include_comment, template_values and extra
// are declared required, and the others optional or defaulted. extra is a nested record, so it is
// given its own reader from the workflows namespace.
json::Result<CitationClipboard> read_citation_clipboard(const json::Value& value) {
  // The reader is a function-local static: it is built on the first call, with initialization that
  // C++ makes thread-safe, and reused by later calls.
  static const auto reader = json::record<CitationClipboard>(
      "struct CitationClipboard",
      json::required("master_source_id", &CitationClipboard::master_source_id),
      json::optional("page_number", &CitationClipboard::page_number),
      json::optional("comment", &CitationClipboard::comment),
      json::required("include_comment", &CitationClipboard::include_comment),
      json::optional("footnote", &CitationClipboard::footnote),
      json::optional("abbreviated", &CitationClipboard::abbreviated),
      json::required("template_values", &CitationClipboard::template_values),
      json::required("extra", &CitationClipboard::extra, workflows::read_citation_extra),
      json::defaulted("certainty", &CitationClipboard::certainty),
      json::optional("template_generated", &CitationClipboard::template_generated));
  return reader(value);
}

}  // namespace kvr_store::source_templates
