// The JSON forms of the report data.
#include "kvr_core/json_writer.hpp"
#include "reports/reports.hpp"

namespace kivora_app::reports {

namespace json = kvr_core::json;

constexpr auto REPORT_COUPLE_FIELDS = json::record<ReportCouple>(
    "struct ReportCouple", json::field("id", &ReportCouple::id),
    json::field("person1_id", &ReportCouple::person1_id),
    json::field("person2_id", &ReportCouple::person2_id),
    json::field("status", &ReportCouple::status), json::field("nature", &ReportCouple::nature),
    json::field("private", &ReportCouple::is_private), json::field("facts", &ReportCouple::facts),
    json::field("auto_reference", &ReportCouple::auto_reference));

void append_json(std::string& out, const ReportCouple& couple) {
  REPORT_COUPLE_FIELDS.write(out, couple);
}

constexpr auto REPORT_CITATION_REF_FIELDS = json::record<ReportCitationRef>(
    "struct ReportCitationRef", json::field("fact_id", &ReportCitationRef::fact_id),
    json::field("source", &ReportCitationRef::source),
    json::field("page", &ReportCitationRef::page),
    json::field("certainty", &ReportCitationRef::certainty));

void append_json(std::string& out, const ReportCitationRef& citation) {
  REPORT_CITATION_REF_FIELDS.write(out, citation);
}

constexpr auto REPORT_CHILD_LINK_FIELDS = json::record<ReportChildLink>(
    "struct ReportChildLink", json::field("child_id", &ReportChildLink::child_id),
    json::field("relationship_id", &ReportChildLink::relationship_id));

void append_json(std::string& out, const ReportChildLink& link) {
  REPORT_CHILD_LINK_FIELDS.write(out, link);
}

constexpr auto REPORT_SNAPSHOT_FIELDS = json::record<ReportSnapshot>(
    "struct ReportSnapshot", json::field("people", &ReportSnapshot::people),
    json::field("couples", &ReportSnapshot::couples),
    json::field("citations", &ReportSnapshot::citations),
    json::field("preferred_parents", &ReportSnapshot::preferred_parents));

void append_json(std::string& out, const ReportSnapshot& snapshot) {
  REPORT_SNAPSHOT_FIELDS.write(out, snapshot);
}

constexpr auto REPORT_LINK_FIELDS = json::record<ReportLink>(
    "struct ReportLink", json::field("kind", &ReportLink::kind), json::field("id", &ReportLink::id),
    json::field("citation_id", &ReportLink::citation_id),
    json::field("private", &ReportLink::is_private), json::field("page", &ReportLink::page));

void append_json(std::string& out, const ReportLink& link) { REPORT_LINK_FIELDS.write(out, link); }

constexpr auto REPORT_SOURCE_FIELDS =
    json::record<ReportSource>("struct ReportSource", json::field("id", &ReportSource::id),
                               json::field("title", &ReportSource::title),
                               json::field("bibliography", &ReportSource::bibliography),
                               json::field("repository", &ReportSource::repository),
                               json::field("links", &ReportSource::links));

void append_json(std::string& out, const ReportSource& source) {
  REPORT_SOURCE_FIELDS.write(out, source);
}

constexpr auto REPORT_MEDIA_FIELDS = json::record<ReportMedia>(
    "struct ReportMedia", json::field("id", &ReportMedia::id),
    json::field("file_name", &ReportMedia::file_name),
    json::field("caption", &ReportMedia::caption),
    json::field("description", &ReportMedia::description),
    json::field("date_text", &ReportMedia::date_text), json::field("guid", &ReportMedia::guid),
    json::field("private", &ReportMedia::is_private), json::field("links", &ReportMedia::links));

void append_json(std::string& out, const ReportMedia& media) {
  REPORT_MEDIA_FIELDS.write(out, media);
}

constexpr auto REPORT_RECORD_NOTE_FIELDS = json::record<ReportRecordNote>(
    "struct ReportRecordNote", json::field("id", &ReportRecordNote::id),
    json::field("target_kind", &ReportRecordNote::target_kind),
    json::field("target_id", &ReportRecordNote::target_id),
    json::field("label", &ReportRecordNote::label), json::field("text", &ReportRecordNote::text),
    json::field("private", &ReportRecordNote::is_private),
    json::field("record_private", &ReportRecordNote::record_private));

void append_json(std::string& out, const ReportRecordNote& note) {
  REPORT_RECORD_NOTE_FIELDS.write(out, note);
}

constexpr auto REPORT_FACT_TYPE_FIELDS = json::record<ReportFactType>(
    "struct ReportFactType", json::field("tag", &ReportFactType::tag),
    json::field("name", &ReportFactType::name), json::field("class", &ReportFactType::fact_class),
    json::field("sentence_format", &ReportFactType::sentence_format));

void append_json(std::string& out, const ReportFactType& type) {
  REPORT_FACT_TYPE_FIELDS.write(out, type);
}

// Only the lists asked for are written.
constexpr auto REPORT_SUPPLEMENT_FIELDS = json::record<ReportSupplement>(
    "struct ReportSupplement", json::field("sources", &ReportSupplement::sources).when_set(),
    json::field("notes", &ReportSupplement::notes).when_set(),
    json::field("media", &ReportSupplement::media).when_set(),
    json::field("record_notes", &ReportSupplement::record_notes).when_set(),
    json::field("changes", &ReportSupplement::changes).when_set(),
    json::field("factTypes", &ReportSupplement::fact_types).when_set());

void append_json(std::string& out, const ReportSupplement& supplement) {
  REPORT_SUPPLEMENT_FIELDS.write(out, supplement);
}

constexpr auto IMPORTED_PUBLICATION_FIELDS = json::record<ImportedPublication>(
    "struct ImportedPublication", json::field("ordinal", &ImportedPublication::ordinal),
    json::field("category", &ImportedPublication::category),
    json::field("type", &ImportedPublication::type),
    json::field("name", &ImportedPublication::name),
    json::field("xml_length", &ImportedPublication::xml_length),
    json::field("other_columns", &ImportedPublication::other_columns));

void append_json(std::string& out, const ImportedPublication& publication) {
  IMPORTED_PUBLICATION_FIELDS.write(out, publication);
}

}  // namespace kivora_app::reports
