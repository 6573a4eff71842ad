// Small helpers shared by the date reader, date entry and the date calculator: the steps of
// reading a date text and of checking an entry, text scanners, and the length of a month.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kvr_core/date.hpp"

namespace kvr_core::date {

// --- Reading ---------------------------------------------------------------------------

// One point, in `calendar` whatever its form (ISO included).
DatePart parse_partial(std::string_view text, Calendar calendar);
std::optional<std::uint8_t> month_number(std::string_view word);
// The month of `word` in `calendar`: the thirteen codes of the Hebrew and French republican
// calendars, the English names of any other.
std::optional<std::uint8_t> calendar_month(std::string_view word, Calendar calendar);
// The month codes of a calendar that has its own, else none.
std::span<const std::string_view> month_codes(Calendar calendar);

// Dash ranges to the BET/AND form; a dash after a "(" is part of a phrase and stays.
std::string normalize_range_text(std::string_view text);
std::string normalize_keywords(std::string_view text);
// The text before and after the first occurrence of `keyword` (ASCII case-insensitive),
// untrimmed.
std::optional<std::pair<std::string_view, std::string_view>> split_at_keyword(
    std::string_view text, std::string_view keyword);
std::optional<DatePart> parse_iso_point(std::string_view text);
std::optional<DatePart> parse_numeric_point(std::string_view text);

enum class Era : std::uint8_t { None, BeforeCommonEra, CommonEra };
std::pair<std::string_view, Era> strip_era(std::string_view text);
std::string separate_tokens(std::string_view text);
std::optional<std::int32_t> parse_year_part(std::string_view text);

// --- Writing ---------------------------------------------------------------------------

std::string date_part_text(const DatePart& point, const MonthNames& months);

// --- Date entry ------------------------------------------------------------------------

std::optional<std::string> numeric_ambiguity(std::string_view text, bool month_first);
// Gives qualifying early-year points of `value` a double year; true when any point changed.
bool apply_double_dates(DateValue& value, std::int32_t cutoff);

bool is_entry_point(std::string_view text);
bool is_year_token(std::string_view text, bool with_era);
bool day_fits_month(const DatePart& point);
std::string swap_day_month(std::string_view text);

}  // namespace kvr_core::date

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
