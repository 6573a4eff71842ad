// The delivery of usage events and crash reports: a bounded queue of JSON bodies that one
// thread of its own POSTs to one address, in order. Handing a body over never waits for the
// network; what does not fit is dropped. Both clients of the telemetry module use it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.hpp"

namespace kivora_app::telemetry {

class ReportSender {
 public:
  static constexpr std::size_t CAPACITY = 100;

  ReportSender(std::string url, std::vector<std::string> headers, http::Settings settings);
  // Gives up on what is still queued and on a request in progress.
  ~ReportSender();
  ReportSender(const ReportSender&) = delete;
  ReportSender& operator=(const ReportSender&) = delete;

  // Queues one body; false when the queue is full and the body was dropped.
  bool post(std::string body);
  // Waits until everything queued has been sent (or failed), at most until `deadline`; true
  // when nothing is left.
  bool flush(std::chrono::steady_clock::time_point deadline);

 private:
  void run();

  const std::string url_;
  const std::vector<std::string> headers_;
  const http::Settings settings_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool sending_ = false;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

}  // namespace kivora_app::telemetry
