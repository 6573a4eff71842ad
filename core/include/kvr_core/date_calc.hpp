// The Date Calculator: the time between two typed dates, and the date range implied by an age
// at a dated event or reached from a birth date. Each date is read as the range of days it
// allows; all arithmetic is day by day on the proleptic Gregorian calendar, and every failure
// is a sentence for the user.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kvr_core/json.hpp"
#include "kvr_core/message.hpp"

namespace kvr_core::date_calc {

// A day of the proleptic Gregorian calendar, years numbered astronomically (year 0 exists).
struct CalendarDate {
  std::int32_t year = 0;
  std::uint8_t month = 1;  // 1-12
  std::uint8_t day = 1;    // 1-31

  auto operator<=>(const CalendarDate&) const = default;
};

// What one date text allows: its display text and the earliest, latest and representative day.
struct DateSpan {
  std::string text;
  std::optional<CalendarDate> lower;     // absent when open below
  std::optional<CalendarDate> upper;     // absent when open above
  std::optional<CalendarDate> estimate;  // the single day that stands for the date
  bool approximate = false;              // the date carries ABT, CAL, EST or INT

  bool operator==(const DateSpan&) const = default;
};

// A difference in calendar units.
struct Ymd {
  std::int64_t years = 0;
  std::int64_t months = 0;  // 0-11
  std::int64_t days = 0;

  // "1 year, 0 months, 1 day".
  std::string text() const;

  bool operator==(const Ymd&) const = default;
};

struct DateDifference {
  bool exact = false;
  bool approximate = false;
  bool reversed = false;  // the second date came first and the two were swapped
  std::optional<Ymd> nominal;
  std::optional<Ymd> min;
  std::optional<Ymd> max;
  std::string from;  // the first date's display text, whatever the swap
  std::string to;
  std::string text;

  bool operator==(const DateDifference&) const = default;
};

struct DateFromAge {
  std::string range;
  std::string estimate;
  bool exact = false;

  bool operator==(const DateFromAge&) const = default;
};

enum class AgeDirection : std::uint8_t {
  birth,  // the date given is an event; find the birth
  event,  // the date given is the birth; find when the age was reached
};

// `month_first` is the user's order for all-numeric dates.
Result<DateSpan> date_span(std::string_view text, bool month_first);

Result<DateDifference> date_difference(std::string_view first, std::string_view second,
                                       bool month_first);

Result<DateFromAge> date_from_age(std::string_view text, std::uint32_t years,
                                  std::optional<std::uint32_t> months,
                                  std::optional<std::uint32_t> days, AgeDirection direction,
                                  bool month_first);

// "birth" or "event", as the user interface sends the direction.
void append_json(std::string& out, AgeDirection direction);
json::Result<AgeDirection> read_age_direction(const json::Value& value);

// Every key always written, absent spans as null.
void append_json(std::string& out, const Ymd& ymd);
void append_json(std::string& out, const DateDifference& difference);
void append_json(std::string& out, const DateFromAge& result);

}  // namespace kvr_core::date_calc

namespace kvr_core::json {
template <>
struct DefaultReader<date_calc::AgeDirection> {
  Result<date_calc::AgeDirection> operator()(const Value& v) const {
    return date_calc::read_age_direction(v);
  }
};
}  // namespace kvr_core::json
