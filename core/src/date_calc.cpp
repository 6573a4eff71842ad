/*
 * Works out the time between two dates, or the birth or event date implied by a date and an age,
 * and writes the results as JSON. Entered text is normalized and parsed, then reduced to an
 * earliest day, a latest day and an estimate, some of which are absent for open-ended dates. The
 * arithmetic runs on both ends of that range, so a bare year gives a spread of possible answers,
 * and the wording of the result shows how certain it is. Steps that can fail return a Result,
 * whose error goes back to the caller. Nothing is kept between calls.
 */
#include "kvr_core/date_calc.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <variant>

#include "date_text.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/json_writer.hpp"

namespace kvr_core::date_calc {

namespace {

using date::DatePart;

// Indexed by AgeDirection.
constexpr std::array<std::string_view, 2> AGE_DIRECTIONS = {"birth", "event"};

constexpr std::string_view OUT_OF_RANGE =
    "the result lies outside the years the Date Calculator can show";

// --- Day arithmetic ----------------------------------------------------------------------
// Years are widened to 64 bits for every step, so ages of billions of years cannot overflow;
// a result is checked against the 32-bit year range only when it becomes a date again.

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // C++ division cuts toward zero, so -1 / 400 gives 0. Lowering an inexact negative quotient by
  // one puts year -1 into era -1 as its year 399, so the remainders taken by the callers never go
  // negative.
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

using date::detail::days_in_month;

// The way back from 64-bit years to a CalendarDate. Only the year is checked; month and day are
// narrowed as they are, so callers must pass values already in range.
Result<CalendarDate> make_date(std::int64_t year, unsigned month, unsigned day) {
  if (year < std::numeric_limits<std::int32_t>::min() ||
      year > std::numeric_limits<std::int32_t>::max()) {
    return fail(std::string(OUT_OF_RANGE));
  }
  return CalendarDate{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                      static_cast<std::uint8_t>(day)};
}

// Days since 1 January 1970, by the era-based method (400-year cycles of 146097 days).
std::int64_t day_number(const CalendarDate& date) {
  // Years are counted from March, so January and February belong to the year before. This puts the
  // leap day at the very end of a year, where it cannot shift the months ahead of it.
  const std::int64_t y = std::int64_t{date.year} - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t m = date.month;
  // Days before the month, with March as 0: March gives 0, April (153 + 2) / 5 = 31, May 61.
  const std::int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is what the sum gives for 1 January 1970, so that day becomes 0: era 4, year 369 of it
  // and day 306 of that year make 584388 + 135080 = 719468.
  return era * 146097 + day_of_era - 719468;
}

// Inverse of day_number; both must use the same offset and March-based year. Number 0 gives era 4
// and day 135080 of it, then year 369, day 306, mp 10, and so 1 January 1970.
Result<CalendarDate> from_day_number(std::int64_t number) {
  const std::int64_t z = number + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t day_of_era = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365; without this the last days of a
  // cycle would spill into a year too many.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get their calendar year back
  // here.
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return make_date(year, month, day);
}

Result<CalendarDate> add_days(const CalendarDate& date, std::int64_t days) {
  return from_day_number(day_number(date) + days);
}

// Moves by whole months, cutting the day to the length of the month reached.
Result<CalendarDate> add_months(const CalendarDate& date, std::int64_t months) {
  // Counts months from year 0 with January as 0, so carrying over a year end is plain division. 31
  // January 2024 plus 1 month is index 24289, which is year 2024, month 2, and the day is cut to
  // 29.
  const std::int64_t index = std::int64_t{date.year} * 12 + (date.month - 1) + months;
  const std::int64_t year = floor_div(index, 12);
  const auto month = static_cast<unsigned>(index - year * 12 + 1);
  return make_date(year, month, std::min<unsigned>(date.day, days_in_month(year, month)));
}

// The halving cuts toward zero, so an odd sum rounds to the earlier day after 1970 and to the
// later day before it. The order of the two dates does not matter.
CalendarDate middle_day(const CalendarDate& a, const CalendarDate& b) {
  // Two valid day numbers average to a day between them, so this cannot leave the range.
  return *from_day_number((day_number(a) + day_number(b)) / 2);
}

// The difference from a to b in whole years and months, then days; zero when b precedes a.
Ymd difference(const CalendarDate& a, const CalendarDate& b) {
  if (b < a) return {};
  std::int64_t months =
      (std::int64_t{b.year} * 12 + b.month) - (std::int64_t{a.year} * 12 + a.month);
  // A month counts as complete once b reaches a's day, or the last day of b's month if that is
  // shorter. 31 January to 29 February 2024 is a full month, while 31 January to 1 March 2023 is 1
  // month and 1 day, counted from 28 February. The cut must match the one in add_months, or the
  // days could turn negative.
  if (b.day < std::min<unsigned>(a.day, days_in_month(b.year, b.month))) --months;
  const CalendarDate anchor = *add_months(a, months);  // lies between a and b
  return {months / 12, months % 12, day_number(b) - day_number(anchor)};
}

// --- Spans of date text --------------------------------------------------------------------

// The earliest and the latest day of something.
struct DayRange {
  CalendarDate earliest;
  CalendarDate latest;
};

// Widens a partial date to all the days it can mean: 1850 becomes 1 January to 31 December 1850,
// and February 1900 becomes 1 to 28 February. The text serves the error message only.
Result<DayRange> point_bounds(const DatePart& point, std::string_view text) {
  if (point.bc) return fail("B.C. dates are not supported by the Date Calculator");
  if (point.calendar == date::Calendar::Hebrew ||
      point.calendar == date::Calendar::FrenchRepublican) {
    return fail("only Gregorian dates are supported by the Date Calculator");
  }
  if (!point.year) return fail("the date needs a year");
  // Checked date entry never gives such points; they must not reach the month tables.
  if ((point.month && (*point.month < 1 || *point.month > 12)) ||
      (point.day && (*point.day < 1 || *point.day > 31))) {
    return fail(fmt::format("\"{}\" is not a recognized date", text));
  }
  const std::int32_t year = *point.year;
  const unsigned first_month = point.month.value_or(1);
  const unsigned last_month = point.month.value_or(12);
  return DayRange{
      {year, static_cast<std::uint8_t>(first_month), point.day.value_or(1)},
      {year, static_cast<std::uint8_t>(last_month),
       point.day.value_or(static_cast<std::uint8_t>(days_in_month(year, last_month)))},
  };
}

// An absent lower or upper bound means the date is open on that side. The estimate is the single
// day used for nominal differences and for ordering two dates.
struct Bounds {
  std::optional<CalendarDate> lower;
  std::optional<CalendarDate> upper;
  std::optional<CalendarDate> estimate;
};

// Visitor for std::visit, with one overload for each kind of date. It holds just a view of the
// text, so the string behind it must outlive the visit.
struct BoundsOfKind {
  std::string_view text;  // the date's display text, for messages

