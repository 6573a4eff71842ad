// Date entry: the strict forms a user may type, the messages that say what is wrong, and the
// notes on how an all-numeric date was read and which dates were given a double year.
#include <fmt/format.h>

#include <array>
#include <utility>

#include "date_text.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::date {

namespace u = kvr_core::unicode;
constexpr auto NPOS = std::string_view::npos;

const std::string_view ENTRY_HELP =
    "Enter a date as day month year (4 Dec 2020), month year (Dec 1920), or a year (1870) "
    "\u2014 optionally with ABT, BEF, AFT, BET \u2026 AND, CAL or EST. Numeric input is "
    "converted: 4/12/20 becomes 4 Dec 2020.";

namespace {

constexpr std::string_view NOT_RECOGNIZED = "\"{}\" is not a recognized date. {}";
constexpr std::string_view MISSING_YEAR = "\"{}\" is missing a year. {}";
constexpr std::string_view FROM_TO_NEEDS_YEAR = "a FROM/TO date needs a year. {}";
constexpr std::string_view NOT_CALENDAR_DATE = "\"{}\" is not a valid calendar date. {}";
constexpr std::string_view AMBIGUITY_NOTE =
    "{} was read as {} ({} input). For {}, type the month name or change Date Input Format in "
    "Tools \u2192 Options.";
constexpr std::string_view DOUBLE_DATE_NOTE =
    "Given its double year: dates from 1 January to 24 March before {} are written with both "
    "years (Tools \u2192 Options \u2192 Double Dates Cutoff Year).";

std::unexpected<Message> entry_error(std::string_view format, std::string_view shown) {
  return fail(fmt::format(fmt::runtime(format), shown, ENTRY_HELP));
}

bool is_day_token(std::string_view token) {
  if (token.empty() || token.size() > 2) return false;
  auto day = parse_number<std::uint8_t>(token, Sign::Refused);
  return day && *day >= 1 && *day <= 31;
}

bool is_month_token(std::string_view token) { return month_number(token).has_value(); }

// The three parts of a text holding exactly two of `separator`.
std::optional<std::array<std::string_view, 3>> split_three(std::string_view text, char separator) {
  std::size_t first = text.find(separator);
  std::size_t second = first == NPOS ? NPOS : text.find(separator, first + 1);
  if (second == NPOS || text.find(separator, second + 1) != NPOS) return std::nullopt;
  return std::array{text.substr(0, first), text.substr(first + 1, second - first - 1),
                    text.substr(second + 1)};
}

// The one-token forms without era beyond a plain year: "4/12/20" and "1900-02-03".
bool is_numeric_entry(std::string_view token) {
  if (parse_numeric_point(token)) return true;
  std::string_view iso = token.starts_with('-') ? token.substr(1) : token;
  auto parts = split_three(iso, '-');
  if (!parts || !is_year_token((*parts)[0], false) || !u::is_ascii_digits((*parts)[1]) ||
      !u::is_ascii_digits((*parts)[2]))
    return false;
  auto point = parse_iso_point(iso);
  return point && point->month >= 1 && point->month <= 12 && point->day && *point->day != 0;
}

// The form check: the text must be one of the shapes the help text names.
bool has_entry_form(std::string_view text) {
  const std::string normalized = normalize_keywords(normalize_range_text(text));
  const std::string upper = u::ascii_upper(normalized);
  std::string_view t = upper;
  if (t.starts_with("ABT ") || t.starts_with("CAL ") || t.starts_with("EST ")) t.remove_prefix(4);
  // The reader knows INT only in capitals; a lower-case "int" accepted here would be read as
  // a plain point with the keyword ignored and its date misread ("int 1900-02-03").
  const std::string_view as_typed = std::string_view(normalized).substr(upper.size() - t.size());
  const bool interpreted = as_typed.starts_with("INT ");

  std::string_view point = t;
  if (interpreted) {
    std::string_view rest = t.substr(4);
    point = rest;
    if (std::size_t open = rest.find('('); open != NPOS) {
      if (open + 1 == rest.size() || !rest.ends_with(')')) return false;
      std::string_view inner = rest.substr(open + 1, rest.size() - open - 2);
      if (inner.find_first_of("()") != NPOS) return false;
      // Read without the space before "(", which would split a double year ("1750/51 ").
      point = u::trim(rest.substr(0, open));
    }
  } else if (t.starts_with("BET ")) {
    auto parts = split_at_keyword(t.substr(4), " AND ");
    if (!parts || !is_entry_point(parts->first)) return false;
    point = parts->second;
  } else if (t.starts_with("FROM ")) {
    point = t.substr(5);
    if (auto parts = split_at_keyword(point, " TO ")) {
      if (!is_entry_point(parts->first)) return false;
      point = parts->second;
    }
  } else if (t.starts_with("BEF ") || t.starts_with("AFT ")) {
    point = t.substr(4);
  } else if (t.starts_with("TO ")) {
    point = t.substr(3);
  }
  return is_entry_point(point);
}

// The points of a value, in order: one for Exact, Before and After, both of Between, the
// present ones of FromTo, none of a Phrase.
template <typename Value, typename F>
void for_each_point(Value& value, F&& f) {
  std::visit(
      [&f](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Between>) {
          f(k.start);
          f(k.end);
        } else if constexpr (std::is_same_v<K, FromTo>) {
          if (k.start) f(*k.start);
          if (k.end) f(*k.end);
        } else if constexpr (!std::is_same_v<K, Phrase>) {
          f(k.point);
        }
      },
      value.kind);
}

