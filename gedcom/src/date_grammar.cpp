/*
 * Tests a text against the date grammar of one GEDCOM version without working out the date itself.
 * `is_date` takes off a phrase or a leading keyword, `two_points` parts a range or period,
 * `is_dated_point` reads the calendar, and `is_point` checks the day, month and year words. The
 * words are views into the caller's text, so that text must live through the call. The flag
 * `gedcom7` goes down the whole chain, since the versions differ in calendar names, epoch and year
 * length.
 */
#include "date_grammar.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "kvr_core/date.hpp"

namespace kvr_gedcom::detail {

namespace {

using kvr_core::date::FRENCH_MONTHS;
using kvr_core::date::GEDCOM_MONTHS;
using kvr_core::date::HEBREW_MONTHS;

enum class Cal { Gregorian, Julian, Hebrew, French, Other };

// Gives the words between single blanks. An empty list stands for a text that is empty or has a
// leading, doubled or trailing blank, and `is_date` refuses it.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') return {};  // two blanks in a row
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
    // Without this test the loop would simply end after the blank, and "1900 " would pass as
    // "1900".
    if (end + 1 == text.size()) return {};  // a trailing blank
  }
  return words;
}

bool digits(std::string_view w, std::size_t least, std::size_t most) {
  if (w.size() < least || w.size() > most) return false;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view w) {
  for (std::string_view each : list) {
    if (each == w) return true;
  }
  return false;
}

bool is_month(Cal cal, std::string_view w) {
  switch (cal) {
    case Cal::Gregorian:
    case Cal::Julian:
      return one_of(GEDCOM_MONTHS, w);
    case Cal::Hebrew:
      return one_of(HEBREW_MONTHS, w);
    case Cal::French:
      return one_of(FRENCH_MONTHS, w);
    case Cal::Other:
      return false;
  }
  return false;
}

// [day] [month] year [epoch], the words of one point after its calendar. A dual year
// ("1750/51") is 5.5.1's, of the Gregorian calendar only; 7.0 writes "BCE" and 5.5.1 "B.C.".
bool is_point(Cal cal, std::span<const std::string_view> w, bool gedcom7) {
  if (w.empty()) return false;
  std::size_t end = w.size();
  if (w[end - 1] == (gedcom7 ? "BCE" : "B.C.")) --end;
  if (end == 0) return false;
  const std::string_view year = w[end - 1];
  bool year_ok = digits(year, 1, gedcom7 ? 9 : 4);
  if (!year_ok && !gedcom7 && cal == Cal::Gregorian) {
    const std::size_t slash = year.find('/');
    year_ok = slash != std::string_view::npos && digits(year.substr(0, slash), 1, 4) &&
              digits(year.substr(slash + 1), 2, 2);
  }
  if (!year_ok) return false;
  // The words are read from the back: for "1 JAN 1900" `end` is 3, w[1] is the month and w[0] the
  // day. A day therefore needs a month, and a fourth word fails.
  if (end == 1) return true;
  if (!is_month(cal, w[end - 2])) return false;
  if (end == 2) return true;
  return end == 3 && digits(w[0], 1, 2);
}

// The calendars by 7.0's word and 5.5.1's escape, which for the French calendar is two words.
struct CalendarName {
  std::string_view word7;
  std::string_view escape;
  Cal cal;
};
constexpr std::array<CalendarName, 4> CALENDARS = {{
    {"GREGORIAN", "@#DGREGORIAN@", Cal::Gregorian},
    {"JULIAN", "@#DJULIAN@", Cal::Julian},
    {"HEBREW", "@#DHEBREW@", Cal::Hebrew},
    {"FRENCH_R", "@#DFRENCH R@", Cal::French},
}};

// A point with its own calendar in front: 5.5.1's escape, 7.0's word.
bool is_dated_point(std::span<const std::string_view> w, bool gedcom7) {
  for (const CalendarName& name : CALENDARS) {
    const bool two_words = !gedcom7 && name.cal == Cal::French;
    if (w.size() < (two_words ? 2u : 1u)) continue;
    // The view runs from the start of the first word to the end of the second, the blank between
    // them included. This holds only because `words_of` cuts both from one text at a single blank.
    const std::string_view first =
        two_words ? std::string_view(w[0].data(), w[1].data() + w[1].size() - w[0].data()) : w[0];
    if (first == (gedcom7 ? name.word7 : name.escape)) {
      return is_point(name.cal, w.subspan(two_words ? 2 : 1), gedcom7);
    }
  }
  // No calendar was named, so the words are Gregorian; a calendar word missing from the table
  // fails here, being no month, day or year.
  return is_point(Cal::Gregorian, w, gedcom7);
}

// Splits at the first `keyword`; both sides must be points.
bool two_points(std::span<const std::string_view> w, std::string_view keyword, bool gedcom7) {
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    if (w[i] == keyword) {
      return is_dated_point(w.first(i), gedcom7) && is_dated_point(w.subspan(i + 1), gedcom7);
    }
  }
  return false;
}

bool is_date(std::string_view text, bool gedcom7) {
  // 5.5.1's phrase, alone or after an interpreted date.
  if (!gedcom7 && text.size() >= 2 && text.back() == ')') {
    if (text.front() == '(') return true;
    const std::size_t open = text.find(" (");
    // In "INT 1900 (about)" `open` is 8, so the four characters from position 4, "1900", are
    // tested as a date of their own.
    return text.starts_with("INT ") && open != std::string_view::npos &&
           is_date(text.substr(4, open - 4), false);
  }
  const std::vector<std::string_view> all = words_of(text);
  const std::span<const std::string_view> w(all);
  if (w.empty()) return false;
  const std::string_view first = w[0];
  const auto rest = w.subspan(1);
  if (first == "BEF" || first == "AFT" || first == "ABT" || first == "CAL" || first == "EST" ||
      first == "TO") {
    return is_dated_point(rest, gedcom7);
  }
  if (first == "BET") return two_points(rest, "AND", gedcom7);
  // A period may lack its end: "FROM 1900" has no TO, so the second test takes it.
  if (first == "FROM") return two_points(rest, "TO", gedcom7) || is_dated_point(rest, gedcom7);
  return is_dated_point(w, gedcom7);
}

}  // namespace

bool is_gedcom551_date(std::string_view text) { return is_date(text, false); }
bool is_gedcom7_date(std::string_view text) { return is_date(text, true); }

}  // namespace kvr_gedcom::detail
