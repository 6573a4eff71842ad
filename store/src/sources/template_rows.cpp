// Source templates as rows of the tree, and the Store operations on them.
#include "sources/template_rows.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "kvr_core/json.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace templates = kvr_core::source_templates;

namespace template_rows {

namespace {

// Reads a template in two steps, first its row and then its fields, and completes both through
// template_details once the tree has migration 14. The Store functions at the end each ask
// template_schema_ready before writing and choose between the save path of source_templates and
// the older writers here. Those older writers replace a template with its whole field list inside
// a savepoint, or render a citation's texts and store them beside its values. Fields point to the
// numeric row id of their template, while callers name a template by its text id, so each write
// has to turn one into the other.
constexpr std::string_view LIST_TEMPLATES =
    "SELECT id, template_id, name, category, bibliography_format, short_format FROM "
    "source_template ORDER BY category, name";
// Selects the same columns in the same order as LIST_TEMPLATES, because source_template_from_row
// reads both results by position.
constexpr std::string_view FIND_TEMPLATE =
    "SELECT id, template_id, name, category, bibliography_format, short_format FROM "
    "source_template WHERE template_id = ?1";
// Here template_id is the numeric row id of source_template, not the text id that FIND_TEMPLATE
// compares. The id column settles the order of fields that share a sort_order.
constexpr std::string_view LIST_FIELDS =
    "SELECT field_key, label, field_type, required, hint FROM source_template_field WHERE "
    "template_id = ?1 ORDER BY sort_order, id";

// A template row without its full format and fields, and the row id its fields point to.
struct TemplateRow {
  std::int64_t row_id = 0;
  SourceTemplate value;
};

// Reads by column position, so a change to either template query must be matched here. Only the
// short format may be null; the other texts are read as required values.
Result<TemplateRow> source_template_from_row(const sqlite::Row& row) {
  TemplateRow read;
  KVR_READ(read.row_id, row.get_int64(0));
  KVR_READ(read.value.id, row.get_text(1));
  KVR_READ(read.value.name, row.get_text(2));
  KVR_READ(read.value.category, row.get_text(3));
  KVR_READ(read.value.bibliography_format, row.get_text(4));
  KVR_READ(read.value.short_format, row.get_optional_text(5));
  return read;
}

// A stored type that is not exactly one of the seven codes reads as text.
Result<templates::TemplateField> template_field_from_row(const sqlite::Row& row) {
  templates::TemplateField field;
  std::string type;
  std::int64_t required = 0;
  KVR_READ(field.key, row.get_text(0));
  KVR_READ(field.label, row.get_text(1));
  KVR_READ(type, row.get_text(2));
  KVR_READ(required, row.get_int64(3));
  KVR_READ(field.hint, row.get_optional_text(4));
  field.field_type = templates::field_type_from_text(type).value_or(templates::FieldType::Text);
  // The column holds an integer, and a value other than 0 counts as required.
  field.required = required != 0;
  return field;
}

// Upserts the template row, looks up its row id and then replaces the whole field list. It opens
// no savepoint of its own: a failure after the DELETE would leave the template without some of its
// fields, so it must run inside the one that write_older_template opens.
Result<std::int64_t> write_older_rows(sqlite::Connection& db, const SourceTemplate& t) {
  // The upsert updates an existing row in place, which keeps its row id and whatever refers to it.
  // is_builtin is set to 0 only for a new row; an update leaves the stored flag as it was.
  KVR_TRY(db.execute(
      "INSERT INTO source_template(template_id, name, category, bibliography_format, "
      "short_format, is_builtin)\nVALUES(?1,?2,?3,?4,?5,0)\nON CONFLICT(template_id) DO UPDATE "
      "SET\nname=?2, category=?3, bibliography_format=?4, short_format=?5, "
      "updated_at=datetime('now')",
      {t.id, t.name, t.category, t.bibliography_format, t.short_format}));
  // When the upsert takes its update branch, SQLite does not change last_insert_rowid, so the id
  // is looked up by the text id instead.
  auto row_id = db.query_int64("SELECT id FROM source_template WHERE template_id = ?1", {t.id});
  if (!row_id) return row_id;
  // Fields that are no longer in the list disappear with this DELETE. The rest are inserted again
  // with sort_order 0, 1, 2 and so on, which is the order LIST_FIELDS returns them in.
  KVR_TRY(db.execute("DELETE FROM source_template_field WHERE template_id = ?1", {*row_id}));
  std::int64_t order = 0;
  for (const auto& field : t.fields)
    KVR_TRY(db.execute(
        "INSERT INTO source_template_field(template_id, field_key, label, field_type, required, "
        "sort_order)\nVALUES(?1,?2,?3,?4,?5,?6)",
        {*row_id, field.key, field.label, templates::field_type_text(field.field_type),
         field.required ? 1 : 0, order++}));
  return row_id;
}

// The templates that `sql` selects, with their fields and what migration 14 adds to them.
Result<std::vector<SourceTemplate>> read_templates(sqlite::Connection& db, std::string_view sql,
                                                   sqlite::Params params) {
  // The template rows are collected first, so the field queries below start only after this query
  // has ended.
  std::vector<TemplateRow> rows;
  KVR_TRY(db.query(sql, params, [&](const sqlite::Row& row) -> Result<void> {
    auto read = source_template_from_row(row);
    if (!read) return std::unexpected(std::move(read.error()));
    rows.push_back(std::move(*read));
    return {};
  }));
  // One query per template, keyed by row id. The fields are appended in stored order, and a
  // template without fields keeps an empty list.
  for (auto& row : rows)
    KVR_TRY(db.query(LIST_FIELDS, {row.row_id}, [&](const sqlite::Row& field_row) -> Result<void> {
      auto field = template_field_from_row(field_row);
      if (!field) return std::unexpected(std::move(field.error()));
      row.value.fields.push_back(std::move(*field));
      return {};
    }));
  // Before migration 14 the tree has no full formats, defaults or citation-specific flags to
  // add, and the columns that would hold them do not exist.
  auto ready = source_templates::template_schema_ready(db);
  if (!ready) return std::unexpected(std::move(ready.error()));
  std::vector<SourceTemplate> list;
  list.reserve(rows.size());
  for (auto& row : rows) {
    // Runs after the fields are loaded, since it also fills in the default and citation-specific
    // flag of each field already in the template.
    if (*ready) KVR_TRY(source_templates::template_details(db, row.value));
    list.push_back(std::move(row.value));
  }
  return list;
}

}  // namespace

Result<std::vector<SourceTemplate>> list(sqlite::Connection& db) {
  return read_templates(db, LIST_TEMPLATES, {});
}

// Reads only the one template: citation saves and regeneration load it every time.
Result<std::optional<SourceTemplate>> find(sqlite::Connection& db, std::string_view template_id) {
  // The ON CONFLICT(template_id) upserts need a unique index on that column, so this holds one
  // template at most. An unknown id is an empty optional, not an error.
  auto found = KVR_TRY(read_templates(db, FIND_TEMPLATE, {template_id}));
  if (found.empty()) return std::optional<SourceTemplate>();
  return std::optional<SourceTemplate>(std::move(found.front()));
}

Result<std::int64_t> write_older_template(sqlite::Connection& db, const SourceTemplate& t) {
  // The savepoint makes the upsert, the DELETE and the field inserts succeed or fail together, so
  // a failed replacement leaves the former fields in place.
  return in_savepoint(db, "create_source_template", [&] { return write_older_rows(db, t); });
}

// Loads the template, renders its formats with the given values and stores the result as one row.
// A single INSERT does all the writing, so no savepoint is needed.
Result<std::int64_t> write_older_templated_citation(sqlite::Connection& db,
                                                    std::int64_t master_source_id,
                                                    std::string_view template_id,
                                                    const ValueMap& values) {
  auto found = find(db, template_id);
  if (!found) return std::unexpected(std::move(found.error()));
  // The outer result tells whether the read worked and the inner optional whether the template
  // exists; both are checked before the double dereference below.
  if (!*found) return fail_message(fmt::format("template '{}' not found", template_id));
  const SourceTemplate& t = **found;
  const std::string bibliography = templates::render(t.fields, t.bibliography_format, values);
  // A template without a short format stores an empty short text, not null.
  const std::string short_text =
      t.short_format ? templates::render(t.fields, *t.short_format, values) : std::string();
  // A std::map lists its keys in ascending byte order, as the stored object must.
  const std::string field_values = kvr_core::json::dump(nlohmann::json(values));
  // The SELECT turns the text id into the numeric row id that the table stores. It would insert
  // nothing for an unknown id, which the lookup above has already refused.
  KVR_TRY(db.execute(
      "INSERT INTO templated_citation(master_source_id, template_id, field_values, "
      "bibliography_text, short_text)\nSELECT ?1, id, ?2, ?3, ?4 FROM source_template WHERE "
      "template_id = ?5",
      {master_source_id, field_values, bibliography, short_text, template_id}));
  return db.last_insert_rowid();
}

}  // namespace template_rows

