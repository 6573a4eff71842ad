// Reading a whole text as a number. Every reader of numbers in files, tables and entries uses
// this one, so that signs, white space and trailing characters are treated alike everywhere.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kvr_core {

// Which leading sign a number may have: none, only "-", or "+" and "-".
enum class Sign : std::uint8_t { Refused, Minus, Allowed };

// The whole of `text` as a T: ASCII digits (for floating point also a fraction and an
// exponent), after one leading sign where `sign` allows it ("-" only for a signed T).
// Nothing for empty text, white space or anything else around the number, a value out of T's
// range, or a floating-point value that is not finite.
template <typename T>
std::optional<T> parse_number(std::string_view text, Sign sign = Sign::Allowed) {
  const bool has_sign = !text.empty() && (text.front() == '+' || text.front() == '-');
  if (has_sign && (sign == Sign::Refused || (text.front() == '+' && sign == Sign::Minus) ||
                   (text.front() == '-' && std::is_unsigned_v<T>)))
    return std::nullopt;
  const std::string_view number = has_sign ? text.substr(1) : text;
  if (number.empty() || number.front() == '+' || number.front() == '-') return std::nullopt;
  if (has_sign && text.front() == '+') text = number;  // std::from_chars reads only "-"
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

}  // namespace kvr_core