// Year and day checks on the parsed value; the message names `shown`.
Result<DateValue> check_points(DateValue value, std::string_view shown) {
  if (std::holds_alternative<Phrase>(value.kind)) return entry_error(NOT_RECOGNIZED, shown);
  bool all_have_year = true, any_has_year = false, all_fit = true;
  for_each_point(std::as_const(value), [&](const DatePart& p) {
    all_have_year = all_have_year && p.year.has_value();
    any_has_year = any_has_year || p.year.has_value();
    all_fit = all_fit && day_fits_month(p);
  });
  // A range may leave one end open; every other form needs a year on each point.
  if (std::holds_alternative<FromTo>(value.kind)) {
    if (!any_has_year) return fail(fmt::format(fmt::runtime(FROM_TO_NEEDS_YEAR), ENTRY_HELP));
  } else if (!all_have_year) {
    return entry_error(MISSING_YEAR, shown);
  }
  if (!all_fit) return entry_error(NOT_CALENDAR_DATE, shown);
  return value;
}

// The entry check lets a double year end in one digit ("1750/1", the next year's last digit).
// The writer pads the number as written to two digits, which would turn that into 1750/01;
// written as the next year's last two digits it stays the same date.
void complete_short_double_years(DateValue& value) {
  for_each_point(value, [](DatePart& p) {
    if (p.year && p.dual_year && *p.dual_year < 10 && *p.year >= 0)
      p.dual_year = static_cast<std::int32_t>((std::int64_t{*p.year} + 1) % 100);
  });
}

// Reads `entry`, naming `shown` in any message. The two differ when month-first input was
// turned around: the user is told about the text as typed, not the swapped one.
Result<std::optional<DateValue>> read_entry(std::string_view entry, std::string_view shown) {
  std::string_view t = u::trim(entry);
  if (t.empty()) return std::nullopt;
  if (!has_entry_form(t)) return entry_error(NOT_RECOGNIZED, shown);
  DateValue value = parse_date(t);
  complete_short_double_years(value);
  return check_points(std::move(value), shown);
}

std::string month_first_entry(std::string_view text) {
  return swap_day_month(normalize_range_text(text));
}

}  // namespace

Result<std::optional<DateValue>> parse_date_entry(std::string_view text) {
  return read_entry(text, u::trim(text));
}

Result<std::optional<std::string>> normalize_date_entry(std::string_view text) {
  return normalize_date_entry_with(text, false);
}

Result<std::optional<std::string>> normalize_date_entry_with(std::string_view text,
                                                             bool month_first) {
  std::string entry = month_first ? month_first_entry(text) : std::string(text);
  auto value = KVR_TRY(read_entry(entry, u::trim(text)));
  if (!value) return std::nullopt;
  return value->gedcom_text(DISPLAY_MONTHS);
}

Result<std::optional<DateEntryCheck>> check_date_entry(std::string_view text,
                                                       const DateEntryOptions& options) {
  std::string entry = options.month_first ? month_first_entry(text) : std::string(text);
  auto read = KVR_TRY(read_entry(entry, u::trim(text)));
  if (!read) return std::nullopt;
  DateValue value = std::move(*read);

  DateEntryCheck check;
  if (auto note = numeric_ambiguity(text, options.month_first)) check.notes.push_back(*note);
  if (options.double_cutoff && *options.double_cutoff > 0 &&
      apply_double_dates(value, *options.double_cutoff))
    check.notes.push_back(fmt::format(fmt::runtime(DOUBLE_DATE_NOTE), *options.double_cutoff));
  check.normalized = value.gedcom_text(DISPLAY_MONTHS);
  return check;
}

