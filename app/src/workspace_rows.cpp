// The JSON forms of the rows of the citation, usage and media lists and of the media preview.
#include "kivora_app/workspaces.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::workspaces {

namespace json = kvr_core::json;

// Members come out in the order of the calls, with the citation's own members written flat between
// the guidance and the rest. A new member must not repeat a name that append_citation_members
// writes, or the object would hold it twice.
void append_json(std::string& out, const CitationRow& row) {
  json::ObjectWriter object(out);
  object.field("guidance", row.guidance);
  kvr_core::model::append_citation_members(object, row.citation);
  object.field("template_id", row.template_id)
      .field("field_values", row.field_values)
      .field("web_address", row.web_address)
      .field("include_web", row.include_web)
      .field("reference_note", row.reference_note)
      .field("link_count", row.link_count)
      .field("certainty", row.certainty)
      .field("media_count", row.media_count);
}

void append_json(std::string& out, const UsageRow& row) {
  // No call closes the object: that is left to the writer's destructor, which runs at the end of
  // this statement because the writer is a temporary.
  json::ObjectWriter(out)
      .field("kind", row.kind)
      .field("id", row.id)
      .field("person_id", row.person_id)
      .field("person_name", row.person_name)
      .field("fact_name", row.fact_name)
      .field("certainty", row.certainty)
      .field("fact_date", row.fact_date)
      .field("fact_place", row.fact_place)
      .field("person_sort_name", row.person_sort_name);
}

void append_json(std::string& out, const MediaRow& row) {
  json::ObjectWriter(out)
      .field("id", row.id)
      .field("file_name", row.file_name)
      .field("caption", row.caption)
      .field("description", row.description)
      .field("date_text", row.date_text)
      .field("private", row.is_private)
      .field("guid", row.guid)
      .field("exists", row.exists)
      .field("size", row.size)
      .field("uses", row.uses)
      .field("edits", row.edits);
}

void append_json(std::string& out, const MediaPreview& preview) {
  json::ObjectWriter object(out);
  object.field("edits", preview.edits).field("mime", preview.mime);
  // key() opens a member whose value is still owed, so exactly one value has to be written before
  // the next member or the end of the function.
  json::append_bytes(object.key("bytes"), preview.bytes);
}

}  // namespace kivora_app::workspaces
