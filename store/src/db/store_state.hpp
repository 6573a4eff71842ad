// The part of a Store that only the store's own sources see: its connection and the record
// rows waiting for flush_change_log. `connection(store)` is how they reach the file.
#pragma once

#include <optional>
#include <utility>

#include "db/row_batch.hpp"
#include "db/sqlite.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

struct Store::State {
  explicit State(sqlite::Connection connection) : db(std::move(connection)) {}

  sqlite::Connection db;
  // Record rows waiting for flush_change_log, while it is deferred.
  std::optional<RowBatch> change_rows;
  // Between begin_bulk_load and finish_bulk_load.
  bool bulk_load = false;
};

inline Store::State& state_of(Store& store) { return *store.state_; }

inline sqlite::Connection& connection(Store& store) { return state_of(store).db; }

}  // namespace kvr_store
