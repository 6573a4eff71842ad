// The JSON forms of the report data.
#include "kvr_core/json_writer.hpp"
#include "reports/reports.hpp"

namespace kivora_app::reports {

namespace json = kvr_core::json;
namespace rows = kvr_store::report_rows;

// A couple's own members, which its report form follows with its facts.
constexpr auto COUPLE_FIELDS = json::record<rows::Couple>(
    "struct Couple", json::field("id", &rows::Couple::id),
    json::field("person1_id", &rows::Couple::person1_id),
    json::field("person2_id", &rows::Couple::person2_id),
    json::field("status", &rows::Couple::status), json::field("nature", &rows::Couple::nature),
    json::field("private", &rows::Couple::is_private));

// write_members adds the couple's own members to the object already open here, so that facts and
// auto_reference follow inside the same braces. Calling write, as the other overloads do, would
// leave no room for them.
void append_json(std::string& out, const ReportCouple& couple) {
  json::ObjectWriter object(out);
  COUPLE_FIELDS.write_members(object, couple);
  object.field("facts", couple.facts).field("auto_reference", couple.auto_reference);
}

// A table like this ties each key to a member by pointer. Renaming a member breaks the build until
// the table follows, while the key that readers depend on stays as it is. The order of the entries
// is the order in the text.
constexpr auto REPORT_SNAPSHOT_FIELDS = json::record<ReportSnapshot>(
    "struct ReportSnapshot", json::field("people", &ReportSnapshot::people),
    json::field("couples", &ReportSnapshot::couples),
    json::field("citations", &ReportSnapshot::citations),
    json::field("preferred_parents", &ReportSnapshot::preferred_parents));

void append_json(std::string& out, const ReportSnapshot& snapshot) {
  REPORT_SNAPSHOT_FIELDS.write(out, snapshot);
}

// "bibliography" is the finished text put together by bibliography(), and "repository" is the
// name, not the id, so a reader needs no second lookup.
constexpr auto REPORT_SOURCE_FIELDS =
    json::record<ReportSource>("struct ReportSource", json::field("id", &ReportSource::id),
                               json::field("title", &ReportSource::title),
                               json::field("bibliography", &ReportSource::bibliography),
                               json::field("repository", &ReportSource::repository),
                               json::field("links", &ReportSource::links));

void append_json(std::string& out, const ReportSource& source) {
  REPORT_SOURCE_FIELDS.write(out, source);
}

// Only the lists asked for are written.
constexpr auto REPORT_SUPPLEMENT_FIELDS = json::record<ReportSupplement>(
    "struct ReportSupplement", json::field("sources", &ReportSupplement::sources).when_set(),
    json::field("notes", &ReportSupplement::notes).when_set(),
    json::field("media", &ReportSupplement::media).when_set(),
    json::field("record_notes", &ReportSupplement::record_notes).when_set(),
    json::field("changes", &ReportSupplement::changes).when_set(),
    json::field("factTypes", &ReportSupplement::fact_types).when_set());

// A list that was asked for and came back empty is still set, so its key is written. Without
// when_set() on its entry, a new part would not follow this rule.
void append_json(std::string& out, const ReportSupplement& supplement) {
  REPORT_SUPPLEMENT_FIELDS.write(out, supplement);
}

// The ordinal comes from the name of the setting, not from the row: "ftm:raw:Publication:12" gives
// 12. Category and type are texts even where the row holds a number, so 3 goes out as "3".
constexpr auto IMPORTED_PUBLICATION_FIELDS = json::record<ImportedPublication>(
    "struct ImportedPublication", json::field("ordinal", &ImportedPublication::ordinal),
    json::field("category", &ImportedPublication::category),
    json::field("type", &ImportedPublication::type),
    json::field("name", &ImportedPublication::name),
    json::field("xml_length", &ImportedPublication::xml_length),
    json::field("other_columns", &ImportedPublication::other_columns));

// xml_length counts the characters of the trimmed XML and stays unset if the row has no such text.
// other_columns lists the names of further columns that hold something, without their values.
void append_json(std::string& out, const ImportedPublication& publication) {
  IMPORTED_PUBLICATION_FIELDS.write(out, publication);
}

}  // namespace kivora_app::reports

namespace kvr_store::report_rows {

namespace json = kvr_core::json;

constexpr auto FACT_CITATION_FIELDS = json::record<FactCitation>(
    "struct FactCitation", json::field("fact_id", &FactCitation::fact_id),
    json::field("source", &FactCitation::source), json::field("page", &FactCitation::page),
    json::field("certainty", &FactCitation::certainty));

// This overload and those below stand in the namespace of their types, because append_json is
// found through its argument. Moved to kivora_app::reports, they would no longer be found when a
// generic writer meets one of these rows inside a list.
void append_json(std::string& out, const FactCitation& citation) {
  FACT_CITATION_FIELDS.write(out, citation);
}

constexpr auto CHILD_LINK_FIELDS =
    json::record<ChildLink>("struct ChildLink", json::field("child_id", &ChildLink::child_id),
                            json::field("relationship_id", &ChildLink::relationship_id));

void append_json(std::string& out, const ChildLink& link) { CHILD_LINK_FIELDS.write(out, link); }

// The entries follow the member names except for "private": that word is reserved in C++, so the
// member is called is_private.
constexpr auto LINK_FIELDS =
    json::record<Link>("struct Link", json::field("kind", &Link::kind),
                       json::field("id", &Link::id), json::field("citation_id", &Link::citation_id),
                       json::field("private", &Link::is_private), json::field("page", &Link::page));

void append_json(std::string& out, const Link& link) { LINK_FIELDS.write(out, link); }

// "private" describes the item as a whole; the entries of "links" bring their own.
constexpr auto MEDIA_ITEM_FIELDS = json::record<MediaItem>(
    "struct MediaItem", json::field("id", &MediaItem::id),
    json::field("file_name", &MediaItem::file_name), json::field("caption", &MediaItem::caption),
    json::field("description", &MediaItem::description),
    json::field("date_text", &MediaItem::date_text), json::field("guid", &MediaItem::guid),
    json::field("private", &MediaItem::is_private), json::field("links", &MediaItem::links));

void append_json(std::string& out, const MediaItem& media) { MEDIA_ITEM_FIELDS.write(out, media); }

// A note that is not private may hang on a record that is, so a reader who hides private matter
// has to look at both flags.
constexpr auto RECORD_NOTE_FIELDS = json::record<RecordNote>(
    "struct RecordNote", json::field("id", &RecordNote::id),
    json::field("target_kind", &RecordNote::target_kind),
    json::field("target_id", &RecordNote::target_id), json::field("label", &RecordNote::label),
    json::field("text", &RecordNote::text), json::field("private", &RecordNote::is_private),
    json::field("record_private", &RecordNote::record_private));

void append_json(std::string& out, const RecordNote& note) { RECORD_NOTE_FIELDS.write(out, note); }

// "class" is reserved in C++ as well, hence the member fact_class behind that key.
constexpr auto FACT_TYPE_FIELDS = json::record<FactType>(
    "struct FactType", json::field("tag", &FactType::tag), json::field("name", &FactType::name),
    json::field("class", &FactType::fact_class),
    json::field("sentence_format", &FactType::sentence_format));

void append_json(std::string& out, const FactType& type) { FACT_TYPE_FIELDS.write(out, type); }

}  // namespace kvr_store::report_rows
