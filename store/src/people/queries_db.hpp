// The steps of queries that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/people/queries.hpp"

namespace kvr_store::queries {

// Binds ?1 of a one-parameter COUNT statement to `person_id` and reads its one value; a
// missing row is a failure.
Result<std::int64_t> usage_count_row(sqlite::Statement& count, std::int64_t person_id);

}  // namespace kvr_store::queries
