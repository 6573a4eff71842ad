// The steps of child_order that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/families/child_order.hpp"

namespace kvr_store::tools {

Result<RowImages> sort_children_scope(sqlite::Connection& db,
                                      std::span<const std::int64_t> link_ids);

}  // namespace kvr_store::tools
