// The steps of citations that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/sources/citations.hpp"

namespace kvr_store::workflows {

// The images of a save of citation `id` (-1 before a new one exists).
Result<RowImages> save_citation_scope(sqlite::Connection& db, std::int64_t id, bool link);

}  // namespace kvr_store::workflows
