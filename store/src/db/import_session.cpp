#include "kvr_store/db/import_session.hpp"

#include <fcntl.h>

#include <system_error>
#include <thread>
#include <utility>

#include "db/connection_mode.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/file.hpp"
#include "kvr_store/db/bulk_load.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace {

// The page cache of the index builds at the end, in records of the import for each of the
// writes' own: the builds read the tables just written, by then mostly in the log (each page
// looked up in its index, which the whole import has grown), and sort within the cache's size.
// The records are released by then, so the wider cache stays below the reading's peak.
constexpr std::size_t INDEX_BUILD_CACHE_FACTOR = 2;

// The waiting indexes, family key and search index back, with the wider cache.
Result<void> resume_deferred(Store& store, std::size_t records, const DeferredSearchIndex& search,
                             const DeferredFamilyKey& family_key, const DeferredIndexes& indexes) {
  const WidenedPageCache cache =
      KVR_TRY(widen_page_cache(store, records * INDEX_BUILD_CACHE_FACTOR));
  auto resumed = [&]() -> Result<void> {
    KVR_TRY(resume_indexes(store, indexes));
    KVR_TRY(resume_family_key(store, family_key));
    return resume_search_index(store, search);
  }();
  auto restored = restore_page_cache(store, cache);
  KVR_TRY(std::move(resumed));
  return restored;
}

// The kernel set to writing out the pages the import has put in the tree's file so far, on a
// thread of its own (starting the writes can wait on the disk), while the indexes are built:
// the commit's flush waits for every page, and then finds most of them written. Only a hint:
// without a thread or the file, the commit writes them as before.
class EarlyWriteback {
 public:
  explicit EarlyWriteback(Store& store) {
    auto file = store.database_file();
    if (!file || !*file) return;
    try {
      thread_ = std::jthread([path = std::move(**file)] {
        auto opened = kvr_core::file::File::open(path, O_RDONLY);
        if (opened) (void)::sync_file_range(opened->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
      });
    } catch (const std::system_error&) {
    }
  }

 private:
  std::jthread thread_;
};

// The deferred indexes and change log around `write`, inside the transaction.
Result<void> write_deferred(Store& store, std::size_t records, std::size_t people,
                            const std::function<Result<void>()>& write) {
  auto& db = connection(store);
  const WholeTransaction whole(db);
  // Every record becomes a new row, so the search index can take the new people at the end.
  const DeferredSearchIndex search = KVR_TRY(defer_search_index(store));
  const DeferredFamilyKey family_key = KVR_TRY(defer_family_key(store));
  const DeferredIndexes indexes = KVR_TRY(defer_indexes(store, people));
  store.defer_change_log();
  // Only inside the transaction: a failure the thread reports late then still rolls back
  // everything.
  if (!db.is_autocommit()) db.start_writer();
  auto written = write();
  auto logged = store.flush_change_log();
  auto ran = db.stop_writer();
  KVR_TRY(std::move(written));
  KVR_TRY(std::move(logged));
  KVR_TRY(std::move(ran));
  const EarlyWriteback writeback(store);
  return resume_deferred(store, records, search, family_key, indexes);
}

// Leaves the write-ahead log for a rollback journal, which SQLite refuses while another
// connection has the file open (the log then stays). A full flush keeps a power cut from
// damaging the file with the journal, as the usual one does with the log.
bool leave_log(Store& store) {
  auto& db = connection(store);
  store.wait_for_log_copy();
  auto mode = db.query_text("PRAGMA journal_mode");
  if (!mode || *mode != "wal") return false;
  auto left = db.query_text("PRAGMA journal_mode = DELETE");
  if (!left || *left != "delete") return false;
  (void)db.execute_batch("PRAGMA synchronous = FULL");
  return true;
}

// The connection's usual mode back. When another connection opened the file meanwhile and
// SQLite refuses, the tree keeps the rollback journal until it is next opened.
void return_to_log(Store& store) { (void)connection(store).execute_batch(CONNECTION_MODE); }

// Whether the tree holds no people and no couples: every row an import then writes is new, so
// that one check of the whole tree's references at the end costs what the import's rows do.
Result<bool> holds_no_family(Store& store) {
  return KVR_TRY(connection(store).query_int64(
             "SELECT NOT EXISTS(SELECT 1 FROM person) AND NOT EXISTS(SELECT 1 FROM "
             "relationship)")) != 0;
}

// In an import that fills an empty tree, the rows' references are checked once, all together
// before the commit, instead of row by row: a row checked as it goes in looks its parent up
// with a cursor of its own, and makes each statement of many rows keep a journal of the pages
// it changes, in case the check fails part-way; together about a quarter of the writer
// thread's time. Only outside a transaction does SQLite take the switch.
Result<bool> check_references_at_commit(Store& store) {
  if (!KVR_TRY(holds_no_family(store))) return false;
  KVR_TRY(connection(store).execute_batch("PRAGMA foreign_keys = OFF"));
  return true;
}

void check_references_row_by_row(Store& store) {
  (void)connection(store).execute_batch("PRAGMA foreign_keys = ON");
}

// The references of every row, as SQLite's own check of each row would have failed.
Result<void> check_references(Store& store) {
  if (KVR_TRY(count_foreign_key_violations(store)) == 0) return {};
  return std::unexpected(
      StoreError(SqliteError{SQLITE_CONSTRAINT, "FOREIGN KEY constraint failed"}));
}

}  // namespace

