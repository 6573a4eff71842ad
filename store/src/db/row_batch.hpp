// Rows of one table written many at a time. A run of one-row INSERTs costs SQLite a statement
// each; the rows wait here and go in as INSERTs of many rows, in the order they were added, so
// that rows numbered by the table get the numbers a row-by-row run would give them. Nothing
// reads the waiting rows: the caller flushes before a read that could see them. A statement
// of them may run on the connection's writer thread, which every later use of the connection
// waits for.
//
// Each statement is INSERT OR FAIL: a failure keeps the statement's rows before the failing
// one, and every writer of batches rolls back the transaction or savepoint around them on a
// failure, or loses only bookkeeping rows. A statement of many rows that SQLite might have to
// undo part-way first copies every page it changes to a statement journal; the immediate
// foreign keys of a table still make its batches such statements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/sqlite.hpp"

namespace kvr_store {

class RowBatch {
 public:
  // `into` names the table and its `columns` columns, as "change_log(entity, entity_id)",
  // then `stamps` more that take the time the statement is written, in the form of SQLite's
  // datetime('now'): left to such a default, a statement of many rows again needs a statement
  // journal. `tail` follows the values (an upsert clause), or is empty.
  RowBatch(sqlite::Clause into, std::size_t columns, sqlite::Clause tail = "",
           std::size_t stamps = 0);

  // One row of as many values as columns, each moved in rather than copied (the rows of an
  // import are many, some of their texts long); the batch writes itself when it is full.
  template <typename... Cells>
  Result<void> add(sqlite::Connection& db, Cells&&... row) {
    hold(std::forward<Cells>(row)...);
    if (!full()) return {};
    return flush(db);
  }
  // One row that waits however many wait, for rows that may go in only after the rows of
  // another batch (a foreign key): the caller writes them with flush_full or flush.
  template <typename... Cells>
  void hold(Cells&&... row) {
    (cells_.emplace_back(std::forward<Cells>(row)), ...);
  }
  // Whether a whole statement's rows wait.
  bool full() const;
  // The waiting rows of whole statements; the rest go on waiting.
  Result<void> flush_full(sqlite::Connection& db);
  Result<void> flush(sqlite::Connection& db);
  // Forgets the waiting rows, as when the transaction they belong to is rolled back.
  void clear() { cells_.clear(); }
  bool empty() const { return cells_.empty(); }

 private:
  // The cells of `count` from `first`, moved out.
  std::vector<sqlite::Value> take(std::size_t first, std::size_t count);
  // Runs `sql` on `cells`, the statement's time after them when the rows take one.
  Result<void> write(sqlite::Connection& db, const std::shared_ptr<const std::string>& sql,
                     std::vector<sqlite::Value> cells) const;

  std::size_t columns_;
  std::size_t stamps_;
  // Shared with the statements handed to the writer thread.
  std::shared_ptr<const std::string> one_row_;   // the statement of one row
  std::shared_ptr<const std::string> full_run_;  // the statement of a full batch
  std::vector<sqlite::Value> cells_;
};

// A cell of a batch: NULL for none.
sqlite::Value optional_value(const std::optional<std::string>& value);
sqlite::Value optional_value(const kvr_core::OptionalText& value);
sqlite::Value optional_value(std::optional<std::int64_t> value);

// The id SQLite would give the next row of `table` (an AUTOINCREMENT table with an `id`
// column), for a writer that numbers the rows it holds back; rows given their ids in
// increasing order from it end as rows inserted one by one would.
Result<std::int64_t> next_row_id(sqlite::Connection& db, sqlite::Clause table);

}  // namespace kvr_store
