// The year a GEDCOM date text stands for, as the export's living test reads it: the usual
// GEDCOM forms with their qualifiers and a few everyday ones (a dashed year range, numeric
// dates with slashes, full month names, lower case). An open-ended date or any other form
// gives no year. Pure functions of the text; they never fail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kvr_migrate::gedcom {

// The year of a date text, or none; a range gives its later end.
std::optional<std::int32_t> publication_year(std::string_view date_text);

// The later year of "<point> <separator> <point>", each point optionally after "ABT".
std::optional<std::int32_t> range_year(std::span<const std::string_view> words,
                                       std::string_view separator);

// The year of one upper-case date point: an optional calendar escape, then a year, a month
// and year, a day, month and year, or a numeric D/M/Y (or M/D/Y) date.
std::optional<std::int32_t> date_point_year(std::span<const std::string_view> words);

// 1 to 12 for an upper-case three-letter or full English month name.
std::optional<int> month_number(std::string_view word);

// Whether the day exists in that month and year of the Julian or Gregorian calendar.
bool valid_day(bool julian, int day, int month, std::int32_t year);

}  // namespace kvr_migrate::gedcom