Result<Import> Import::begin(Store& store) {
  KVR_TRY(connection(store).execute("BEGIN IMMEDIATE"));
  return Import(store, false);
}

Result<Import> Import::begin_alone(Store& store) {
  const bool left_log = leave_log(store);
  Import import(store, left_log);
  KVR_READ(import.references_at_commit_, check_references_at_commit(store));
  auto begun = connection(store).execute("BEGIN IMMEDIATE");
  if (!begun) {
    import.end();
    return std::unexpected(begun.error());
  }
  return import;
}

Import::Import(Import&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      left_log_(other.left_log_),
      references_at_commit_(other.references_at_commit_) {}

Import::~Import() {
  if (store_ == nullptr) return;
  (void)connection(*store_).execute("ROLLBACK");
  end();
}

void Import::end() {
  Store& store = *std::exchange(store_, nullptr);
  if (references_at_commit_) check_references_row_by_row(store);
  if (left_log_) return_to_log(store);
}

Result<HistoryMark> Import::history_mark() {
  auto& db = connection(*store_);
  HistoryMark mark;
  KVR_READ(mark.seq, db.query_int64("SELECT COALESCE(MAX(seq), 0) FROM op_history"));
  KVR_READ(mark.change_id, db.query_int64("SELECT COALESCE(MAX(id), 0) FROM change_log"));
  return mark;
}

Result<void> Import::fold_history(const HistoryMark& mark, std::string_view label,
                                  const RowImages& before, const RowImages& after) {
  auto& db = connection(*store_);
  KVR_TRY(db.execute("DELETE FROM change_log WHERE entity = 'edit' AND id > ?1", {mark.change_id}));
  KVR_TRY(db.execute("DELETE FROM op_history WHERE seq > ?1", {mark.seq}));
  if (before.empty() && after.empty()) return {};
  return history::record(db, "import", label, {}, before, after);
}

Result<void> run_import_writes(Store& store, std::size_t records, std::size_t people,
                               const std::function<Result<void>()>& write) {
  const WidenedPageCache cache = KVR_TRY(widen_page_cache(store, records));
  auto written = write_deferred(store, records, people, write);
  auto restored = restore_page_cache(store, cache);
  KVR_TRY(std::move(restored));
  return written;
}

Result<std::int64_t> count_foreign_key_violations(Store& store) {
  return connection(store).query_int64("SELECT COUNT(*) FROM pragma_foreign_key_check");
}

Result<void> Import::commit() {
  Store& store = *store_;
  auto committed = references_at_commit_ ? check_references(store) : Result<void>{};
  if (committed) committed = store.commit_large();
  if (!committed) (void)connection(store).execute("ROLLBACK");
  end();
  return committed;
}

}  // namespace kvr_store
