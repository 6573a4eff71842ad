// Genealogy dates: the parsed value, reading date text (GEDCOM and typed forms), writing it
// back with either month-name table, the two sort keys kept per fact, and strict date entry
// with double dating. Every function is pure; parsing never fails (unreadable text becomes a
// phrase).
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kvr_core/message.hpp"

namespace kvr_core::date {

enum class Calendar : std::uint8_t { Gregorian, Julian, Hebrew, FrenchRepublican, Unknown };

// One date point. A year before the common era is kept positive with `bc` set; `dual_year`
// is the number after the slash of a double-dated year as written (51 for "1750/51").
struct DatePart {
  std::optional<std::int32_t> year;
  std::optional<std::uint8_t> month;
  std::optional<std::uint8_t> day;
  bool bc = false;
  std::optional<std::int32_t> dual_year;
  Calendar calendar = Calendar::Gregorian;

  bool is_empty() const { return !year && !month && !day; }
  bool operator==(const DatePart&) const = default;
};

enum class DateModifier : std::uint8_t { None, About, Calculated, Estimated, Interpreted };

// The forms of a date value, in declared order.
struct Exact {
  DatePart point;
  bool operator==(const Exact&) const = default;
};
struct Before {
  DatePart point;
  bool operator==(const Before&) const = default;
};
struct After {
  DatePart point;
  bool operator==(const After&) const = default;
};
struct Between {
  DatePart start;
  DatePart end;
  bool operator==(const Between&) const = default;
};
struct FromTo {
  std::optional<DatePart> start;
  std::optional<DatePart> end;
  bool operator==(const FromTo&) const = default;
};
struct Phrase {
  std::string text;
  bool operator==(const Phrase&) const = default;
};
using DateKind = std::variant<Exact, Before, After, Between, FromTo, Phrase>;

using MonthNames = std::array<std::string_view, 12>;
inline constexpr MonthNames DISPLAY_MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr MonthNames GEDCOM_MONTHS = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// The month codes of the Hebrew and French republican calendars, written in every text.
inline constexpr std::array<std::string_view, 13> HEBREW_MONTHS = {
    "TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN", "IYR", "SVN", "TMZ", "AAV", "ELL"};
inline constexpr std::array<std::string_view, 13> FRENCH_MONTHS = {
    "VEND", "BRUM", "FRIM", "NIVO", "PLUV", "VENT", "GERM",
    "FLOR", "PRAI", "MESS", "THER", "FRUC", "COMP"};

// The two sort keys of a value, for `date_sort1` and `date_sort2`.
using SortKeys = std::pair<std::optional<std::string>, std::optional<std::string>>;

// Orders two sort keys by the dates they stand for, where the stored keys' byte order does
// not: every date before the common era is earlier than every date of it, and there a larger
// year is earlier (months and days still run forward within the year). Texts not of the key
// form compare as bytes.
std::strong_ordering compare_sort_keys(std::string_view a, std::string_view b);

struct DateValue {
  DateModifier modifier = DateModifier::None;
  DateKind kind = Phrase{};
  std::optional<std::string> phrase;  // the explanation of an interpreted date

  // The value's text: DISPLAY_MONTHS for text shown to the user, GEDCOM_MONTHS for files.
  // It reads back as the same value: an interpreted date keeps its phrase ("INT 1900 (from
  // the census)"), a phrase stands in parentheses, and every calendar but the Gregorian one
  // is named by its escape in front of the point ("BEF @#DJULIAN@ 1700").
  std::string gedcom_text(const MonthNames& months) const;
  // The value in GEDCOM 7.0's date grammar ("ABT JULIAN 1 JAN 1700", "44 BCE"), or nothing
  // when 7.0 has no date for it: a phrase, an interpreted date, a dual year, a point without a
  // year, an unknown calendar or a qualified range. Such a value belongs in a 7.0 PHRASE.
  std::optional<std::string> gedcom7_text() const;
  SortKeys sort_keys() const;

  bool operator==(const DateValue&) const = default;
};

// --- Reading ---------------------------------------------------------------------------

// Never fails: text in which no point can be read, after a keyword or not ("BEF the war"),
// and a range with an end that cannot be read ("BET x AND 1900"), become a phrase holding the
// trimmed text. A point may begin with its own calendar escape. A phrase, in parentheses or
// after INT, keeps its words as typed.
DateValue parse_date(std::string_view text);
// The same value, and whether every word of the text went into it: none passed over ("Spring
// 1850", "21 NOV 1952 IF") and none put in the place of an earlier one ("1076 or 1088",
// "7 Feb 1425-1426"). Only such a value may be written in place of its text.
struct DateReading {
  DateValue value;
  bool every_word = false;  // false for a phrase
};
DateReading read_date(std::string_view text);
// --- Date entry ------------------------------------------------------------------------

struct DateEntryOptions {
  std::optional<std::int32_t> double_cutoff;  // double dating only when present and above 0
  bool month_first = false;                   // all-numeric input is month/day/year
};

struct DateEntryCheck {
  std::string normalized;
  std::vector<std::string> notes;
  bool operator==(const DateEntryCheck&) const = default;
};

// The help text appended to every entry message.
extern const std::string_view ENTRY_HELP;

// Nothing for an empty or blank text, the value for an acceptable entry, else the message.
Result<std::optional<DateValue>> parse_date_entry(std::string_view text);
Result<std::optional<std::string>> normalize_date_entry(std::string_view text);
Result<std::optional<std::string>> normalize_date_entry_with(std::string_view text,
                                                             bool month_first);
Result<std::optional<DateEntryCheck>> check_date_entry(std::string_view text,
                                                       const DateEntryOptions& options);

// --- JSON form (sent to the user interface) ----------------------------------------------

// Every key is written, null where a point has no value; `display` (the value's text) comes
// last. The form is an object with one key, its name ("Exact", "FromTo", ...).
void append_json(std::string& out, const DatePart& point);
void append_json(std::string& out, const DateValue& value);

}  // namespace kvr_core::date
