// The built-in fact types and source templates that every tree carries. A row the tree already
// has is never touched, so the user's changes to a built-in row survive every open.
#include "db/migrations.hpp"
#include "db/savepoint.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/source_templates.hpp"

namespace kvr_store::migrations {

namespace {

namespace templates = kvr_core::source_templates;

Result<void> seed_fact_types(sqlite::Connection& db) {
  for (const auto& type : kvr_core::fact_types::seed_fact_types()) {
    KVR_TRY(db.execute(
        "INSERT OR IGNORE INTO fact_type(tag, name, class, category, sentence_format, custom) "
        "VALUES(?1, ?2, ?3, ?4, ?5, 0)",
        {type.tag, type.name, kvr_core::fact_types::fact_class_text(type.fact_class), type.category,
         type.sentence_format}));
  }
  return {};
}

Result<void> write_template(sqlite::Connection& db, const templates::SourceTemplate& t) {
  KVR_TRY(db.execute(
      "INSERT INTO source_template(template_id, name, category, bibliography_format, "
      "short_format, is_builtin, field_definitions) VALUES(?1, ?2, ?3, ?4, ?5, 1, '[]') "
      "ON CONFLICT(template_id) DO UPDATE SET name = excluded.name, "
      "category = excluded.category, bibliography_format = excluded.bibliography_format, "
      "short_format = excluded.short_format, updated_at = datetime('now')",
      {t.id, t.name, t.category, t.bibliography_format, t.short_format}));
  auto row_id =
      KVR_TRY(db.query_int64("SELECT id FROM source_template WHERE template_id = ?1", {t.id}));
  KVR_TRY(db.execute("DELETE FROM source_template_field WHERE template_id = ?1", {row_id}));
  std::int64_t order = 0;
  for (const templates::TemplateField& field : t.fields) {
    KVR_TRY(
        db.execute("INSERT INTO source_template_field(template_id, field_key, label, field_type, "
                   "required, sort_order, hint, citation_specific) "
                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                   {row_id, field.key, field.label, templates::field_type_text(field.field_type),
                    field.required ? 1 : 0, order++, field.hint, field.citation_specific ? 1 : 0}));
  }
  return {};
}

// Each missing template is written whole or not at all: its row and fields share one
// savepoint, so a failure can never leave a template without its fields for the existence
// check to skip at every later open.
Result<void> seed_template(sqlite::Connection& db, const templates::SourceTemplate& t) {
  auto exists = KVR_TRY(
      db.query_int64("SELECT EXISTS(SELECT 1 FROM source_template WHERE template_id=?1)", {t.id}));
  if (exists != 0) return {};
  return in_savepoint(db, "seed_template", [&] { return write_template(db, t); });
}

}  // namespace

Result<void> seed_builtins(sqlite::Connection& db) {
  KVR_TRY(seed_fact_types(db));
  for (const templates::SourceTemplate& t : templates::seed_templates())
    KVR_TRY(seed_template(db, t));
  return {};
}

}  // namespace kvr_store::migrations
