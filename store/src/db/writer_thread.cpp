#include "db/writer_thread.hpp"

#include <algorithm>
#include <utility>

namespace kvr_store::sqlite {

namespace {

// The values of statements handed over and not yet run: enough to keep the thread busy while
// the owner builds rows in bursts (a person's rows go to several tables at once, a family's to
// few), few enough that the rows held stay a small part of an import (about 32 statements of
// 64 rows of a dozen columns, a megabyte or two).
constexpr std::size_t MAX_VALUES_BEHIND = 32 * 64 * 12;
// An owner held back waits until the thread is down to half that: woken for every statement
// run, it would hand over one and wait again, and each wake-up costs the thread a system call.
constexpr std::size_t RESUME_VALUES_BEHIND = MAX_VALUES_BEHIND / 2;

}  // namespace

WriterThread::~WriterThread() { (void)stop(); }

void WriterThread::start() {
  if (running()) return;
  thread_ = std::thread([this] { run(); });
}

Result<void> WriterThread::stop() {
  if (running()) {
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
    }
    work_.notify_one();
    thread_.join();
    ending_ = false;
    for (Prepared& prepared : statements_) sqlite3_finalize(prepared.statement.stmt);
    statements_.clear();
    spent_.clear();
  }
  const std::optional<StoreError> failure = std::exchange(failure_, std::nullopt);
  failure_reported_ = false;
  if (failure) return std::unexpected(*failure);
  return {};
}

Result<void> WriterThread::hand(std::shared_ptr<const std::string> owner, std::string_view sql,
                                std::vector<Value> values) {
  std::unique_lock lock(mutex_);
  KVR_TRY(take_failure());
  if (values_behind_ >= MAX_VALUES_BEHIND) {
    done_.wait(lock, [&] { return values_behind_ <= RESUME_VALUES_BEHIND; });
  }
  values_behind_ += values.size();
  jobs_.push_back(Job{std::move(owner), sql, std::move(values)});
  outstanding_.fetch_add(1, std::memory_order_relaxed);
  // Freed here, outside the lock.
  const std::vector<std::vector<Value>> spent = std::exchange(spent_, {});
  lock.unlock();
  work_.notify_one();
  return {};
}

void WriterThread::wait_idle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return outstanding_.load(std::memory_order_relaxed) == 0; });
}

Result<void> WriterThread::settle() {
  wait();
  const std::lock_guard lock(mutex_);
  return take_failure();
}

Result<void> WriterThread::take_failure() {
  if (!failure_ || failure_reported_) return {};
  failure_reported_ = true;
  return std::unexpected(*failure_);
}

void WriterThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return ending_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // After a failure the rest is not run: the owner's transaction is rolled back.
    const bool skip = failure_.has_value();
    const std::size_t values = job.values.size();
    lock.unlock();
    Result<void> done = skip ? Result<void>{} : execute(job);
    lock.lock();
    const bool resumes = values_behind_ > RESUME_VALUES_BEHIND &&
                         values_behind_ - values <= RESUME_VALUES_BEHIND;
    values_behind_ -= values;
    spent_.push_back(std::move(job.values));
    if (!done && !failure_) failure_ = std::move(done.error());
    // Only the owner waits: for the last statement, or to hand over more.
    if (outstanding_.fetch_sub(1, std::memory_order_release) == 1 || resumes) done_.notify_all();
  }
}

Result<void> WriterThread::execute(const Job& job) {
  CachedStatement* cached = KVR_TRY(prepared(job));
  cached->lent = true;
  Statement statement(cached->stmt, cached, nullptr);
  params_.clear();
  for (const Value& value : job.values) params_.push_back(as_param(value));
  // The values outlive the statement's run, which clears its bindings when it goes.
  KVR_TRY(statement.bind_texts(params_, false));
  return statement.run();
}

Result<CachedStatement*> WriterThread::prepared(const Job& job) {
  const auto found = std::ranges::find(statements_, job.sql.data(), &Prepared::sql);
  if (found != statements_.end()) return &found->statement;
  sqlite3_stmt* stmt = nullptr;
  const int code = sqlite3_prepare_v3(db_, job.sql.data(), static_cast<int>(job.sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (code != SQLITE_OK) return std::unexpected(error_of(db_, code));
  statements_.push_back(
      Prepared{job.owner, job.sql.data(), CachedStatement{std::string(), stmt, false}});
  return &statements_.back().statement;
}

}  // namespace kvr_store::sqlite
