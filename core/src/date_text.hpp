// Small text scanners shared by the date reader and date entry. Every number conversion is
// checked: a value that does not fit gives nothing, never a wrapped number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kvr_core::date::detail {

// The next white-space separated word at or after `pos`, advancing `pos` past it; empty
// when no word is left. Lets the hot paths walk words without building a vector.
std::string_view next_word(std::string_view text, std::size_t& pos);

// ASCII digits only (no sign), at most 255.
std::optional<std::uint8_t> parse_u8(std::string_view digits);
// ASCII digits with an optional leading '+' or '-' when `signed_ok`; fits 32 bits.
std::optional<std::int32_t> parse_i32(std::string_view text, bool signed_ok);

char lower_ascii(char c);

// Byte offset of the first ASCII case-insensitive occurrence of `needle`, or npos.
std::size_t find_ignore_ascii_case(std::string_view text, std::string_view needle);

}  // namespace kvr_core::date::detail
