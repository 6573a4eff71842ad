// The JSON forms of the store's own records, the readers of the person and fact inputs, and
// the reader of a name row.
#include "kvr_store/records.hpp"

#include "kvr_core/json_writer.hpp"

namespace kvr_store {

namespace json = kvr_core::json;
namespace model = kvr_core::model;

// The member is_private is written under the key "private", the same key read_person_input uses
// for its own flag.
void append_json(std::string& out, const PersonDetail& person) {
  json::ObjectWriter(out)
      .field("id", person.id)
      .field("guid", person.guid)
      .field("sex", person.sex)
      .field("private", person.is_private)
      .field("names", person.names)
      .field("facts", person.facts)
      .field("parents", person.parents)
      .field("siblings", person.siblings)
      .field("spouses", person.spouses)
      .field("children", person.children)
      .field("notes", person.notes)
      .field("citation_count", person.citation_count)
      .field("auto_reference", person.auto_reference);
}

void append_json(std::string& out, const AncestorNode& node) {
  json::ObjectWriter(out)
      .field("person", node.person)
      .field("spouses", node.spouses)
      .field("parents", node.parents)
      .field("parent_relationship_id", node.parent_relationship_id)
      .field("slot", node.slot);
}

void append_json(std::string& out, const ChangeLogEntry& entry) {
  json::ObjectWriter(out)
      .field("id", entry.id)
      .field("timestamp", entry.timestamp)
      .field("action", entry.action)
      .field("label", entry.label)
      .field("person_id", entry.person_id)
      .field("person_name", entry.person_name);
}

// Reads columns by position: kind, given, surname, prefix, suffix, nickname, preferred flag and id
// at 0 to 7. A query that feeds this reader must select them in that order, since column names are
// not checked.
Result<model::PersonName> person_name_from_row(const sqlite::Row& row) {
  model::PersonName name;
  // A kind code that is not recognised becomes Primary, while a failure to read the column itself
  // is returned as an error.
  name.kind = kvr_core::model::name_kind_from_code(KVR_TRY(row.get_text(0)))
                  .value_or(kvr_core::model::NameKind::Primary);
  KVR_READ(name.given, row.get_optional_text(1));
  KVR_READ(name.surname, row.get_optional_text(2));
  KVR_READ(name.prefix, row.get_optional_text(3));
  KVR_READ(name.suffix, row.get_optional_text(4));
  KVR_READ(name.nickname, row.get_optional_text(5));
  // Any nonzero integer counts as preferred.
  name.preferred = KVR_TRY(row.get_int64(6)) != 0;
  KVR_READ(name.id, row.get_int64(7));
  return name;
}

// Reads eight neighbouring columns starting at `first`, so a joined query can put its own columns
// ahead of the citation's. With first = 3 the id comes from column 3 and the include_comment flag
// from column 10.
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

// The reader is built on the first call and reused by later ones; as a static local it is
// initialised once even when threads race to it. The names list and the sex are declared required,
// the private flag defaulted.
json::Result<PersonInput> read_person_input(const json::Value& value) {
  static const auto reader = json::record<PersonInput>(
      "struct PersonInput",
      json::required("names", &PersonInput::names, json::list_of(&model::read_person_name)),
      json::required("sex", &PersonInput::sex, &model::read_sex),
      json::defaulted("private", &PersonInput::is_private));
  return reader(value);
}

// Only the owner and the tag are declared required. The owner goes through the model's link target
// reader, so its form is checked there and not here. The reader is built once, as in
// read_person_input.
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

}  // namespace kvr_store
