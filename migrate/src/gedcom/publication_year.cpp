/*
 * Turns a free-form publication date into one year, or none when the text does not follow a known
 * pattern. The text is upper-cased, freed of an interpreted date's phrase and split into words;
 * the first word then decides whether they are read as a range or as a single date. A range gives
 * its later year, a "before" date the year it names, and an "after" date none. The words are views
 * into the upper-cased string that `publication_year` holds, so they must not outlive that call.
 */
#include "kvr_migrate/gedcom/publication_year.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_migrate::gedcom {
namespace {

using Words = std::vector<std::string_view>;

// Date texts separate their words by ASCII white space only (no vertical tab, nothing wider).
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

Words split_spaces(std::string_view text) {
  Words words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing white space ends the inner loops with an empty word, which is dropped here.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The length is checked before the conversion, so with the callers' limit of four digits the
// number cannot overflow. Leading zeros pass: "050" gives 50, which is why callers that need a
// real year also test for at least 100.
std::optional<std::int32_t> digits_value(std::string_view text, std::size_t min_length,
                                         std::size_t max_length) {
  if (text.size() < min_length || text.size() > max_length) return std::nullopt;
  if (!kvr_core::unicode::is_ascii_digits(text)) return std::nullopt;
  return kvr_core::parse_number<std::int32_t>(text, kvr_core::Sign::Refused);
}

// Three or four digits, at least 100, optionally followed by "/" and the dual year's last
// digits ("1700/01"), which make it the later year of the pair.
std::optional<std::int32_t> year_word(std::string_view word) {
  const std::size_t slash = word.find('/');
  const auto year = digits_value(word.substr(0, slash), 3, 4);
  if (!year || *year < 100) return std::nullopt;
  if (slash == std::string_view::npos) return year;
  const std::string_view dual = word.substr(slash + 1);
  const auto digits = digits_value(dual, 1, 4);
  if (!digits) return std::nullopt;
  // The dual digits replace as many last digits of the year. "1700/01" has power 100 and gives
  // 1701; "1799/00" first gives 1700, which is not later, so 100 is added to make 1800. Anything
  // but the very next year is refused, such as "1700/02", and so is "9999/0", which would reach
  // 10000.
  std::int32_t power = 1;
  for (std::size_t i = 0; i < dual.size(); ++i) power *= 10;
  std::int32_t candidate = *year - *year % power + *digits;
  if (candidate <= *year) candidate += power;
  if (candidate != *year + 1 || candidate > 9999) return std::nullopt;
  return candidate;
}

// "D/M/YYYY", or "M/D/YYYY" when the first reading is no date.
std::optional<std::int32_t> numeric_date_year(std::string_view word, bool julian) {
  // Relies on the word holding exactly two slashes, which `date_point_year` has counted before
  // calling.
  const std::size_t first = word.find('/');
  const std::size_t second = word.find('/', first + 1);
  const auto a = digits_value(word.substr(0, first), 1, 2);
  const auto b = digits_value(word.substr(first + 1, second - first - 1), 1, 2);
  const auto year = digits_value(word.substr(second + 1), 4, 4);
  if (!a || !b || !year || *year < 100) return std::nullopt;
  // "3/14/1990" has no month 14, so it passes as the 14th of March. Both readings share the year,
  // so an ambiguous "3/4/1990" needs no decision.
  if (valid_day(julian, *a, *b, *year) || valid_day(julian, *b, *a, *year)) return year;
  return std::nullopt;
}

bool is_one_of(std::string_view word, std::span<const std::string_view> list) {
  return std::ranges::find(list, word) != list.end();
}

constexpr std::array<std::string_view, 8> APPROXIMATIONS = {"ABT", "ABT.",  "ABOUT", "CAL",
                                                             "C.",  "CIRCA", "EST",   "INT"};
// After an approximation, these leave the date open or are not a date.
constexpr std::array<std::string_view, 9> OPEN_AFTER_APPROXIMATION = {
    "AFT", "BEF", "ABT", "CAL", "EST", "INT", "TO", "BEF.", "FROM"};
constexpr std::array<std::string_view, 3> BEFORE = {"BEF", "BEF.", "TO"};

// Needs at least one word; `words_year` returns early on an empty list.
std::span<const std::string_view> after_first(const Words& words) {
  return std::span(words).subspan(1);
}

std::optional<std::int32_t> words_year(const Words& words) {
  if (words.empty()) return std::nullopt;
  const std::string_view first = words.front();
  if (is_one_of(first, APPROXIMATIONS)) {
    if (words.size() == 1) return std::nullopt;
    const std::string_view next = words[1];
    const auto rest = after_first(words);
    // "ABT BET 1900 AND 1910" is read as the plain range: `rest` still starts with "BET", which is
    // skipped too. After "INT" a range gives no year.
    if (next == "BET") return first == "INT" ? std::nullopt : range_year(rest.subspan(1), "AND");
    if (is_one_of(next, OPEN_AFTER_APPROXIMATION)) return std::nullopt;
    return date_point_year(rest);
  }
  // "BEF 1900" gives 1900 itself. A lone "BEF" leaves no words, for which `date_point_year`
  // returns none.
  if (is_one_of(first, BEFORE)) return date_point_year(after_first(words));
  if (first == "FROM") return range_year(after_first(words), "TO");
  if (first == "BET") return range_year(after_first(words), "AND");
  if (first == "AFT") return std::nullopt;
  return date_point_year(words);
}

// The text before the phrase of an interpreted date ("INT 1900 (as written)"), the whole text
// otherwise; none when the parentheses are not one closing phrase.
std::optional<std::string_view> date_part(std::string_view text) {
  const Words words = split_spaces(text);
  const std::size_t open = text.find('(');
  if (!words.empty() && words.front() == "INT" && open != std::string_view::npos) {
    std::string_view phrase = text.substr(open + 1);
    while (!phrase.empty() && is_space(phrase.back())) phrase.remove_suffix(1);
    if (phrase.empty() || phrase.back() != ')') return std::nullopt;
    phrase.remove_suffix(1);
    if (phrase.find_first_of("()") != std::string_view::npos) return std::nullopt;
    text = text.substr(0, open);
  }
  // Refuses parentheses in a text that does not start with "INT", and a stray one left before the
  // phrase, as in "INT 1900) (x)".
  if (text.find_first_of("()") != std::string_view::npos) return std::nullopt;
  return text;
}

// "1900-1910" and "1900 – 1910" as "BET 1900 AND 1910"; only the first dash counts.
std::optional<std::pair<std::string_view, std::string_view>> dashed_range(std::string_view text) {
  const std::size_t hyphen = text.find('-');
  const std::size_t en_dash = text.find("\u2013");
  // A dash that is not found is `npos`, the largest value, so the minimum is the first dash
  // present, or `npos` when there is neither.
  const std::size_t at = std::min(hyphen, en_dash);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t width = at == hyphen ? 1 : std::string_view("\u2013").size();
  const std::string_view from = trim_spaces(text.substr(0, at));
  const std::string_view to = trim_spaces(text.substr(at + width));
  // Both sides must be bare digits, so "1900-01-02" is no range: its second side would be "01-02".
  if (!digits_value(from, 3, 4) || !digits_value(to, 3, 4)) return std::nullopt;
  return std::pair(from, to);
}

}  // namespace

std::optional<std::int32_t> publication_year(std::string_view date_text) {
  const std::string upper = kvr_core::unicode::ascii_upper(date_text);
  const auto part = date_part(upper);
  if (!part) return std::nullopt;
  if (const auto range = dashed_range(*part))
    return words_year(Words{"BET", range->first, "AND", range->second});
  return words_year(split_spaces(*part));
}

// Both ends must be readable or there is no year. The maximum is taken, so ends given in reverse
// order still yield the later year. Each end may carry its own "ABT", as in "FROM ABT 1900 TO ABT
// 1910".
std::optional<std::int32_t> range_year(std::span<const std::string_view> words,
                                       std::string_view separator) {
  const auto at = std::ranges::find(words, separator);
  if (at == words.end()) return std::nullopt;
  auto point = [](std::span<const std::string_view> part) {
    if (!part.empty() && part.front() == "ABT") part = part.subspan(1);
    return date_point_year(part);
  };
  const auto from = point(std::span(words.begin(), at));
  const auto to = point(std::span(at + 1, words.end()));
  if (!from || !to) return std::nullopt;
  return std::max(*from, *to);
}

std::optional<std::int32_t> date_point_year(std::span<const std::string_view> words) {
  bool julian = false;
  // The calendar escape must be a word of its own. It only changes which days exist; the year is
  // returned as written, without conversion between calendars. Other calendars give none.
  if (!words.empty() && words.front().starts_with("@#")) {
    if (words.front() == "@#DJULIAN@") {
      julian = true;
    } else if (words.front() != "@#DGREGORIAN@") {
      return std::nullopt;
    }
    words = words.subspan(1);
  }
  switch (words.size()) {
    case 1: {
      const auto slashes = std::ranges::count(words[0], '/');
      if (slashes == 2) return numeric_date_year(words[0], julian);
      if (slashes > 2) return std::nullopt;
      return year_word(words[0]);
    }
    case 2:
      if (!month_number(words[0])) return std::nullopt;
      return year_word(words[1]);
    case 3: {
      const auto day = digits_value(words[0], 1, 2);
      const auto month = month_number(words[1]);
      const auto year = year_word(words[2]);
      // The null checks come first because `valid_day` needs all the values. For a dual year the
      // later year decides the leap day: "29 FEB 1699/00" is tested against 1700, which passes
      // only as a Julian date.
      if (!day || !month || !year || !valid_day(julian, *day, *month, *year)) return std::nullopt;
      return year;
    }
    default:
      return std::nullopt;
  }
}

// Matches whole upper-case words only, so "SEPT" or "JAN." is no month.
std::optional<int> month_number(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> MONTHS = {{
      {"JAN", "JANUARY"},
      {"FEB", "FEBRUARY"},
      {"MAR", "MARCH"},
      {"APR", "APRIL"},
      {"MAY", "MAY"},
      {"JUN", "JUNE"},
      {"JUL", "JULY"},
      {"AUG", "AUGUST"},
      {"SEP", "SEPTEMBER"},
      {"OCT", "OCTOBER"},
      {"NOV", "NOVEMBER"},
      {"DEC", "DECEMBER"},
  }};
  for (std::size_t i = 0; i < MONTHS.size(); ++i) {
    if (word == MONTHS[i].first || word == MONTHS[i].second) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool valid_day(bool julian, int day, int month, std::int32_t year) {
  static constexpr std::array<int, 12> LENGTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must precede the table lookup below, which indexes by month - 1.
  if (month < 1 || month > 12 || day < 1) return false;
  // The Julian calendar has no century exception: 29 February 1900 is valid there but not in the
  // Gregorian calendar.
  const bool leap = julian ? year % 4 == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int length = month == 2 && leap ? 29 : LENGTHS[month - 1];
  return day <= length;
}

}  // namespace kvr_migrate::gedcom
