// The two clients of the telemetry module and the process-wide slots the guards put them in.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "telemetry/report_sender.hpp"
#include "telemetry/telemetry.hpp"

namespace kivora_app::telemetry {

// Usage events as {"key","event","properties","app_version","os","locale"}: nothing that
// identifies the machine or the user.
class UsageClient {
 public:
  UsageClient(std::string key, std::string endpoint, const http::Settings& settings);
  void send(std::string_view event, std::string_view props);
  bool flush(std::chrono::steady_clock::time_point deadline) { return sender_.flush(deadline); }

 private:
  const std::string key_;
  ReportSender sender_;
};

// Crash events, each through `before_send` on the thread that captured it.
class CrashClient {
 public:
  CrashClient(const Dsn& dsn, const http::Settings& settings, std::optional<std::string> home);
  void capture(CrashEvent event);
  // Counts one page error of the run; false past the 20th.
  bool count_ui_error() { return ui_errors_.fetch_add(1) < MAX_UI_ERRORS; }
  bool flush(std::chrono::steady_clock::time_point deadline) { return sender_.flush(deadline); }

 private:
  static constexpr unsigned MAX_UI_ERRORS = 20;

  const std::optional<std::string> home_;
  std::atomic<unsigned> ui_errors_{0};
  ReportSender sender_;
};

std::shared_ptr<UsageClient> usage_client();
std::shared_ptr<CrashClient> crash_client();

// The operating system and locale that usage events and crash reports name.
std::string os_name();
std::string locale_name();

}  // namespace kivora_app::telemetry
