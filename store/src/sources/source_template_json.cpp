// The JSON forms of the records of source templates: the citation clipboard and its copy, the
// template state of a source and its bibliography line.
#include "kvr_core/json_writer.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::source_templates {

namespace json = kvr_core::json;

// One table serves both directions: append_json writes a clipboard through it and
// read_citation_clipboard reads one back, so a key changed here changes for both, and clipboard
// text written under the old key no longer matches. Its entries therefore say how each key is
// treated, where the tables below, used here for writing alone, have plain fields. `extra` also
// names the function that reads it.
constexpr auto CITATION_CLIPBOARD_FIELDS = json::record<CitationClipboard>(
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

void append_json(std::string& out, const CitationClipboard& clipboard) {
  CITATION_CLIPBOARD_FIELDS.write(out, clipboard);
}

// Keeps the tree's id beside the copied data, outside the clipboard's own keys.
constexpr auto COPIED_CITATION_FIELDS = json::record<CopiedCitation>(
    "struct CopiedCitation", json::field("data", &CopiedCitation::data),
    json::field("tree_id", &CopiedCitation::tree_id));

void append_json(std::string& out, const CopiedCitation& copied) {
  COPIED_CITATION_FIELDS.write(out, copied);
}

// The key strings are independent of the C++ names: renaming a member leaves the output alone,
// while changing a string changes what readers of the JSON find.
constexpr auto SOURCE_TEMPLATE_STATE_FIELDS = json::record<SourceTemplateState>(
    "struct SourceTemplateState", json::field("template_id", &SourceTemplateState::template_id),
    json::field("field_values", &SourceTemplateState::field_values),
    json::field("conflicts", &SourceTemplateState::conflicts),
    json::field("legacy", &SourceTemplateState::legacy));

void append_json(std::string& out, const SourceTemplateState& state) {
  SOURCE_TEMPLATE_STATE_FIELDS.write(out, state);
}

constexpr auto SOURCE_BIBLIOGRAPHY_FIELDS = json::record<SourceBibliography>(
    "struct SourceBibliography", json::field("source_id", &SourceBibliography::source_id),
    json::field("template_id", &SourceBibliography::template_id),
    json::field("category", &SourceBibliography::category),
    json::field("text", &SourceBibliography::text));

void append_json(std::string& out, const SourceBibliography& entry) {
  SOURCE_BIBLIOGRAPHY_FIELDS.write(out, entry);
}

// Calling the table as a function is its reading side; a failure is handed on unchanged as a
// json::Result.
json::Result<CitationClipboard> read_citation_clipboard(const json::Value& value) {
  return CITATION_CLIPBOARD_FIELDS(value);
}

}  // namespace kvr_store::source_templates
