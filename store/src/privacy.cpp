/*
 * Tells whether the connection holds a temporary table named privatized_living; a failed lookup
 * reads as false, like absence.
 */
#include "kvr_store/store.hpp"

namespace kvr_store {

bool Store::privacy_applied() {
  auto found = db_.query_optional<bool>(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'privatized_living'", {},
      [](const sqlite::Row&) -> Result<bool> { return true; });
  return found && found->has_value();
}

}  // namespace kvr_store
