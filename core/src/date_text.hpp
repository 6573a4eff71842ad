// Small helpers shared by the date reader, date entry and the date calculator: text scanners,
// in which every number conversion is checked (a value that does not fit gives nothing, never a
// wrapped number), and the length of a month.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kvr_core::date::detail {

// The next white-space separated word at or after `pos`, advancing `pos` past it; empty
// when no word is left. Lets the hot paths walk words without building a vector.
std::string_view next_word(std::string_view text, std::size_t& pos);

char lower_ascii(char c);

// The number of days of `month` in `year` by the Gregorian rule, applied to any year (the
// proleptic calendar); 0 for a month number outside 1-12.
unsigned days_in_month(std::int64_t year, unsigned month);

// Byte offset of the first ASCII case-insensitive occurrence of `needle`, or npos.
std::size_t find_ignore_ascii_case(std::string_view text, std::string_view needle);

}  // namespace kvr_core::date::detail
