// The scope of an edit of one row found by its id.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "history/history_db.hpp"
#include "history/workflows_db.hpp"

namespace kvr_store {

// Images the row "id=?1" of `table`. An edit that inserts the row sets `id` once it is known,
// so that its before image holds the table with no rows. `table` must be a literal of the
// caller and `id` must outlive the scope.
inline Scope id_scope(std::string_view table, const std::optional<std::int64_t>& id) {
  return [table, &id](sqlite::Connection& db) -> Result<RowImages> {
    if (!id) return RowImages{{std::string(table), {}}};
    return workflows::snapshot(db, table, "id=?1", {*id});
  };
}

}  // namespace kvr_store
