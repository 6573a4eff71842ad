// Running a store step as one unit: everything it wrote is rolled back when it fails. The
// store uses it for every write of more than one statement, and so do the layers above it.
#pragma once

#include <string_view>

#include "db/sqlite.hpp"

namespace kvr_store {

// Runs `body() -> Result<T>` inside the savepoint `name` (one of the store's fixed names).
// A failure of the body rolls the savepoint back and is returned; a failure of that rollback
// is dropped, since the body's failure is the one the user must see.
template <typename F>
auto in_savepoint(sqlite::Connection& db, std::string_view name, F&& body) -> decltype(body()) {
  if (db.savepoints_elided()) return body();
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

// For a long run of writes inside a transaction that its caller rolls back whole on any
// failure, as an import's is: while it lives, `in_savepoint` opens no savepoint of its own,
// since nothing would ever roll back to one, and a failed step leaves its partial writes for
// that rollback. Outside a transaction it changes nothing, so each store call stays all or
// nothing there.
class WholeTransaction {
 public:
  explicit WholeTransaction(sqlite::Connection& db) : db_(db), was_elided_(db.savepoints_elided()) {
    if (!db.is_autocommit()) db.set_savepoints_elided(true);
  }
  ~WholeTransaction() { db_.set_savepoints_elided(was_elided_); }
  WholeTransaction(const WholeTransaction&) = delete;
  WholeTransaction& operator=(const WholeTransaction&) = delete;

 private:
  sqlite::Connection& db_;
  bool was_elided_;
};

}  // namespace kvr_store
