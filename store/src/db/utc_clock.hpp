// The system clock's present moment as UTC text, for the store's own time stamps.
#pragma once

#include <array>
#include <ctime>
#include <string>

namespace kvr_store {

// Now in UTC in `format` (strftime's), or empty when the C library cannot say.
inline std::string utc_now_text(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (::gmtime_r(&now, &utc) == nullptr) return {};
  std::array<char, 32> text{};
  return {text.data(), std::strftime(text.data(), text.size(), format, &utc)};
}

}  // namespace kvr_store
