/*
 * Reads the parts of a source template that live in its own table rows, and tells whether the
 * migration that created that layout has been recorded. The caller passes in a template whose id
 * and field keys are already filled, and template_details completes it in place. The two save
 * functions refuse before touching the store.
 */
#include "kvr_store/source_templates.hpp"

#include "kvr_store/store.hpp"
#include "row_reading.hpp"

namespace kvr_store::source_templates {

namespace {

// The template writes of the layout with one template per source come with the source
// workflows; until then a tree of that layout refuses them rather than write the older rows
// it no longer reads.
std::unexpected<StoreError> not_yet_writable() {
  return fail_message(
      "Source templates cannot be saved in this tree by this version of Kivora yet.");
}

}  // namespace

// EXISTS yields 0 or 1, so an unrecorded version is an ordinary false. A query that fails is
// returned as an error and never read as "not ready".
Result<bool> template_schema_ready(sqlite::Connection& db) {
  auto ready = db.query_int64("SELECT EXISTS(SELECT 1 FROM schema_migrations WHERE version=?1)",
                              {TEMPLATE_SCHEMA_VERSION});
  if (!ready) return std::unexpected(std::move(ready.error()));
  return *ready != 0;
}

Result<void> template_details(sqlite::Connection& db, SourceTemplate& source_template) {
  KVR_READ(source_template.full_format,
           db.query_row<std::optional<std::string>>(
               "SELECT full_format FROM source_template WHERE template_id=?1", {source_template.id},
               [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  // Field rows refer to the template's row id while the caller holds its text id, hence the join
  // through source_template. On an error the fields handled so far stay changed.
  for (auto& field : source_template.fields) {
    bool found = false;
    KVR_TRY(db.query(
        "SELECT f.default_value,f.citation_specific FROM source_template_field f JOIN "
        "source_template t ON t.id=f.template_id WHERE t.template_id=?1 AND f.field_key=?2",
        {source_template.id, field.key}, [&](const sqlite::Row& row) -> Result<void> {
          // Only the first matching row counts; later ones are skipped.
          if (found) return {};
          std::int64_t specific = 0;
          KVR_READ(field.default_value, row.get_optional_text(0));
          KVR_READ(specific, row.get_int64(1));
          field.citation_specific = specific != 0;
          found = true;
          return {};
        }));
    // A field key without a row is reported in the form of a no-rows error, instead of leaving the
    // field with incomplete details.
    if (!found) return std::unexpected(StoreError(SqliteError{0, std::string(sqlite::NO_ROWS)}));
  }
  return {};
}

Result<std::int64_t> save_template(Store&, const SourceTemplate&) { return not_yet_writable(); }

Result<std::int64_t> save_legacy_api_citation(Store&, std::int64_t, std::string_view,
                                              const ValueMap&) {
  return not_yet_writable();
}

}  // namespace kvr_store::source_templates
