// The system clock's present moment as UTC text, for the store's own time stamps.
#pragma once

#include <array>
#include <chrono>
#include <ctime>
#include <string>

namespace kvr_store {

// Now in UTC in `format` (strftime's), or empty when the C library cannot say. Read from the
// precise clock SQLite's datetime('now') reads: time() may take the kernel's coarse clock, which
// lags it by a tick, so a stamp written just after a second began could come before one that
// SQLite gave earlier.
inline std::string utc_now_text(const char* format) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  if (::gmtime_r(&now, &utc) == nullptr) return {};
  std::array<char, 32> text{};
  return {text.data(), std::strftime(text.data(), text.size(), format, &utc)};
}

}  // namespace kvr_store