std::optional<std::string> numeric_ambiguity(std::string_view text, bool month_first) {
  const std::string t = normalize_range_text(text);
  std::string notes;
  for (std::string_view token : u::split_white_space(t)) {
    std::optional<std::array<std::string_view, 3>> parts;
    for (char separator : {'/', '-', '.'})
      if ((parts = split_three(token, separator))) break;
    if (!parts) continue;
    auto [a_text, b_text, year] = *parts;
    auto all_digits = [](std::string_view s) { return s.empty() || u::is_ascii_digits(s); };
    if (!all_digits(a_text) || !all_digits(b_text) || !all_digits(year) || year.size() < 2)
      continue;
    auto a = parse_number<std::uint8_t>(a_text, Sign::Refused),
         b = parse_number<std::uint8_t>(b_text, Sign::Refused);
    if (!a || !b || *a == *b || *a < 1 || *a > 12 || *b < 1 || *b > 12) continue;

    auto swapped = parse_numeric_point(fmt::format("{}/{}/{}", *b, *a, year));
    auto plain = parse_numeric_point(fmt::format("{}/{}/{}", *a, *b, year));
    if (!swapped || !plain) continue;
    const DatePart& reading = month_first ? *swapped : *plain;
    const DatePart& other = month_first ? *plain : *swapped;
    if (!notes.empty()) notes.push_back(' ');
    notes += fmt::format(
        fmt::runtime(AMBIGUITY_NOTE), token, date_part_text(reading, DISPLAY_MONTHS),
        month_first ? "Month-Day-Year" : "Day-Month-Year", date_part_text(other, DISPLAY_MONTHS));
  }
  if (notes.empty()) return std::nullopt;
  return notes;
}

bool apply_double_dates(DateValue& value, std::int32_t cutoff) {
  bool changed = false;
  for_each_point(value, [&](DatePart& p) {
    bool early_in_year =
        (p.month && (*p.month == 1 || *p.month == 2)) || (p.month == 3 && p.day && *p.day <= 24);
    bool qualifies = early_in_year && p.year && !p.bc && !p.dual_year && *p.year <= 9998 &&
                     *p.year < cutoff &&
                     (p.calendar == Calendar::Gregorian || p.calendar == Calendar::Julian);
    if (!qualifies) return;
    p.dual_year = (*p.year + 1) % 100;
    changed = true;
  });
  return changed;
}

bool is_entry_point(std::string_view text) {
  auto [rest, era] = strip_era(text);
  const bool with_era = era != Era::None;
  const std::string separated = separate_tokens(rest);
  std::vector<std::string_view> tokens = u::split_white_space(separated);
  switch (tokens.size()) {
    case 3:
      return is_year_token(tokens[2], with_era) &&
             ((is_day_token(tokens[0]) && is_month_token(tokens[1])) ||
              (is_month_token(tokens[0]) && is_day_token(tokens[1])));
    case 2:
      return is_month_token(tokens[0]) && is_year_token(tokens[1], with_era);
    case 1:
      if (with_era) return is_year_token(tokens[0], true);
      return is_year_token(tokens[0], false) || is_numeric_entry(tokens[0]);
    default:
      return false;
  }
}

bool is_year_token(std::string_view text, bool with_era) {
  std::size_t slash = text.find('/');
  if (!with_era && slash != NPOS && slash <= 4) {
    std::string_view after = text.substr(slash + 1);
    if (!after.empty() && after.size() <= 4 && u::is_ascii_digits(after)) {
      auto year = parse_year_part(text.substr(0, slash));
      if (!year || std::int64_t{*year} + 1 > 9999) return false;
      std::int64_t modulus = 1;
      for (std::size_t i = 0; i < after.size(); ++i) modulus *= 10;
      return (std::int64_t{*year} + 1) % modulus ==
             *parse_number<std::int32_t>(after, Sign::Refused);
    }
  }
  if (text.size() >= 5 || !u::is_ascii_digits(text)) return false;
  // Neither era has a year 0: "0000 B.C." would be stored as "0 B.C.", which entry refuses.
  if (with_era) return *parse_number<std::int32_t>(text, Sign::Refused) > 0;
  return text.size() == 3 || text.size() == 4;
}

bool day_fits_month(const DatePart& point) {
  if (!point.day || !point.month) return true;
  if (!point.year) return *point.day <= 31;
  return *point.day <= detail::days_in_month(*point.year, *point.month);
}

std::string swap_day_month(std::string_view text) {
  std::string out;
  for (std::string_view token : u::split_white_space(text)) {
    if (!out.empty()) out.push_back(' ');
    std::string swapped(token);
    for (char sep : {'/', '-', '.'}) {
      auto parts = split_three(token, sep);
      if (!parts) continue;
      auto [a, b, c] = *parts;
      if (!u::is_ascii_digits(a) || !u::is_ascii_digits(b) || !u::is_ascii_digits(c) ||
          a.size() > 2 || b.size() > 2)
        continue;
      swapped = fmt::format("{}{}{}{}{}", b, sep, a, sep, c);
      break;
    }
    out += swapped;
  }
  return out;
}

}  // namespace kvr_core::date
