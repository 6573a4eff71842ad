// Reading result rows into records: columns by name, for row readers shared by queries of
// different shapes, and KVR_READ for filling one field from a read that may fail.
#pragma once

#include <fmt/format.h>

#include <string_view>

#include "kvr_store/sqlite.hpp"

namespace kvr_store {

inline Result<int> column_named(const sqlite::Row& row, std::string_view name) {
  for (int i = 0; i < row.column_count(); ++i)
    if (row.column_name(i) == name) return i;
  return std::unexpected(StoreError(SqliteError{0, fmt::format("no column named {}", name)}));
}

template <typename T>
Result<T> read_named(const sqlite::Row& row, std::string_view name,
                     Result<T> (sqlite::Row::*read)(int) const) {
  auto index = column_named(row, name);
  if (!index) return std::unexpected(index.error());
  return (row.*read)(*index);
}

}  // namespace kvr_store

// Stores the value of a successful read in `target`, else returns its error.
#define KVR_READ(target, expr)                                            \
  do {                                                                    \
    auto kvr_read_ = (expr);                                              \
    if (!kvr_read_) return std::unexpected(std::move(kvr_read_.error())); \
    (target) = std::move(*kvr_read_);                                     \
  } while (0)