  Result<Bounds> operator()(const date::Exact& kind) const {
    auto b = KVR_TRY(point_bounds(kind.point, text));
    // The first possible day stands as the estimate, so the nominal time between two bare years is
    // a whole number of years.
    return Bounds{b.earliest, b.latest, b.earliest};
  }
  Result<Bounds> operator()(const date::Before& kind) const {
    auto b = KVR_TRY(point_bounds(kind.point, text));
    // Before a partial date means before its first day: before 1850 ends on 31 December 1849, and
    // after 1850 starts on 1 January 1851.
    auto upper = KVR_TRY(add_days(b.earliest, -1));
    return Bounds{std::nullopt, upper, std::nullopt};
  }
  Result<Bounds> operator()(const date::After& kind) const {
    auto b = KVR_TRY(point_bounds(kind.point, text));
    auto lower = KVR_TRY(add_days(b.latest, 1));
    return Bounds{lower, std::nullopt, std::nullopt};
  }
  Result<Bounds> operator()(const date::Between& kind) const {
    auto start = KVR_TRY(point_bounds(kind.start, text));
    auto end = KVR_TRY(point_bounds(kind.end, text));
    return Bounds{start.earliest, end.latest, middle_day(start.earliest, end.latest)};
  }
  Result<Bounds> operator()(const date::FromTo& kind) const {
    Bounds bounds;
    if (kind.start) {
      auto start = KVR_TRY(point_bounds(*kind.start, text));
      bounds.lower = start.earliest;
    }
    if (kind.end) {
      auto end = KVR_TRY(point_bounds(*kind.end, text));
      bounds.upper = end.latest;
    }
    // Unlike a range between two dates, a period is placed by its start, or by its end if no start
    // is given.
    bounds.estimate = bounds.lower ? bounds.lower : bounds.upper;
    return bounds;
  }
  Result<Bounds> operator()(const date::Phrase& kind) const {
    return fail(fmt::format("\"{}\" is not a recognized date", kind.text));
  }
};

// --- Dates from an age ---------------------------------------------------------------------

struct Age {
  // Whole years are already folded in as 12 months each.
  std::int64_t months = 0;
  std::optional<std::uint32_t> days;
  // Tells an age of 30 years 0 months from one of 30 years; both hold 360 months, but the first is
  // precise to a month and the second to a year.
  bool months_given = false;
};

Result<CalendarDate> shift(const CalendarDate& date, const Age& age, int sign) {
  // Months move first and days after; the order changes the result. One month and one day back
  // from 31 March 2024 goes by 29 February to 28 February, while days first would end on 29
  // February.
  auto moved = add_months(date, sign * age.months);
  if (!moved || !age.days) return moved;
  return add_days(*moved, sign * std::int64_t{*age.days});
}

// An age in whole years (or months) lasts until the next birthday (or month-day): the far end
// of the range lies one unit further on, less a day. An age with days is exact.
Result<CalendarDate> other_end(const CalendarDate& date, const Age& age, int sign) {
  if (age.days) return date;
  auto further = add_months(date, sign * (age.months_given ? 1 : 12));
  if (!further) return further;
  return add_days(*further, -sign);
}

// Both bounds move by the age; the one on the side the age points to also takes the far end.
Result<DayRange> age_range(const CalendarDate& lower, const CalendarDate& upper, const Age& age,
                           AgeDirection direction) {
  // Age 30 on 15 June 1900 gives a latest birth of 15 June 1870. The earliest is 12 months further
  // back plus a day, 16 June 1869, since a birth on 15 June 1869 would already make the age 31.
  const int sign = direction == AgeDirection::birth ? -1 : +1;
  auto earliest = KVR_TRY(shift(lower, age, sign));
  if (sign < 0) earliest = KVR_TRY(other_end(earliest, age, sign));
  auto latest = KVR_TRY(shift(upper, age, sign));
  if (sign > 0) latest = KVR_TRY(other_end(latest, age, sign));
  return DayRange{earliest, latest};
}

std::string day_text(const CalendarDate& date) {
  return fmt::format("{} {} {}", date.day, date::DISPLAY_MONTHS[date.month - 1], date.year);
}

std::string range_text(const CalendarDate& earliest, const CalendarDate& latest) {
  if (earliest == latest) return day_text(earliest);
  // A range that covers exactly one calendar year is shown as that year alone.
  if (earliest.year == latest.year && earliest.month == 1 && earliest.day == 1 &&
      latest.month == 12 && latest.day == 31) {
    return fmt::format("{}", earliest.year);
  }
  return fmt::format("BET {} AND {}", day_text(earliest), day_text(latest));
}

// --- Time between two dates ------------------------------------------------------------------

std::string years_text(const Ymd& ymd) {
  return fmt::format("{} {}", ymd.years, ymd.years == 1 ? "year" : "years");
}

// Gives an open-ended date a day to be ordered by; empty only if the span has no bound at all.
std::optional<CalendarDate> reference_day(const DateSpan& span) {
  if (span.estimate) return span.estimate;
  return span.lower ? span.lower : span.upper;
}

std::optional<Ymd> difference_of(const std::optional<CalendarDate>& a,
                                 const std::optional<CalendarDate>& b) {
  if (!a || !b) return std::nullopt;
  return difference(*a, *b);
}

// Fills `text`, `exact` and `approximate` from the three differences.
Result<DateDifference> describe(DateDifference out, bool approximate) {
  const std::optional<Ymd>& min = out.min;
  const std::optional<Ymd>& max = out.max;
  if (min && max && *min == *max && !approximate) {
    out.exact = true;
    out.text = min->text();
    return out;
  }
  out.approximate = approximate;
  if (!min && !max) return fail("both dates are open-ended; no span can be calculated");
  if (!min) {
    out.text = fmt::format("At most {}", years_text(*max));
  } else if (!max) {
    out.text = fmt::format("At least {}", years_text(*min));
  } else if (!out.nominal) {
    out.text = fmt::format("Between {} and {}", years_text(*min), years_text(*max));
  } else if (min->years == max->years && !approximate) {
    out.text = years_text(*min);
  } else {
    out.text = fmt::format("Abt. {}", years_text(*out.nominal));
  }
  return out;
}

std::string_view unit(std::int64_t count, std::string_view one, std::string_view many) {
  return count == 1 ? one : many;
}

}  // namespace

std::string Ymd::text() const {
  return fmt::format("{} {}, {} {}, {} {}", years, unit(years, "year", "years"), months,
                     unit(months, "month", "months"), days, unit(days, "day", "days"));
}

Result<DateSpan> date_span(std::string_view text, bool month_first) {
  auto normalized = KVR_TRY(date::normalize_date_entry_with(text, month_first));
  if (!normalized) return fail("enter a date");

  const date::DateValue value = date::parse_date(*normalized);
  DateSpan span;
  // Must be set before the visit below, which quotes this text in its errors.
  span.text = value.gedcom_text(date::DISPLAY_MONTHS);
  span.approximate = value.modifier != date::DateModifier::None;

  auto bounds = KVR_TRY(std::visit(BoundsOfKind{span.text}, value.kind));
  span.lower = bounds.lower;
  span.upper = bounds.upper;
  span.estimate = bounds.estimate;
  // Catches ranges entered backwards, such as from 1880 to 1850, so callers can rely on lower not
  // being after upper.
  if (span.lower && span.upper && *span.upper < *span.lower) {
    return fail(fmt::format("\"{}\" ends before it starts", span.text));
  }
  return span;
}

Result<DateDifference> date_difference(std::string_view first, std::string_view second,
                                       bool month_first) {
  auto a = date_span(first, month_first);
  if (!a) return fail("First date: " + a.error().message());
  auto b = date_span(second, month_first);
  if (!b) return fail("Second date: " + b.error().message());

  DateDifference out;
  // Copied before the swap, so from and to keep the order in which the dates were entered, even
  // when reversed is set.
  out.from = a->text;
  out.to = b->text;
  const auto ref_a = reference_day(*a);
  const auto ref_b = reference_day(*b);
  if (ref_a && ref_b && *ref_b < *ref_a) {
    std::swap(*a, *b);
    out.reversed = true;
  }
  // The shortest time runs from the last day of the earlier date to the first day of the later
  // one, and the longest from first to last. Where the two dates overlap, difference makes the
  // shortest zero.
  out.min = difference_of(a->upper, b->lower);
  out.max = difference_of(a->lower, b->upper);
  out.nominal = difference_of(a->estimate, b->estimate);
  return describe(std::move(out), a->approximate || b->approximate);
}

Result<DateFromAge> date_from_age(std::string_view text, std::uint32_t years,
                                  std::optional<std::uint32_t> months,
                                  std::optional<std::uint32_t> days, AgeDirection direction,
                                  bool month_first) {
  auto span = KVR_TRY(date_span(text, month_first));
  if (!span.lower || !span.upper) {
    return fail(fmt::format("\"{}\" is open-ended; enter a date with both bounds", span.text));
  }
  if (months && *months > 11) return fail("months must be between 0 and 11");
  // Years are widened before multiplying, so the largest 32-bit input cannot overflow. A result
  // too far away is turned down later by make_date.
  const Age age{std::int64_t{years} * 12 + months.value_or(0), days, months.has_value()};

  const auto range = KVR_TRY(age_range(*span.lower, *span.upper, age, direction));

  DateFromAge out;
  out.range = range_text(range.earliest, range.latest);
  if (range.earliest == range.latest) {
    out.estimate = span.approximate ? "ABT " + out.range : out.range;
    out.exact = !span.approximate;
  } else {
    // With several possible days, only the year of the middle one is kept: 16 June 1869 to 15 June
    // 1870 has its middle in December 1869, giving "ABT 1869".
    out.estimate = fmt::format("ABT {}", middle_day(range.earliest, range.latest).year);
  }
  // Has to follow the estimate, which is built from the bare range and would otherwise get the
  // prefix twice. A BET range already reads as uncertain and stays as it is.
  if (span.approximate && !out.range.starts_with("BET")) out.range = "ABT " + out.range;
  return out;
}

// Writing and reading share one name table, so a new direction needs its name at the position of
// its enum value.
void append_json(std::string& out, AgeDirection direction) {
  json::append_string(out, AGE_DIRECTIONS[static_cast<std::size_t>(direction)]);
}

json::Result<AgeDirection> read_age_direction(const json::Value& value) {
  return json::read_variant<AgeDirection>(value, AGE_DIRECTIONS);
}

namespace {

// The quoted field names are the JSON keys, so renaming one changes the output for its readers,
// while renaming a C++ member does not.
constexpr auto YMD_FIELDS =
    json::record<Ymd>("struct Ymd", json::field("years", &Ymd::years),
                      json::field("months", &Ymd::months), json::field("days", &Ymd::days));

constexpr auto DATE_DIFFERENCE_FIELDS = json::record<DateDifference>(
    "struct DateDifference", json::field("exact", &DateDifference::exact),
    json::field("approximate", &DateDifference::approximate),
    json::field("reversed", &DateDifference::reversed),
    json::field("nominal", &DateDifference::nominal), json::field("min", &DateDifference::min),
    json::field("max", &DateDifference::max), json::field("from", &DateDifference::from),
    json::field("to", &DateDifference::to), json::field("text", &DateDifference::text));

constexpr auto DATE_FROM_AGE_FIELDS = json::record<DateFromAge>(
    "struct DateFromAge", json::field("range", &DateFromAge::range),
    json::field("estimate", &DateFromAge::estimate), json::field("exact", &DateFromAge::exact));

}  // namespace

void append_json(std::string& out, const Ymd& ymd) { YMD_FIELDS.write(out, ymd); }

void append_json(std::string& out, const DateDifference& difference) {
  DATE_DIFFERENCE_FIELDS.write(out, difference);
}

void append_json(std::string& out, const DateFromAge& result) {
  DATE_FROM_AGE_FIELDS.write(out, result);
}

}  // namespace kvr_core::date_calc
