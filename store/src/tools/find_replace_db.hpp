// The steps of find_replace that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/tools/find_replace.hpp"

namespace kvr_store::tools {

// The images of the apply, one entry for each of the six tables, present also when empty.
Result<RowImages> find_replace_scope(sqlite::Connection& db, const ReplaceIds& ids);

// The rows of `table` (a name of the caller's own) whose ids are listed, as the images of one
// table; an empty list without a query when no id is given.
Result<std::vector<RowImage>> snapshot_ids(sqlite::Connection& db, std::string_view table,
                                           std::span<const std::int64_t> ids);

}  // namespace kvr_store::tools
