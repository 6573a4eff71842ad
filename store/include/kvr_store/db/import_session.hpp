// One import's transaction, from its start to its commit. The session begins it, rolls it back
// whole when the import fails (or the session goes without committing), and runs the import's
// long run of writes the fast way: every store step without a savepoint of its own (a failure
// rolls everything back anyway), the search index and, in a new or small tree, the other
// indexes brought up to date once at the end, the change log's rows many to a statement, the
// page cache widened, and the writes nothing reads back on the connection's writer thread. A
// merge into the open tree replaces the history its steps recorded by one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "kvr_store/db/error.hpp"
#include "kvr_store/history/history.hpp"

namespace kvr_store {

class Store;

// Where the undo history and the change log ended before an import wrote anything.
struct HistoryMark {
  std::int64_t seq = 0;
  std::int64_t change_id = 0;
};

class Import {
 public:
  // "BEGIN IMMEDIATE".
  static Result<Import> begin(Store& store);
  // The same for an import that reads nothing on a connection of its own (a merge does): while
  // no other connection has the file open, its transaction writes the file in place with a
  // rollback journal instead of through the write-ahead log, so that neither the commit nor
  // the tree's close has the whole import to copy from the log into the file. The log is back
  // once the session ends, committed or not; with another connection open it never left.
  // Into a tree without people or couples, the rows' references are checked once before the
  // commit rather than row by row; a row that points at nothing fails the commit as it would
  // have failed its statement.
  static Result<Import> begin_alone(Store& store);
  Import(Import&& other) noexcept;
  Import& operator=(Import&&) = delete;
  Import(const Import&) = delete;
  Import& operator=(const Import&) = delete;
  // Rolls the transaction back unless it was committed.
  ~Import();

  // A failed read must stop a merge: counted as 0, the history clean-up would destroy the
  // entries that were already there.
  Result<HistoryMark> history_mark();
  // Removes the history entries and edit rows recorded after `mark` and records one entry of
  // kind "import" under `label` with the images, unless both sides are empty.
  Result<void> fold_history(const HistoryMark& mark, std::string_view label,
                            const RowImages& before, const RowImages& after);

  // Commits the transaction, which wrote much, as Store::commit_large does.
  Result<void> commit();

 private:
  Import(Store& store, bool left_log) : store_(&store), left_log_(left_log) {}
  // The connection's usual checks and journal back, once the transaction is over.
  void end();
  Store* store_;           // none once committed or moved from
  bool left_log_ = false;  // the transaction runs with a rollback journal, not the log
  bool references_at_commit_ = false;
};

// Runs `write` as an import's long run of writes (see above) for about `records` records of
// which `people` are new people; inside an import's transaction, or alone, where only the
// page cache and the deferred indexes and change log apply. The writer thread's late failure
// and those of the deferred work come back after `write`'s own.
Result<void> run_import_writes(Store& store, std::size_t records, std::size_t people,
                               const std::function<Result<void>()>& write);

// The number of rows whose foreign keys point at nothing, checked once an import has filled a
// new tree.
Result<std::int64_t> count_foreign_key_violations(Store& store);

}  // namespace kvr_store
