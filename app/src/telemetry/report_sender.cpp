/*
 * Callers and the worker thread share the queue and its two flags under one mutex. Both sides wait
 * on a single condition variable, so signals go to all waiters. The worker sends each body with
 * the mutex released, which keeps posting quick during a slow request. Shutdown sets the stop
 * flag, cancels the request and then joins.
 */
#include "telemetry/report_sender.hpp"

#include <utility>

namespace kivora_app::telemetry {

// `thread_` has to stay the last member, because run() uses the others at once.
ReportSender::ReportSender(std::string url, std::vector<std::string> headers,
                           http::Settings settings)
    : url_(std::move(url)),
      headers_(std::move(headers)),
      settings_(std::move(settings)),
      thread_([this] { run(); }) {}

ReportSender::~ReportSender() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  changed_.notify_all();
  thread_.join();
}

bool ReportSender::post(std::string body) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= CAPACITY) return false;
    queue_.push_back(std::move(body));
  }
  changed_.notify_all();
  return true;
}

bool ReportSender::flush(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [this] { return queue_.empty() && !sending_; });
}

void ReportSender::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::string body = std::move(queue_.front());
    queue_.pop_front();
    // Set under the same lock as the pop, so flush cannot take an empty queue for a finished one.
    sending_ = true;
    lock.unlock();
    // A failure is the service's own business: nothing is retried.
    (void)http::post_json(url_, body, headers_, settings_, &cancel_);
    lock.lock();
    sending_ = false;
    changed_.notify_all();
  }
}

}  // namespace kivora_app::telemetry
