// The steps of master_sources that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/sources/master_sources.hpp"

namespace kvr_store::workflows {

// The images of those edits; -1 stands for a record not created yet.
Result<RowImages> save_source_scope(sqlite::Connection& db, std::int64_t id);
Result<RowImages> delete_source_scope(sqlite::Connection& db, std::int64_t id);
Result<RowImages> replace_source_scope(sqlite::Connection& db, std::int64_t old_id,
                                       std::int64_t new_id);
Result<RowImages> save_repository_scope(sqlite::Connection& db, std::int64_t id);
Result<RowImages> delete_repository_scope(sqlite::Connection& db, std::int64_t id);
Result<RowImages> replace_repository_scope(sqlite::Connection& db, std::int64_t old_id,
                                           std::int64_t new_id);

}  // namespace kvr_store::workflows
