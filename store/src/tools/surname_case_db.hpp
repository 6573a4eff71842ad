// The steps of surname_case that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/tools/surname_case.hpp"

namespace kvr_store::tools {

// The images of the apply: the name rows, then the people's rows.
Result<RowImages> convert_names_scope(sqlite::Connection& db,
                                      std::span<const std::int64_t> name_ids,
                                      std::span<const std::int64_t> person_ids);

}  // namespace kvr_store::tools
