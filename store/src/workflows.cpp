/*
 * Turns the rows of one table that match a condition into row images, keyed by the table's name.
 */
#include "kvr_store/workflows.hpp"

namespace kvr_store::workflows {

Result<RowImages> snapshot(sqlite::Connection& db, std::string_view table, sqlite::Clause where,
                           sqlite::Params params) {
  auto rows = KVR_TRY(history::dump_where(db, table, where, params));
  RowImages images;
  images.emplace(std::string(table), std::move(rows));
  return images;
}

}  // namespace kvr_store::workflows
