/*
 * Reads the rows with the given ids as images for the history journal; an empty list of ids gives
 * no rows and runs no query.
 */
#include "kvr_store/find_replace.hpp"

namespace kvr_store::tools {

Result<std::vector<RowImage>> snapshot_ids(sqlite::Connection& db, std::string_view table,
                                           std::span<const std::int64_t> ids) {
  if (ids.empty()) return std::vector<RowImage>{};
  return history::dump_where(db, table, "id IN (SELECT value FROM json_each(?1))",
                             {sqlite::json_list(ids)});
}

}  // namespace kvr_store::tools
