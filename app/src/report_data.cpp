// The JSON forms of the report data.
#include "kivora_app/reports.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::reports {

namespace json = kvr_core::json;

namespace {

// Leaves the key out altogether when the optional is unset. A list that is set but empty still
// gets its key, so a reader can tell "nothing there" from "not asked for".
template <typename T>
void field_if(json::ObjectWriter& object, std::string_view key, const std::optional<T>& list) {
  if (list) object.field(key, *list);
}

}  // namespace

// The order of the calls is the order of the members in the text. The writer is a temporary that
// lives until the end of the full expression, so the chain has to stay one statement.
void append_json(std::string& out, const ReportCouple& couple) {
  json::ObjectWriter(out)
      .field("id", couple.id)
      .field("person1_id", couple.person1_id)
      .field("person2_id", couple.person2_id)
      .field("status", couple.status)
      .field("nature", couple.nature)
      .field("private", couple.is_private)
      .field("facts", couple.facts)
      .field("auto_reference", couple.auto_reference);
}

void append_json(std::string& out, const ReportCitationRef& citation) {
  json::ObjectWriter(out)
      .field("fact_id", citation.fact_id)
      .field("source", citation.source)
      .field("page", citation.page)
      .field("certainty", citation.certainty);
}

void append_json(std::string& out, const ReportChildLink& link) {
  json::ObjectWriter(out)
      .field("child_id", link.child_id)
      .field("relationship_id", link.relationship_id);
}

void append_json(std::string& out, const ReportSnapshot& snapshot) {
  json::ObjectWriter(out)
      .field("people", snapshot.people)
      .field("couples", snapshot.couples)
      .field("citations", snapshot.citations)
      .field("preferred_parents", snapshot.preferred_parents);
}

// One shape serves two lists: links of a source carry citation_id and page, links of a media item
// carry their own private flag. What a list does not fill keeps its default.
void append_json(std::string& out, const ReportLink& link) {
  json::ObjectWriter(out)
      .field("kind", link.kind)
      .field("id", link.id)
      .field("citation_id", link.citation_id)
      .field("private", link.is_private)
      .field("page", link.page);
}

void append_json(std::string& out, const ReportSource& source) {
  json::ObjectWriter(out)
      .field("id", source.id)
      .field("title", source.title)
      .field("bibliography", source.bibliography)
      .field("repository", source.repository)
      .field("links", source.links);
}

// The flag here belongs to the item itself; each entry of links carries another one for that
// single link.
void append_json(std::string& out, const ReportMedia& media) {
  json::ObjectWriter(out)
      .field("id", media.id)
      .field("file_name", media.file_name)
      .field("caption", media.caption)
      .field("description", media.description)
      .field("date_text", media.date_text)
      .field("guid", media.guid)
      .field("private", media.is_private)
      .field("links", media.links);
}

// The two flags are independent: "private" is the note's own, "record_private" that of the media
// item it hangs on, and false for notes on other kinds of record.
void append_json(std::string& out, const ReportRecordNote& note) {
  json::ObjectWriter(out)
      .field("id", note.id)
      .field("target_kind", note.target_kind)
      .field("target_id", note.target_id)
      .field("label", note.label)
      .field("text", note.text)
      .field("private", note.is_private)
      .field("record_private", note.record_private);
}

void append_json(std::string& out, const ReportFactType& type) {
  json::ObjectWriter(out)
      .field("tag", type.tag)
      .field("name", type.name)
      .field("class", type.fact_class)
      .field("sentence_format", type.sentence_format);
}

// The writer has a name here because the members are conditional and cannot form one chain. Both
// "notes" and "record_notes" are filled by the single part "notes".
void append_json(std::string& out, const ReportSupplement& supplement) {
  json::ObjectWriter object(out);
  field_if(object, "sources", supplement.sources);
  field_if(object, "notes", supplement.notes);
  field_if(object, "media", supplement.media);
  field_if(object, "record_notes", supplement.record_notes);
  field_if(object, "changes", supplement.changes);
  field_if(object, "factTypes", supplement.fact_types);
}

// Of the kept XML only its length in characters goes out, and of the further columns only their
// names.
void append_json(std::string& out, const ImportedPublication& publication) {
  json::ObjectWriter(out)
      .field("ordinal", publication.ordinal)
      .field("category", publication.category)
      .field("type", publication.type)
      .field("name", publication.name)
      .field("xml_length", publication.xml_length)
      .field("other_columns", publication.other_columns);
}

}  // namespace kivora_app::reports