Result<std::vector<templates::SourceTemplate>> Store::list_source_templates_db() {
  return template_rows::list(state_->db);
}

Result<std::optional<templates::SourceTemplate>> Store::get_source_template_db(
    std::string_view template_id) {
  return template_rows::find(state_->db, template_id);
}

// With migration 14 the save also moves values and regenerates text for the sources that use the
// template; the older path touches only the template and its fields.
Result<std::int64_t> Store::create_source_template(const templates::SourceTemplate& t) {
  auto ready = source_templates::template_schema_ready(state_->db);
  if (!ready) return std::unexpected(std::move(ready.error()));
  if (*ready) return source_templates::save_template(*this, t);
  return template_rows::write_older_template(state_->db, t);
}

// Chooses the path as create_source_template does. On the older path an unknown template id fails
// with a message and writes nothing.
Result<std::int64_t> Store::save_templated_citation(std::int64_t master_source_id,
                                                    std::string_view template_id,
                                                    const templates::ValueMap& values) {
  auto ready = source_templates::template_schema_ready(state_->db);
  if (!ready) return std::unexpected(std::move(ready.error()));
  if (*ready)
    return source_templates::save_legacy_api_citation(*this, master_source_id, template_id, values);
  return template_rows::write_older_templated_citation(state_->db, master_source_id, template_id,
                                                       values);
}

}  // namespace kvr_store
