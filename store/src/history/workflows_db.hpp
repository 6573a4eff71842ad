// The steps of workflows that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/history/workflows.hpp"

namespace kvr_store::workflows {

// `RowImages` holding one table: the rows of "SELECT * FROM <table> WHERE <where>" with
// `params` bound from ?1 (an empty list when none match). Changes nothing; a query that cannot
// run is a failure, so that the edit whose scope it is does not record images that cannot
// undo it.
Result<RowImages> snapshot(sqlite::Connection& db, std::string_view table, sqlite::Clause where,
                           sqlite::Params params);

// The image of table `setting` holding the record's kept GEDCOM data, the row named
// "gedcom-extra:<kind code>:<id>" (an empty list when it has none).
Result<RowImages> exchange_snapshot(sqlite::Connection& db, kvr_core::model::LinkTargetKind kind,
                                    std::int64_t id);

// Whether the record exists in the table that bears its kind's code.
Result<bool> record_exists(sqlite::Connection& db, kvr_core::model::LinkTargetKind kind,
                           std::int64_t id);

// Fails with MISSING_TARGET unless the record exists in the table that bears its kind's code.
Result<void> validate_target(sqlite::Connection& db, const kvr_core::model::LinkTarget& target);

// Fails with "<label> no longer exists" unless the record of that kind exists.
Result<void> ensure_record_exists(sqlite::Connection& db, kvr_core::model::LinkTargetKind kind,
                                  std::int64_t id, std::string_view label);

}  // namespace kvr_store::workflows
