// Running a store step as one unit: everything it wrote is rolled back when it fails.
#pragma once

#include <fmt/format.h>

#include <string_view>

#include "kvr_store/sqlite.hpp"

namespace kvr_store {

// Runs `body() -> Result<T>` inside the savepoint `name` (one of the store's fixed names).
// A failure of the body rolls the savepoint back and is returned; a failure of that rollback
// is dropped, since the body's failure is the one the user must see.
template <typename F>
auto in_savepoint(sqlite::Connection& db, std::string_view name, F&& body) -> decltype(body()) {
  KVR_TRY(db.execute_batch(fmt::format("SAVEPOINT {}", name)));
  auto result = body();
  if (!result) {
    (void)db.execute_batch(fmt::format("ROLLBACK TO {0}; RELEASE {0}", name));
    return result;
  }
  if (auto released = db.execute_batch(fmt::format("RELEASE {}", name)); !released) {
    (void)db.execute_batch(fmt::format("ROLLBACK TO {0}; RELEASE {0}", name));
    return std::unexpected(std::move(released.error()));
  }
  return result;
}

}  // namespace kvr_store
