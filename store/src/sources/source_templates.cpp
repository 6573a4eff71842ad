/*
 * Deletes unused custom templates, images the rows that belong to a template, lists the sources
 * linked to one and fills in details of a template already loaded. A template has two ids, which
 * must not be mixed up: the text template_id that callers mostly pass, and the integer row id that
 * links and fields store. Queries that start from the text id therefore go through source_template
 * first.
 */
#include "db/records_db.hpp"
#include "db/row_reading.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::source_templates {

namespace {

// Filters on master_source_id alone, so it fits any table with that column; template_scope uses it
// for three.
constexpr sqlite::Clause TEMPLATE_SOURCES_WHERE =
    "master_source_id IN (SELECT l.master_source_id FROM source_template_link l JOIN "
    "source_template t ON t.id=l.template_id WHERE t.template_id=?1)";

// A legacy payload counts as a use only while its source still has an open question, since
// answering the question is what retires the payload.
constexpr std::string_view TEMPLATE_IN_USE =
    "SELECT EXISTS(SELECT 1 FROM source_template_link l JOIN source_template t ON "
    "t.id=l.template_id WHERE t.template_id=?1)\n"
    "OR EXISTS(SELECT 1 FROM templated_citation c JOIN source_template t ON t.id=c.template_id "
    "WHERE t.template_id=?1)\n"
    "OR EXISTS(SELECT 1 FROM source_template_legacy g WHERE EXISTS(SELECT 1 FROM "
    "source_template_conflict k WHERE k.master_source_id=g.master_source_id AND k.resolved=0)\n"
    "  AND CASE WHEN json_valid(g.payload) THEN json_extract(g.payload,'$.template_id')=?1 ELSE 0 "
    "END)";

}  // namespace

Result<RowImages> template_scope(sqlite::Connection& db, std::string_view template_id) {
  RowImages images;
  history::merge_images(
      images, KVR_TRY(workflows::snapshot(db, "source_template", "template_id=?1", {template_id})));
  history::merge_images(
      images,
      KVR_TRY(workflows::snapshot(
          db, "source_template_field",
          "template_id IN (SELECT id FROM source_template WHERE template_id=?1)", {template_id})));
  // The clause finds the sources through the link and template rows, so it matches only while both
  // exist.
  for (std::string_view table : {"citation", "source_template_link", "source_template_legacy"})
    history::merge_images(
        images, KVR_TRY(workflows::snapshot(db, table, TEMPLATE_SOURCES_WHERE, {template_id})));
  return images;
}

// Takes the integer row id, not the text id, and gives the sources in ascending order.
Result<std::vector<std::int64_t>> template_sources(sqlite::Connection& db,
                                                   std::int64_t template_row) {
  std::vector<std::int64_t> sources;
  KVR_TRY(
      db.query("SELECT master_source_id FROM source_template_link WHERE template_id=?1 ORDER BY "
               "master_source_id",
               {template_row}, [&](const sqlite::Row& row) -> Result<void> {
                 sources.push_back(KVR_TRY(row.get_int64(0)));
                 return {};
               }));
  return sources;
}

Result<void> delete_template(Store& store, std::string_view template_id) {
  auto& db = connection(store);
  // Also gives 0 for a template that does not exist, which is why the next query has to tell
  // missing from unused. The CASE in the SQL keeps json_extract away from a malformed payload,
  // where it would raise an error; such a payload counts as no use.
  const auto in_use = KVR_TRY(db.query_int64(TEMPLATE_IN_USE, {template_id}));
  auto builtin = KVR_TRY(db.query_optional<std::int64_t>(
      "SELECT is_builtin FROM source_template WHERE template_id=?1", {template_id},
      [](const sqlite::Row& row) { return row.get_int64(0); }));
  if (!builtin) return fail_message("Template not found");
  // Either reason is enough: a built-in template stays even when nothing uses it.
  if (in_use != 0 || *builtin != 0)
    return fail_message("Only unused custom templates can be deleted");
  // An owned string for both callbacks to share, independent of the buffer behind the view.
  const std::string id(template_id);
  return workspace_edit(
      store, "Delete source template",
      [&](sqlite::Connection& conn) { return template_scope(conn, id); },
      [&](sqlite::Connection& conn) -> Result<void> {
        KVR_TRY(conn.execute("DELETE FROM source_template WHERE template_id=?1", {id}));
        return {};
      });
}

// Looks for this one version's row, not for the highest version. A failed query is returned as an
// error and not as "not ready".
Result<bool> template_schema_ready(sqlite::Connection& db) {
  auto ready = db.query_int64("SELECT EXISTS(SELECT 1 FROM schema_migrations WHERE version=?1)",
                              {TEMPLATE_SCHEMA_VERSION});
  if (!ready) return std::unexpected(std::move(ready.error()));
  return *ready != 0;
}

// Expects `source_template` to have its text id and field keys already, and completes it in place.
// If a later field fails, the earlier ones keep what they were given.
Result<void> template_details(sqlite::Connection& db, SourceTemplate& source_template) {
  KVR_READ(source_template.full_format,
           db.query_row<std::optional<std::string>>(
               "SELECT full_format FROM source_template WHERE template_id=?1", {source_template.id},
               [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  for (auto& field : source_template.fields) {
    bool found = false;
    KVR_TRY(db.query(
        "SELECT f.default_value,f.citation_specific FROM source_template_field f JOIN "
        "source_template t ON t.id=f.template_id WHERE t.template_id=?1 AND f.field_key=?2",
        {source_template.id, field.key}, [&](const sqlite::Row& row) -> Result<void> {
          // Only the first row for a key counts; any further one is skipped.
          if (found) return {};
          std::int64_t specific = 0;
          KVR_READ(field.default_value, row.get_optional_text(0));
          KVR_READ(specific, row.get_int64(1));
          field.citation_specific = specific != 0;
          found = true;
          return {};
        }));
    // A field without a stored row is an error, reported as a query without rows, so that the
    // caller never takes unset details for stored ones.
    if (!found) return std::unexpected(StoreError(SqliteError{0, std::string(sqlite::NO_ROWS)}));
  }
  return {};
}

}  // namespace kvr_store::source_templates
