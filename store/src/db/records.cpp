// The JSON forms of the store's own records, the readers of the person, fact, source and
// citation inputs, and the reader of a name row.
#include "db/records_db.hpp"
#include "kvr_core/json_writer.hpp"

namespace kvr_store {

namespace json = kvr_core::json;
namespace model = kvr_core::model;

// Pairs each JSON key with the member it is written from, so a member added to PersonDetail stays
// out of the output until it gets a field here. Key and member may differ, as with "private" and
// is_private; renaming the member leaves the key that readers of the JSON depend on unchanged.
constexpr auto PERSON_DETAIL_FIELDS = json::record<PersonDetail>(
    "struct PersonDetail", json::field("id", &PersonDetail::id),
    json::field("guid", &PersonDetail::guid), json::field("sex", &PersonDetail::sex),
    json::field("private", &PersonDetail::is_private), json::field("names", &PersonDetail::names),
    json::field("facts", &PersonDetail::facts), json::field("parents", &PersonDetail::parents),
    json::field("siblings", &PersonDetail::siblings),
    json::field("spouses", &PersonDetail::spouses),
    json::field("children", &PersonDetail::children), json::field("notes", &PersonDetail::notes),
    json::field("citation_count", &PersonDetail::citation_count),
    json::field("auto_reference", &PersonDetail::auto_reference));

void append_json(std::string& out, const PersonDetail& person) {
  PERSON_DETAIL_FIELDS.write(out, person);
}

constexpr auto ANCESTOR_NODE_FIELDS = json::record<AncestorNode>(
    "struct AncestorNode", json::field("person", &AncestorNode::person),
    json::field("spouses", &AncestorNode::spouses), json::field("parents", &AncestorNode::parents),
    json::field("parent_relationship_id", &AncestorNode::parent_relationship_id),
    json::field("slot", &AncestorNode::slot));

void append_json(std::string& out, const AncestorNode& node) {
  ANCESTOR_NODE_FIELDS.write(out, node);
}

// The table is constexpr, as are the two above, so it is built at compile time and append_json
// only walks it.
constexpr auto CHANGE_LOG_ENTRY_FIELDS = json::record<ChangeLogEntry>(
    "struct ChangeLogEntry", json::field("id", &ChangeLogEntry::id),
    json::field("timestamp", &ChangeLogEntry::timestamp),
    json::field("action", &ChangeLogEntry::action), json::field("label", &ChangeLogEntry::label),
    json::field("person_id", &ChangeLogEntry::person_id),
    json::field("person_name", &ChangeLogEntry::person_name));

void append_json(std::string& out, const ChangeLogEntry& entry) {
  CHANGE_LOG_ENTRY_FIELDS.write(out, entry);
}

// Columns are read by position, so a query that feeds this must keep the order, with id last at 7
// although it comes first in most other rows. A column that cannot be read ends the function with
// that error, and the partly filled name is dropped.
Result<model::PersonName> person_name_from_row(const sqlite::Row& row) {
  model::PersonName name;
  // Two cases are kept apart: a kind column that cannot be read as text fails the row, while text
  // that is no known code is taken as Primary.
  name.kind = kvr_core::model::name_kind_from_code(KVR_TRY(row.get_text(0)))
                  .value_or(kvr_core::model::NameKind::Primary);
  KVR_READ(name.given, row.get_optional_text(1));
  KVR_READ(name.surname, row.get_optional_text(2));
  KVR_READ(name.prefix, row.get_optional_text(3));
  KVR_READ(name.suffix, row.get_optional_text(4));
  KVR_READ(name.nickname, row.get_optional_text(5));
  // SQLite stores flags as integers, so 0 reads as false and any other number as true.
  name.preferred = KVR_TRY(row.get_int64(6)) != 0;
  KVR_READ(name.id, row.get_int64(7));
  return name;
}

// Takes eight adjacent columns, which lets a query put columns of its own before the citation.
// With first = 3, for instance, id comes from column 3, the source's title from 5 and
// include_comment from 10. A column added in the middle of the select would shift all that follow
// it.
Result<model::Citation> citation_from_row(const sqlite::Row& row, int first) {
  model::Citation citation;
  KVR_READ(citation.id, row.get_int64(first));
  KVR_READ(citation.master_source_id, row.get_int64(first + 1));
  KVR_READ(citation.master_source_title, row.get_optional_text(first + 2));
  KVR_READ(citation.page_number, row.get_optional_text(first + 3));
  KVR_READ(citation.comment, row.get_optional_text(first + 4));
  KVR_READ(citation.footnote, row.get_optional_text(first + 5));
  KVR_READ(citation.abbreviated, row.get_optional_text(first + 6));
  citation.include_comment = KVR_TRY(row.get_int64(first + 7)) != 0;
  return citation;
}

// Each entry of "names" goes through model::read_person_name and "sex" through model::read_sex, so
// a value that either rejects is an error of the input as a whole.
json::Result<PersonInput> read_person_input(const json::Value& value) {
  // Being static, the reader is built on the first call and reused after that; C++ makes this
  // initialization safe when several threads arrive at once. The readers below do the same.
  static const auto reader = json::record<PersonInput>(
      "struct PersonInput",
      json::required("names", &PersonInput::names, json::list_of(&model::read_person_name)),
      json::required("sex", &PersonInput::sex, &model::read_sex),
      json::defaulted("private", &PersonInput::is_private));
  return reader(value);
}

// The owner is required and is read by model::read_link_target, the same reader that a citation's
// target uses, so both inputs name what they link to in one JSON form.
json::Result<FactInput> read_fact_input(const json::Value& value) {
  static const auto reader = json::record<FactInput>(
      "struct FactInput", json::required("owner", &FactInput::owner, &model::read_link_target),
      json::required("tag", &FactInput::tag), json::optional("date_text", &FactInput::date_text),
      json::optional("place", &FactInput::place),
      json::optional("description", &FactInput::description),
      json::optional("status", &FactInput::status),
      json::defaulted("preferred", &FactInput::preferred),
      json::defaulted("private", &FactInput::is_private));
  return reader(value);
}

// Only the title is required. The columns source_type and template_data, which a master-source row
// also carries, have no key here and so are not set from this input.
json::Result<MasterSourceInput> read_master_source_input(const json::Value& value) {
  static const auto reader = json::record<MasterSourceInput>(
      "struct MasterSourceInput", json::required("title", &MasterSourceInput::title),
      json::optional("author", &MasterSourceInput::author),
      json::optional("publisher_name", &MasterSourceInput::publisher_name),
      json::optional("publisher_location", &MasterSourceInput::publisher_location),
      json::optional("publish_date", &MasterSourceInput::publish_date),
      json::optional("repository_id", &MasterSourceInput::repository_id),
      json::optional("call_number", &MasterSourceInput::call_number),
      json::optional("comments", &MasterSourceInput::comments));
  return reader(value);
}

// A citation must name its master source, but its target may be left out, unlike the owner of a
// fact. The flag include_comment is declared optional, not defaulted like the "private" flags
// above, so it is handled as a value that may be missing.
json::Result<CitationInput> read_citation_input(const json::Value& value) {
  static const auto reader = json::record<CitationInput>(
      "struct CitationInput", json::required("master_source_id", &CitationInput::master_source_id),
      json::optional("page_number", &CitationInput::page_number),
      json::optional("comment", &CitationInput::comment),
      json::optional("include_comment", &CitationInput::include_comment),
      json::optional("target", &CitationInput::target, &model::read_link_target),
      json::optional("certainty", &CitationInput::certainty));
  return reader(value);
}

}  // namespace kvr_store
