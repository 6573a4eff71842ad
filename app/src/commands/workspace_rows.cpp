// The JSON forms of the rows of the citation, usage and media lists and of the media preview.
#include "kvr_core/json_writer.hpp"
#include "trees/workspaces.hpp"

namespace kivora_app::workspaces {

namespace json = kvr_core::json;

// The row's own members, after "guidance" and the citation's.
constexpr auto CITATION_ROW_FIELDS = json::record<CitationRow>(
    "struct CitationRow", json::field("template_id", &CitationRow::template_id),
    json::field("field_values", &CitationRow::field_values),
    json::field("web_address", &CitationRow::web_address),
    json::field("include_web", &CitationRow::include_web),
    json::field("reference_note", &CitationRow::reference_note),
    json::field("link_count", &CitationRow::link_count),
    json::field("certainty", &CitationRow::certainty),
    json::field("media_count", &CitationRow::media_count));

// Writes one flat object from three sources: the guidance, the citation's members and the row's
// own table. `write_members` adds to the object already open, where the `write` used for the other
// rows produces a whole value. A key added to the table must differ from "guidance" and from the
// citation's keys, or the object would hold it twice.
void append_json(std::string& out, const CitationRow& row) {
  json::ObjectWriter object(out);
  object.field("guidance", row.guidance);
  kvr_core::model::append_citation_members(object, row.citation);
  CITATION_ROW_FIELDS.write_members(object, row);
}

// The key "private" is a reserved word in C++, so the member behind it is `is_private`; the two
// names differ on purpose.
constexpr auto MEDIA_ROW_FIELDS = json::record<MediaRow>(
    "struct MediaRow", json::field("id", &MediaRow::id),
    json::field("file_name", &MediaRow::file_name), json::field("caption", &MediaRow::caption),
    json::field("description", &MediaRow::description),
    json::field("date_text", &MediaRow::date_text), json::field("private", &MediaRow::is_private),
    json::field("guid", &MediaRow::guid), json::field("exists", &MediaRow::exists),
    json::field("size", &MediaRow::size), json::field("uses", &MediaRow::uses),
    json::field("edits", &MediaRow::edits));

void append_json(std::string& out, const MediaRow& row) { MEDIA_ROW_FIELDS.write(out, row); }

// `bytes` names its writer, `as_bytes`, instead of taking the default for its type. Dropping that
// call could change the form in which pages receive the data.
constexpr auto MEDIA_PREVIEW_FIELDS = json::record<MediaPreview>(
    "struct MediaPreview", json::field("edits", &MediaPreview::edits),
    json::field("mime", &MediaPreview::mime),
    json::field("bytes", &MediaPreview::bytes).written_as(json::as_bytes));

void append_json(std::string& out, const MediaPreview& preview) {
  MEDIA_PREVIEW_FIELDS.write(out, preview);
}

}  // namespace kivora_app::workspaces
