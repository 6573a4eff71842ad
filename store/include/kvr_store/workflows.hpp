// The images that edits of sources, places, media and tools build their scopes from.
#pragma once

#include <string_view>

#include "kvr_store/history.hpp"

namespace kvr_store::workflows {

// `RowImages` holding one table: the rows of "SELECT * FROM <table> WHERE <where>" with
// `params` bound from ?1 (an empty list when none match). Changes nothing; a query that cannot
// run is a failure, so that the edit whose scope it is does not record images that cannot
// undo it.
Result<RowImages> snapshot(sqlite::Connection& db, std::string_view table, sqlite::Clause where,
                           sqlite::Params params);

}  // namespace kvr_store::workflows
