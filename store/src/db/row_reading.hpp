// Reading result rows into records: columns by name, for row readers shared by queries of
// different shapes.
#pragma once

#include <fmt/format.h>

#include <string_view>

#include "db/sqlite.hpp"

namespace kvr_store {

inline Result<int> column_named(const sqlite::Row& row, std::string_view name) {
  for (int i = 0; i < row.column_count(); ++i)
    if (row.column_name(i) == name) return i;
  return std::unexpected(StoreError(SqliteError{0, fmt::format("no column named {}", name)}));
}

template <typename T>
Result<T> read_named(const sqlite::Row& row, std::string_view name,
                     Result<T> (sqlite::Row::*read)(int) const) {
  auto index = KVR_TRY(column_named(row, name));
  return (row.*read)(index);
}

}  // namespace kvr_store
