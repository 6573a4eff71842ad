// Running a store step as one unit: everything it wrote is rolled back when it fails. The
// store uses it for every write of more than one statement, and so do the layers above it.
#pragma once

#include <string_view>

#include "kvr_store/sqlite.hpp"

namespace kvr_store {

// Runs `body() -> Result<T>` inside the savepoint `name` (one of the store's fixed names).
// A failure of the body rolls the savepoint back and is returned; a failure of that rollback
// is dropped, since the body's failure is the one the user must see.
template <typename F>
auto in_savepoint(sqlite::Connection& db, std::string_view name, F&& body) -> decltype(body()) {
  KVR_TRY(db.savepoint(name));
  auto result = body();
  if (!result) {
    (void)db.rollback_to(name);
    return result;
  }
  if (auto released = db.release(name); !released) {
    (void)db.rollback_to(name);
    return std::unexpected(std::move(released.error()));
  }
  return result;
}

}  // namespace kvr_store
