/*
 * Checks that records exist and images rows for the scopes of edits. The existence checks rest on
 * one query, record_exists, and keep a failed query's own error apart from the message for an
 * absent record. The snapshots read through history::dump_where on the caller's connection, so an
 * edit can take them before and after its change.
 */
#include <fmt/format.h>

#include <array>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::workflows {

namespace {

using kvr_core::model::LinkTargetKind;

constexpr std::array<std::string_view, 4> NOTE_TABLES = {"citation", "repository", "media_item",
                                                         "master_source"};

}  // namespace

// The table of every kind bears the kind's code, so the statement text holds only a name from
// the fixed list of codes. The text varies with the kind, so it is prepared afresh.
Result<bool> record_exists(sqlite::Connection& db, LinkTargetKind kind, std::int64_t id) {
  const std::string sql = fmt::format("SELECT EXISTS(SELECT 1 FROM {} WHERE id=?1)",
                                      kvr_core::model::link_target_kind_code(kind));
  auto stmt = KVR_TRY(db.prepare_cached(sql));
  KVR_TRY(stmt.bind({id}));
  // EXISTS yields a row either way: an absent record is a 0 in that row, not a missing row.
  if (!KVR_TRY(stmt.step())) return false;
  return KVR_TRY(stmt.row().get_int64(0)) != 0;
}

Result<RowImages> snapshot(sqlite::Connection& db, std::string_view table, sqlite::Clause where,
                           sqlite::Params params) {
  auto rows = KVR_TRY(history::dump_where(db, table, where, params));
  RowImages images;
  images.emplace(std::string(table), std::move(rows));
  return images;
}

Result<RowImages> exchange_snapshot(sqlite::Connection& db, LinkTargetKind kind, std::int64_t id) {
  const std::string name =
      fmt::format("gedcom-extra:{}:{}", kvr_core::model::link_target_kind_code(kind), id);
  // The rows go under "setting", the table whose rows history::current_rows looks up by "name"
  // instead of "id".
  return snapshot(db, "setting", "name=?1", {name});
}

Result<void> validate_target(Store& store, const kvr_core::model::LinkTarget& target) {
  return validate_target(connection(store), target);
}

Result<void> validate_target(sqlite::Connection& db, const kvr_core::model::LinkTarget& target) {
  auto exists = record_exists(db, target.kind, target.id);
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (!*exists) return fail_message(std::string(MISSING_TARGET));
  return {};
}

// Returns the matching element of NOTE_TABLES, not `code`, so the view stays valid after the
// caller's text is gone. The match is exact, so an empty code fails.
Result<std::string_view> note_table(std::string_view code) {
  for (std::string_view table : NOTE_TABLES)
    if (table == code) return table;
  return fail_message(fmt::format("Notes cannot be attached to {} records", code));
}

// With the label "Citation", an absent id gives "Citation no longer exists".
Result<void> ensure_record_exists(sqlite::Connection& db, LinkTargetKind kind, std::int64_t id,
                                  std::string_view label) {
  auto exists = record_exists(db, kind, id);
  if (!exists) return std::unexpected(std::move(exists.error()));
  if (!*exists) return fail_message(fmt::format("{} no longer exists", label));
  return {};
}

}  // namespace kvr_store::workflows
