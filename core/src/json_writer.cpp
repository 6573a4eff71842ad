#include "kvr_core/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kvr_core::json {

namespace {
template <typename T>
void append_chars(std::string& out, T value) {
  std::array<char, 32> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)error;  // 32 characters hold every 64-bit integer and every shortest double
  out.append(buffer.data(), end);
}
}  // namespace

void append_integer(std::string& out, std::int64_t value) { append_chars(out, value); }
void append_integer(std::string& out, std::uint64_t value) { append_chars(out, value); }

void append_value(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  append_chars(out, value);
}

void append_value(std::string& out, const OptionalText& text) {
  if (text) {
    append_string(out, text->view());
  } else {
    out += "null";
  }
}

}  // namespace kvr_core::json
