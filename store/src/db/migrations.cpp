/*
 * Brings a document's schema up to a chosen version by running the pending entries of MIGRATIONS
 * and recording each one in schema_migrations, which tells later runs what to skip. A batch and
 * its record share one transaction, so they are committed together. Store::migrate seeds the
 * built-in rows only once the schema steps have succeeded.
 */
#include "db/migrations.hpp"

#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::migrations {

namespace {

Result<bool> is_applied(sqlite::Connection& db, std::int64_t version) {
  auto count = KVR_TRY(
      db.query_int64("SELECT COUNT(*) FROM schema_migrations WHERE version = ?1", {version}));
  return count != 0;
}

Result<void> run_batch(sqlite::Connection& db, const Migration& migration) {
  KVR_TRY(db.execute_batch(migration.sql));
  KVR_TRY(db.execute("INSERT INTO schema_migrations(version, name) VALUES(?1, ?2)",
                     {migration.version, migration_name(migration.version)}));
  return db.execute_batch("COMMIT");
}

// A failed migration leaves nothing of itself behind: neither its batch nor its record.
Result<void> run_in_transaction(sqlite::Connection& db, const Migration& migration) {
  KVR_TRY(db.execute_batch("BEGIN DEFERRED"));
  auto done = run_batch(db, migration);
  // SQLite ends the transaction by itself on some errors, and a ROLLBACK outside one is an error,
  // hence the autocommit check. The rollback's own result is dropped so that the caller gets the
  // first failure.
  if (!done && !db.is_autocommit()) (void)db.execute_batch("ROLLBACK");
  return done;
}

}  // namespace

std::string migration_name(std::int64_t version) { return "migration_" + std::to_string(version); }

Result<void> apply(sqlite::Connection& db, std::int64_t last) {
  KVR_TRY(
      db.execute_batch("CREATE TABLE IF NOT EXISTS schema_migrations ("
                       "version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "applied_at TEXT NOT NULL DEFAULT (datetime('now')))"));
  for (const Migration& migration : MIGRATIONS) {
    // Stopping here instead of skipping relies on MIGRATIONS being in ascending order of version.
    if (migration.version > last) break;
    auto applied = KVR_TRY(is_applied(db, migration.version));
    if (applied) continue;
    KVR_TRY(run_in_transaction(db, migration));
  }
  return {};
}

}  // namespace kvr_store::migrations

namespace kvr_store {

Result<void> Store::migrate() {
  KVR_TRY(migrations::apply(state_->db, SCHEMA_VERSION));
  return migrations::seed_builtins(state_->db);
}

}  // namespace kvr_store
