// The writer thread of a connection: statements of many owned rows run on it, in the order
// they were handed over, while the connection's owner goes on building the next ones. The
// owner waits for them (`wait`) before any other use of the connection, so SQLite sees the
// same statements in the same order as it would with no thread at all: the ids, change-log
// rows and failures of a run come out the same, and the connection is never used by two
// threads at once.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/sqlite.hpp"

namespace kvr_store::sqlite {

// SQLite's error for a failed call on `db` (its message, or the code's text without one).
StoreError error_of(sqlite3* db, int code);

class WriterThread {
 public:
  explicit WriterThread(sqlite3* db) : db_(db) {}
  ~WriterThread();
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  void start();
  // Runs what was handed over, ends the thread; the first failure of any statement it ran,
  // reported before or not.
  Result<void> stop();
  bool running() const { return thread_.joinable(); }

  // One statement with the values of its parameters; `owner` keeps a text made at run time
  // alive, and is null for one fixed in the program. Waits while the thread is many
  // statements behind, so that the rows handed over stay few; fails with an earlier
  // statement's failure not yet reported.
  Result<void> hand(std::shared_ptr<const std::string> owner, std::string_view sql,
                    std::vector<Value> values);
  // Returns once every statement handed over has run. The cheap case, nothing outstanding,
  // is one atomic read.
  void wait() {
    if (outstanding_.load(std::memory_order_acquire) != 0) wait_idle();
  }
  // The same, with the first failure among them, reported once.
  Result<void> settle();

 private:
  struct Job {
    std::shared_ptr<const std::string> owner;
    std::string_view sql;
    std::vector<Value> values;
  };
  // A statement of the thread's own, found by where its SQL text lies, which it keeps alive.
  struct Prepared {
    std::shared_ptr<const std::string> owner;
    const char* sql;
    CachedStatement statement;
  };

  void wait_idle();
  void run();
  Result<void> execute(const Job& job);
  Result<CachedStatement*> prepared(const Job& job);
  Result<void> take_failure();

  sqlite3* db_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable work_;  // a job came, or the thread is to end
  std::condition_variable done_;  // a job ran
  std::deque<Job> jobs_;
  bool ending_ = false;
  // Jobs handed over and not yet run, the one running included, and their values.
  std::atomic<std::size_t> outstanding_ = 0;
  std::size_t values_behind_ = 0;
  // The values of statements that have run, freed by the owner: the thread that made them,
  // which the import's memory is allocated by, and which waits for this thread more often
  // than the other way round.
  std::vector<std::vector<Value>> spent_;
  std::optional<StoreError> failure_;
  bool failure_reported_ = false;
  // Touched only by the thread while it runs, and after it ended.
  std::list<Prepared> statements_;
  std::vector<Param> params_;  // of the statement running, kept for the next
};

}  // namespace kvr_store::sqlite
