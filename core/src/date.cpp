#include "kvr_core/date.hpp"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

#include "date_text.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::date {

namespace u = kvr_core::unicode;
constexpr auto NPOS = std::string_view::npos;

// --- Shared scanners -----------------------------------------------------------------------

namespace detail {

std::string_view next_word(std::string_view text, std::size_t& pos) {
  std::size_t start = NPOS;
  while (pos < text.size()) {
    std::size_t at = pos;
    const auto byte = static_cast<unsigned char>(text[pos]);
    bool white;
    if (byte < 0x80) {  // most date text is ASCII: skip the decoder
      white = byte == ' ' || (byte >= '\t' && byte <= '\r');
      ++pos;
    } else {
      white = u::is_white_space(u::next_char(text, pos));
    }
    if (!white && start == NPOS) start = at;
    if (white && start != NPOS) return text.substr(start, at - start);
  }
  return start == NPOS ? std::string_view{} : text.substr(start);
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

std::size_t find_ignore_ascii_case(std::string_view text, std::string_view needle) {
  if (needle.empty()) return 0;
  if (needle.size() > text.size()) return NPOS;
  const std::size_t last = text.size() - needle.size();
  const char first = lower_ascii(needle[0]);
  for (std::size_t i = 0; i <= last; ++i) {
    if (lower_ascii(text[i]) != first) continue;
    std::size_t j = 1;
    while (j < needle.size() && lower_ascii(text[i + j]) == lower_ascii(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return NPOS;
}

}  // namespace detail

using detail::next_word;

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

std::string_view strip_trailing(std::string_view w, std::string_view chars) {
  while (!w.empty() && chars.find(w.back()) != NPOS) w.remove_suffix(1);
  return w;
}

bool is_digits_3_or_4(std::string_view s) {
  return (s.size() == 3 || s.size() == 4) && u::is_ascii_digits(s);
}

bool is_between_word(std::string_view word) {
  word = strip_trailing(word, ":.");
  for (std::string_view k : {"bet", "btw", "between", "estbetween"})
    if (u::equals_ignore_ascii_case(word, k)) return true;
  return false;
}

std::string bet_and(bool between_word, std::string_view left, std::string_view right) {
  return fmt::format("{}{} AND {}", between_word ? "" : "BET ", left, right);
}

struct KeywordWord {
  std::string_view word;
  std::string_view keyword;
};

constexpr KeywordWord KEYWORD_WORDS[] = {
    {"by", "BEF"},
    {"b.", "BEF"},
    {"bef", "BEF"},
    {"bef.", "BEF"},
    {"ante", "BEF"},
    {"before", "BEF"},
    {"before:", "BEF"},
    {"aft", "AFT"},
    {"aft.", "AFT"},
    {"post", "AFT"},
    {"after", "AFT"},
    {"after:", "AFT"},
    {"bet", "BET"},
    {"bet.", "BET"},
    {"btw", "BET"},
    {"btw.", "BET"},
    {"between", "BET"},
    {"between:", "BET"},
    {"estbetween", "BET"},
    {"cal", "CAL"},
    {"calculated", "CAL"},
    {"c", "ABT"},
    {"ca", "ABT"},
    {"cca", "ABT"},
    {"cir", "ABT"},
    {"abt", "ABT"},
    {"about", "ABT"},
    {"circa", "ABT"},
    {"approx", "ABT"},
    {"approx.", "ABT"},
    {"approximately", "ABT"},
    {"est", "EST"},
    {"estimated", "EST"},
    {"to", "TO"},
    {"and", "AND"},
    {"from", "FROM"},
    {"range", "FROM"},
};
constexpr std::size_t LONGEST_KEYWORD_WORD = 13;  // "approximately"

// The keyword a word form stands for. Keyword words are plain ASCII, and the only characters
// whose full lower-case mapping yields an ASCII letter are the Kelvin sign (k) and dotted
// capital I (i plus a combining dot), so ASCII lower-casing finds the same matches as full
// Unicode lower-casing. "b." only ever matches the whole word, because the trimmed form has
// lost its full stop; "to", "and", "from" and "range" have no punctuation, so matching them in
// either form is the same as matching the trimmed form only.
std::optional<std::string_view> keyword_of_form(std::string_view form) {
  if (form.empty() || form.size() > LONGEST_KEYWORD_WORD) return std::nullopt;
  const char first = detail::lower_ascii(form[0]);
  if (first < 'a' || first > 'z') return std::nullopt;  // numbers are most words
  char buf[LONGEST_KEYWORD_WORD];
  for (std::size_t i = 0; i < form.size(); ++i) buf[i] = detail::lower_ascii(form[i]);
  std::string_view lower(buf, form.size());
  for (const auto& k : KEYWORD_WORDS)
    if (k.word[0] == first && k.word == lower) return k.keyword;
  return std::nullopt;
}

std::optional<std::string_view> keyword_of(std::string_view word) {
  if (auto k = keyword_of_form(word)) return k;
  return keyword_of_form(strip_trailing(word, ",:."));
}

Calendar calendar_named(std::string_view name) {
  std::string upper = u::to_upper(u::trim(name));
  if (upper == "GREGORIAN") return Calendar::Gregorian;
  if (upper == "JULIAN") return Calendar::Julian;
  if (upper == "HEBREW") return Calendar::Hebrew;
  if (upper == "FRENCH R" || upper == "FRENCH") return Calendar::FrenchRepublican;
  return Calendar::Unknown;
}

// GEDCOM 7.0 names a calendar by a word in capitals before the point ("JULIAN 1 JAN 1700").
constexpr std::pair<std::string_view, Calendar> CALENDAR_WORDS[] = {
    {"GREGORIAN ", Calendar::Gregorian},
    {"JULIAN ", Calendar::Julian},
    {"HEBREW ", Calendar::Hebrew},
    {"FRENCH_R ", Calendar::FrenchRepublican},
};

// A leading calendar escape ("@#DJULIAN@ ...") or 7.0 calendar word sets `calendar` and is
// removed from `t`.
void read_escape(std::string_view& t, Calendar& calendar) {
  for (const auto& [word, named] : CALENDAR_WORDS) {
    if (t.size() > word.size() && t.starts_with(word)) {
      calendar = named;
      t = u::trim_start(t.substr(word.size()));
      return;
    }
  }
  if (!t.starts_with("@#D")) return;
  std::size_t at = t.find('@', 4);  // the name holds at least one character
  if (at == NPOS) return;
  calendar = calendar_named(t.substr(3, at - 3));
  t = u::trim_start(t.substr(at + 1));
}

// True for a value with a point that the text names but in which nothing could be read: such
// a value would be written back as a bare keyword, or as a range that reads back as another
// ("BET  AND 1900" as plain 1900, "FROM  TO 1910" as from 1910), losing the text it came from.
bool has_unreadable_point(const DateKind& kind) {
  struct Visitor {
    bool operator()(const Exact& k) const { return k.point.is_empty(); }
    bool operator()(const Before& k) const { return k.point.is_empty(); }
    bool operator()(const After& k) const { return k.point.is_empty(); }
    bool operator()(const Between& k) const { return k.start.is_empty() || k.end.is_empty(); }
    bool operator()(const FromTo& k) const {
      return (k.start && k.start->is_empty()) || (k.end && k.end->is_empty());
    }
    bool operator()(const Phrase&) const { return false; }
  };
  return std::visit(Visitor{}, kind);
}

// Phrases keep the words as typed. Keyword and range normalisation exist to read dates; applied
// to a phrase they would rewrite the user's words ("moved TO town") and make a phrase written in
// parentheses read back as another text. Normalisation keeps every parenthesis in its order, so
// the first "(" of the typed text is the one that opened the phrase.
std::string_view typed_after_paren(std::string_view typed) {
  const std::size_t open = typed.find('(');
  return open == NPOS ? std::string_view{} : typed.substr(open + 1);
}

// The text of a phrase that stands wholly in parentheses: what lies between its outer pair.
std::string_view typed_in_parens(std::string_view typed) {
  std::string_view inner = typed_after_paren(typed);
  if (inner.ends_with(')')) inner.remove_suffix(1);
  return inner;
}

}  // namespace

// --- Reading -------------------------------------------------------------------------------

std::optional<std::uint8_t> month_number(std::string_view word) {
  if (word.ends_with('.')) word.remove_suffix(1);
  // Every name begins with its three-letter abbreviation: find that, then the whole word.
  static constexpr std::string_view names[12] = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};
  if (word.size() < 3 || word.size() > 9) return std::nullopt;
  char buf[9];
  for (std::size_t i = 0; i < word.size(); ++i) buf[i] = detail::lower_ascii(word[i]);
  const std::string_view lower(buf, word.size());
  for (std::size_t m = 0; m < 12; ++m) {
    const std::string_view name = names[m];
    if (lower.substr(0, 3) != name.substr(0, 3)) continue;
    if (lower.size() == 3 || lower == name || (m == 8 && lower == "sept"))
      return static_cast<std::uint8_t>(m + 1);
    return std::nullopt;
  }
  return std::nullopt;
}

std::span<const std::string_view> month_codes(Calendar calendar) {
  if (calendar == Calendar::Hebrew) return HEBREW_MONTHS;
  if (calendar == Calendar::FrenchRepublican) return FRENCH_MONTHS;
  return {};
}

std::optional<std::uint8_t> calendar_month(std::string_view word, Calendar calendar) {
  const auto codes = month_codes(calendar);
  if (codes.empty()) return month_number(word);
  for (std::size_t m = 0; m < codes.size(); ++m)
    if (u::equals_ignore_ascii_case(word, codes[m])) return static_cast<std::uint8_t>(m + 1);
  return std::nullopt;
}

std::string normalize_range_text(std::string_view text) {
  const std::string_view t = u::trim(text);

  std::size_t pos = 0;
  std::string_view first = next_word(t, pos);
  std::string_view second = next_word(t, pos);
  const bool between_word = is_between_word(first) || is_between_word(second);

  if (detail::find_ignore_ascii_case(t, " and ") != NPOS) return std::string(t);

  // Dashes after a "(" belong to a phrase ("INT 1916 (in the 1914–1918 war)"): read as a range,
  // they would turn the date into another one and lose the phrase.
  const std::string_view head = t.substr(0, t.find('('));
  std::size_t dash = head.find("\u2013");
  if (dash == NPOS) dash = head.find("\u2014");
  if (dash != NPOS) {
    std::string_view left = u::trim(t.substr(0, dash));
    std::string_view right = u::trim(t.substr(dash + 3));  // both dashes are 3 bytes
    if (!left.empty() && !right.empty()) return bet_and(between_word, left, right);
  }

  std::size_t hyphen = head.rfind('-');
  if (hyphen == NPOS) return std::string(t);
  std::string_view left = u::trim(t.substr(0, hyphen));
  std::string_view right = u::trim(t.substr(hyphen + 1));
  std::size_t space = left.rfind(' ');
  std::string_view prefix = space == NPOS ? std::string_view{} : left.substr(0, space + 1);
  std::string_view last = u::trim(left.substr(prefix.size()));
  if (!is_digits_3_or_4(last) || !is_digits_3_or_4(right)) return std::string(t);

  if (prefix.empty()) return bet_and(between_word, left, right);
  if (prefix.find('-') != NPOS || !between_word) return std::string(t);
  return bet_and(true, left, right);
}

std::string normalize_keywords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::string_view word = next_word(text, pos); !word.empty(); word = next_word(text, pos)) {
    if (!out.empty()) out.push_back(' ');
    auto keyword = keyword_of(word);
    out.append(keyword ? *keyword : word);
  }
  return out;
}

std::optional<std::pair<std::string_view, std::string_view>> split_at_keyword(
    std::string_view text, std::string_view keyword) {
  std::size_t at = detail::find_ignore_ascii_case(text, keyword);
  if (at == NPOS) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + keyword.size())};
}

std::optional<DatePart> parse_iso_point(std::string_view text) {
  std::string_view parts[3];
  std::size_t count = 0;
  while (count < 2) {
    std::size_t dash = text.find('-');
    if (dash == NPOS) break;
    parts[count++] = text.substr(0, dash);
    text.remove_prefix(dash + 1);
  }
  parts[count++] = text;

  if (parts[0].size() < 3) return std::nullopt;
  auto year = parse_number<std::int32_t>(parts[0], Sign::Refused);
  if (!year) return std::nullopt;
  DatePart point;
  point.year = year;
  if (count > 1) point.month = parse_number<std::uint8_t>(parts[1], Sign::Refused);
  if (count > 2) point.day = parse_number<std::uint8_t>(parts[2], Sign::Refused);
  return point;
}

std::optional<DatePart> parse_numeric_point(std::string_view text) {
  std::string_view parts[3];
  std::size_t count = 0;
  for (;;) {
    std::size_t sep = text.find_first_of("/-.");
    if (count == 3) return std::nullopt;
    parts[count++] = text.substr(0, sep);
    if (sep == NPOS) break;
    text.remove_prefix(sep + 1);
  }
  if (count != 3) return std::nullopt;
  auto day = parse_number<std::uint8_t>(parts[0], Sign::Refused);
  auto month = parse_number<std::uint8_t>(parts[1], Sign::Refused);
  if (!day || *day < 1 || *day > 31 || !month || *month < 1 || *month > 12) return std::nullopt;
  std::string_view y = parts[2];
  if (!u::is_ascii_digits(y) || y.size() < 2 || y.size() > 4) return std::nullopt;
  std::int32_t year = *parse_number<std::int32_t>(y, Sign::Refused);
  if (y.size() == 2) year += year < 30 ? 2000 : 1900;

  DatePart point;
  point.year = year;
  point.month = month;
  point.day = day;
  return point;
}

std::pair<std::string_view, Era> strip_era(std::string_view text) {
  static constexpr std::pair<std::string_view, Era> suffixes[] = {
      {"B.C.E.", Era::BeforeCommonEra}, {"BCE", Era::BeforeCommonEra},
      {"B.C.", Era::BeforeCommonEra},   {"BC", Era::BeforeCommonEra},
      {"A.D.", Era::CommonEra},         {"AD", Era::CommonEra},
      {"C.E.", Era::CommonEra},         {"CE", Era::CommonEra},
  };
  std::string_view t = u::trim_end(text);
  // Every suffix ends in '.', 'C', 'D' or 'E'; most date texts end in a digit.
  const char last = t.empty() ? '\0' : detail::lower_ascii(t.back());
  if (last != '.' && last != 'c' && last != 'd' && last != 'e') return {text, Era::None};
  for (const auto& [suffix, era] : suffixes) {
    if (t.size() <= suffix.size()) continue;
    std::string_view head = t.substr(0, t.size() - suffix.size());
    if (!u::equals_ignore_ascii_case(t.substr(head.size()), suffix)) continue;
    if (u::trim_end(head).size() == head.size()) continue;  // no white space before it
    return {u::trim_end(head), era};
  }
  return {text, Era::None};
}

std::string separate_tokens(std::string_view text) {
  bool has_letter = false;
  for (char c : text) has_letter = has_letter || is_ascii_letter(c);
  if (!has_letter) return std::string(text);

  // A double-dated year at the end ("1750/51") must survive the slash replacement.
  std::string_view kept;
  if (std::size_t slash = text.rfind('/'); slash != NPOS) {
    std::string_view after = text.substr(slash + 1);
    std::size_t run_start = slash;
    while (run_start > 0 && is_ascii_digit(text[run_start - 1])) --run_start;
    std::size_t run = slash - run_start;
    if ((run == 3 || run == 4) && !after.empty() && after.size() <= 4 && u::is_ascii_digits(after))
      kept = text.substr(run_start);
  }

  std::string out(text.substr(0, text.size() - kept.size()));
  for (char& c : out)
    if (c == ',' || c == '-' || c == '.' || c == '/') c = ' ';
  if (!kept.empty()) {
    out.push_back(' ');
    out.append(kept);
  }
  return out;
}

std::optional<std::int32_t> parse_year_part(std::string_view text) {
  text = u::trim(text);
  if (text.size() < 3) return std::nullopt;
  return parse_number<std::int32_t>(text, Sign::Refused);
}

namespace {

bool is_numeric_token(std::string_view token) {
  return u::is_ascii_digits(token.substr(0, token.find('/')));
}

// Reads a worded point ("4 Dec 2020", "Dec. 4, 1750/51", "44 B.C.") token by token.
// `every_word` becomes false when a word is passed over or a later one takes the place of an
// earlier ("Spring 1850", "1076 or 1088").
void read_tokens(std::string_view text, bool era_found, DatePart& point, bool& every_word) {
  const Calendar calendar = point.calendar;
  // First pass: which token, if any, is the year whatever its size.
  std::size_t numeric = 0, last_numeric = NPOS, index = 0;
  bool has_month = false;
  std::size_t pos = 0;
  for (auto token = next_word(text, pos); !token.empty(); token = next_word(text, pos), ++index) {
    if (is_numeric_token(token)) {
      ++numeric;
      last_numeric = index;
    } else if (calendar_month(token, calendar)) {
      has_month = true;
    }
  }
  const std::size_t year_token = (era_found || (has_month && numeric >= 2)) ? last_numeric : NPOS;

  pos = 0;
  index = 0;
  for (auto token = next_word(text, pos); !token.empty(); token = next_word(text, pos), ++index) {
    if (auto month = calendar_month(token, calendar)) {
      if (point.month) every_word = false;
      point.month = month;
      continue;
    }
    if (std::size_t slash = token.find('/'); slash != NPOS) {
      std::string_view after = token.substr(slash + 1);
      auto year = parse_year_part(token.substr(0, slash));
      if (year && u::is_ascii_digits(after)) {
        if (point.year) every_word = false;
        point.year = year;
        point.dual_year = parse_number<std::int32_t>(after, Sign::Refused);
        continue;
      }
    }
    auto number = parse_number<std::int32_t>(token);
    if (!number) {
      every_word = false;
      continue;
    }
    if (index == year_token || token.size() > 2 || *number >= 32) {
      if (point.year) every_word = false;
      point.year = number;
    } else if (!point.day && *number >= 0) {
      point.day = static_cast<std::uint8_t>(*number);  // a negative day is no day
    } else {
      every_word = false;
    }
  }
}

DatePart read_point(std::string_view text, Calendar calendar, bool& every_word) {
  DatePart point;
  point.calendar = calendar;
  std::string_view t = u::trim(text);
  if (t.empty()) return point;

  // The ISO reading keeps the calendar it is given: only an escape names another calendar
  // than Gregorian, and a value must read back in the calendar it was written with.
  auto in_calendar = [calendar](DatePart p) {
    p.calendar = calendar;
    return p;
  };
  if (t.starts_with('-')) {
    if (u::char_count(t) >= 5 && is_ascii_digit(t[1])) {
      if (auto iso = parse_iso_point(t.substr(1))) {
        iso->bc = true;
        return in_calendar(*iso);
      }
    }
  } else if (auto iso = parse_iso_point(t)) {
    return in_calendar(*iso);
  }
  if (auto numeric = parse_numeric_point(t)) return in_calendar(*numeric);

  auto [rest, era] = strip_era(t);
  point.bc = era == Era::BeforeCommonEra;
  read_tokens(separate_tokens(rest), era != Era::None, point, every_word);
  return point;
}

DateValue read_date_value(std::string_view text, bool& every_word);

}  // namespace

DatePart parse_partial(std::string_view text, Calendar calendar) {
  bool every_word = true;
  return read_point(text, calendar, every_word);
}

DateValue parse_date(std::string_view text) { return read_date(text).value; }

DateReading read_date(std::string_view text) {
  bool every_word = true;
  DateValue value = read_date_value(text, every_word);
  const bool phrase = std::holds_alternative<Phrase>(value.kind);
  return {std::move(value), every_word && !phrase};
}

namespace {

DateValue read_date_value(std::string_view text, bool& every_word) {
  const std::string_view typed = u::trim(text);
  const std::string normalized = normalize_keywords(normalize_range_text(text));
  std::string_view t = u::trim(normalized);
  DateValue value;
  if (t.empty()) return value;

  Calendar calendar = Calendar::Gregorian;
  read_escape(t, calendar);

  DateModifier modifier = DateModifier::None;
  for (auto [keyword, qualifier] :
       {std::pair{std::string_view("ABT "), DateModifier::About},
        std::pair{std::string_view("EST "), DateModifier::Estimated},
        std::pair{std::string_view("CAL "), DateModifier::Calculated}}) {
    if (t.size() > keyword.size() && t.starts_with(keyword)) {
      t = u::trim_start(t.substr(keyword.size()));
      modifier = qualifier;
    }
  }
  value.modifier = modifier;

  // A point may name its own calendar, as GEDCOM writes "BEF @#DJULIAN@ 1700" and the writer
  // below does; without that, such a point would read back as Gregorian.
  auto point = [calendar, &every_word](std::string_view s) {
    Calendar own = calendar;
    s = u::trim(s);
    read_escape(s, own);
    return read_point(s, own, every_word);
  };
  auto after = [&t](std::string_view keyword) { return t.substr(keyword.size()); };
  // "BET" without "AND" is read as a plain point, the stray keyword being ignored.
  auto between = t.starts_with("BET ") ? split_at_keyword(after("BET "), " AND ") : std::nullopt;
  if (t.starts_with("INT ")) {
    std::string_view rest = after("INT ");
    value.modifier = DateModifier::Interpreted;
    if (std::size_t open = rest.find('('); open != NPOS) {
      value.phrase = std::string(strip_trailing(u::trim_end(typed_after_paren(typed)), ")"));
      value.kind = Exact{point(u::trim(rest.substr(0, open)))};
    } else {
      value.kind = Exact{point(u::trim(rest))};
    }
  } else if (t.starts_with("BEF ")) {
    value.kind = Before{point(after("BEF "))};
  } else if (t.starts_with("AFT ")) {
    value.kind = After{point(after("AFT "))};
  } else if (between) {
    value.kind = Between{point(between->first), point(between->second)};
  } else if (t.starts_with("FROM ")) {
    std::string_view rest = after("FROM ");
    if (auto parts = split_at_keyword(rest, " TO "))
      value.kind = FromTo{point(parts->first), point(parts->second)};
    else
      value.kind = FromTo{point(rest), std::nullopt};
  } else if (t.starts_with("TO ")) {
    value.kind = FromTo{std::nullopt, point(after("TO "))};
  } else if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    value.kind = Phrase{std::string(typed_in_parens(typed))};
  } else {
    value.kind = Exact{point(t)};
  }

  // Text in which a point could not be read stays the phrase it was.
  if (has_unreadable_point(value.kind)) {
    value.kind = Phrase{std::string(typed)};
    value.modifier = modifier;
    value.phrase.reset();
  }
  return value;
}

}  // namespace

// --- Writing -------------------------------------------------------------------------------

namespace {

std::string_view calendar_escape(Calendar calendar) {
  switch (calendar) {
    case Calendar::Julian:
      return "@#DJULIAN@ ";
    case Calendar::Hebrew:
      return "@#DHEBREW@ ";
    case Calendar::FrenchRepublican:
      return "@#DFRENCH R@ ";
    case Calendar::Unknown:
      return "@#DUNKNOWN@ ";
    case Calendar::Gregorian:
      break;
  }
  return {};
}

void append_part(std::string& out, std::string_view part) {
  if (!out.empty()) out.push_back(' ');
  out.append(part);
}

std::optional<std::string> sort_key(const DatePart& point) {
  if (!point.year) return std::nullopt;
  char buf[32];  // at most 1 + 11 + 3 + 3 characters
  char* end = fmt::format_to(buf, FMT_COMPILE("{}{:08}{:02}{:02}"), point.bc ? 1 : 0, *point.year,
                             point.month.value_or(1), point.day.value_or(1));
  return std::string(buf, end);
}

std::optional<std::string> sort_key(const std::optional<DatePart>& point) {
  return point ? sort_key(*point) : std::nullopt;
}

std::string_view modifier_prefix(DateModifier modifier) {
  switch (modifier) {
    case DateModifier::About:
      return "ABT ";
    case DateModifier::Calculated:
      return "CAL ";
    case DateModifier::Estimated:
      return "EST ";
    case DateModifier::Interpreted:
      return "INT ";
    case DateModifier::None:
      break;
  }
  return {};
}

}  // namespace

std::string date_part_text(const DatePart& point, const MonthNames& months) {
  std::string body;
  auto out = std::back_inserter(body);
  if (point.day) fmt::format_to(out, "{}", *point.day);
  if (point.month) {
    if (!body.empty()) body.push_back(' ');
    std::uint8_t m = *point.month;
    // A month outside the tables (the ISO form reads any number) is written as its number.
    // The Hebrew and French republican calendars have thirteen months, known by their codes.
    const auto codes = month_codes(point.calendar);
    if (!codes.empty() && m >= 1 && m <= codes.size())
      body.append(codes[m - 1]);
    else if (codes.empty() && m >= 1 && m <= 12)
      body.append(months[m - 1]);
    else
      fmt::format_to(out, "{}", m);
  }
  if (point.year) {
    if (!body.empty()) body.push_back(' ');
    std::int32_t year = *point.year;
    if (!point.bc && year <= 99)
      fmt::format_to(out, "{:04}", year);
    else
      fmt::format_to(out, "{}", year);
    if (point.dual_year) fmt::format_to(out, "/{:02}", std::llabs(*point.dual_year) % 100);
    if (point.bc) body.append(" B.C.");
  }
  std::string_view escape = calendar_escape(point.calendar);
  if (escape.empty()) return body;
  std::string text(escape);
  text.append(body);
  return text;
}

std::string DateValue::gedcom_text(const MonthNames& months) const {
  auto text = [&months](const DatePart& p) { return date_part_text(p, months); };
  const std::string_view prefix = modifier_prefix(modifier);
  // An interpreted date keeps its explanation, in the parentheses it is read from.
  auto with_phrase = [this](std::string s) {
    if (modifier == DateModifier::Interpreted && phrase) {
      append_part(s, "(");
      s.append(*phrase);
      s.push_back(')');
    }
    return s;
  };
  struct Visitor {
    decltype(text)& write;
    decltype(with_phrase)& finish;
    std::string_view prefix;
    std::string operator()(const Exact& k) const {
      return finish(fmt::format("{}{}", prefix, write(k.point)));
    }
    std::string operator()(const Before& k) const { return "BEF " + write(k.point); }
    std::string operator()(const After& k) const { return "AFT " + write(k.point); }
    std::string operator()(const Between& k) const {
      return finish(fmt::format("{}BET {} AND {}", prefix, write(k.start), write(k.end)));
    }
    std::string operator()(const FromTo& k) const {
      if (k.start && k.end) return fmt::format("FROM {} TO {}", write(*k.start), write(*k.end));
      if (k.start) return "FROM " + write(*k.start);
      if (k.end) return "TO " + write(*k.end);
      return {};
    }
    // In parentheses, so that a phrase such as "before the war" reads back as a phrase.
    std::string operator()(const Phrase& k) const {
      return k.text.empty() ? std::string{} : fmt::format("({})", k.text);
    }
  };
  return std::visit(Visitor{text, with_phrase, prefix}, kind);
}

namespace {

std::string_view calendar_word(Calendar calendar) {
  for (const auto& [word, named] : CALENDAR_WORDS)
    if (named == calendar && named != Calendar::Gregorian) return word;
  return {};
}

// 7.0's point: [calendar] [[day] month] year [BCE], the year required and never dual.
std::optional<std::string> gedcom7_point(const DatePart& point) {
  if (!point.year || *point.year < 0 || point.dual_year || point.calendar == Calendar::Unknown)
    return std::nullopt;
  if (point.day && !point.month) return std::nullopt;
  const std::size_t months = month_codes(point.calendar).empty() ? 12 : 13;
  if (point.month && (*point.month < 1 || *point.month > months)) return std::nullopt;
  // The point text of 5.5.1 with its escape and era taken off: 7.0 has words for both.
  std::string body = date_part_text(point, GEDCOM_MONTHS);
  body.erase(0, calendar_escape(point.calendar).size());
  if (point.bc) body.replace(body.size() - 5, 5, " BCE");  // " B.C."
  std::string text(calendar_word(point.calendar));
  text.append(body);
  return text;
}

std::optional<std::string> gedcom7_point(const std::optional<DatePart>& point) {
  return point ? gedcom7_point(*point) : std::nullopt;
}

}  // namespace

std::optional<std::string> DateValue::gedcom7_text() const {
  if (modifier == DateModifier::Interpreted) return std::nullopt;
  const std::string_view prefix = modifier_prefix(modifier);
  auto joined = [](std::string_view head, const auto& point) -> std::optional<std::string> {
    auto text = gedcom7_point(point);
    if (!text) return std::nullopt;
    text->insert(0, head);
    return text;
  };
  auto pair = [](std::string_view head, const auto& start, std::string_view middle,
                 const auto& end) -> std::optional<std::string> {
    auto left = gedcom7_point(start);
    auto right = gedcom7_point(end);
    if (!left || !right) return std::nullopt;
    return fmt::format("{}{}{}{}", head, *left, middle, *right);
  };
  struct Visitor {
    decltype(joined)& one;
    decltype(pair)& two;
    std::string_view prefix;
    std::optional<std::string> operator()(const Exact& k) const { return one(prefix, k.point); }
    std::optional<std::string> operator()(const Before& k) const { return one("BEF ", k.point); }
    std::optional<std::string> operator()(const After& k) const { return one("AFT ", k.point); }
    std::optional<std::string> operator()(const Between& k) const {
      if (!prefix.empty()) return std::nullopt;  // 7.0 qualifies single dates only
      return two("BET ", k.start, " AND ", k.end);
    }
    std::optional<std::string> operator()(const FromTo& k) const {
      if (k.start && k.end) return two("FROM ", k.start, " TO ", k.end);
      if (k.start) return one("FROM ", k.start);
      if (k.end) return one("TO ", k.end);
      return std::nullopt;
    }
    std::optional<std::string> operator()(const Phrase&) const { return std::nullopt; }
  };
  return std::visit(Visitor{joined, pair, prefix}, kind);
}

namespace {

// A sort key split into its era, its year and its month and day digits.
struct KeyParts {
  bool bc = false;
  std::int64_t year = 0;
  std::string_view month_day;
};

std::optional<KeyParts> key_parts(std::string_view key) {
  // The era digit, at least eight year digits, then two each for month and day.
  if (key.size() < 13 || (key[0] != '0' && key[0] != '1')) return std::nullopt;
  if (!std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  KeyParts parts;
  parts.bc = key[0] == '1';
  const std::string_view year = key.substr(1, key.size() - 5);
  if (year.size() > 18) return std::nullopt;
  for (char c : year) parts.year = parts.year * 10 + (c - '0');
  parts.month_day = key.substr(key.size() - 4);
  return parts;
}

}  // namespace

std::strong_ordering compare_sort_keys(std::string_view a, std::string_view b) {
  const auto left = key_parts(a);
  const auto right = key_parts(b);
  if (!left || !right) return a <=> b;
  if (left->bc != right->bc)
    return left->bc ? std::strong_ordering::less : std::strong_ordering::greater;
  if (left->year != right->year)
    return left->bc ? right->year <=> left->year : left->year <=> right->year;
  return left->month_day <=> right->month_day;
}

SortKeys DateValue::sort_keys() const {
  struct Visitor {
    SortKeys operator()(const Exact& k) const { return same(k.point); }
    SortKeys operator()(const Before& k) const { return same(k.point); }
    SortKeys operator()(const After& k) const { return same(k.point); }
    SortKeys operator()(const Between& k) const { return {sort_key(k.start), sort_key(k.end)}; }
    SortKeys operator()(const FromTo& k) const { return {sort_key(k.start), sort_key(k.end)}; }
    SortKeys operator()(const Phrase&) const { return {}; }
    static SortKeys same(const DatePart& p) {
      auto key = sort_key(p);
      return {key, key};
    }
  };
  return std::visit(Visitor{}, kind);
}

// --- JSON form -------------------------------------------------------------------------------

namespace {

std::string_view calendar_name(Calendar calendar) {
  static constexpr std::string_view names[] = {"Gregorian", "Julian", "Hebrew", "FrenchRepublican",
                                               "Unknown"};
  return names[static_cast<std::size_t>(calendar)];
}

std::string_view modifier_name(DateModifier modifier) {
  static constexpr std::string_view names[] = {"None", "About", "Calculated", "Estimated",
                                               "Interpreted"};
  return names[static_cast<std::size_t>(modifier)];
}

constexpr auto DATE_PART_FIELDS = json::record<DatePart>(
    "struct DatePart", json::field("year", &DatePart::year), json::field("month", &DatePart::month),
    json::field("day", &DatePart::day), json::field("bc", &DatePart::bc),
    json::field("dual_year", &DatePart::dual_year),
    json::field("calendar", &DatePart::calendar).written_as([](std::string& out, Calendar c) {
      json::append_string(out, calendar_name(c));
    }));

}  // namespace

void append_json(std::string& out, const DatePart& point) { DATE_PART_FIELDS.write(out, point); }

void append_json(std::string& out, const DateValue& value) {
  json::ObjectWriter object(out);
  object.field("modifier", modifier_name(value.modifier));
  // Each form is an object with the form's name as its one key.
  std::string& kind = object.key("kind");
  std::visit(
      [&kind](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        json::ObjectWriter wrapper(kind);
        if constexpr (std::is_same_v<Form, Exact>) {
          wrapper.field("Exact", form.point);
        } else if constexpr (std::is_same_v<Form, Before>) {
          wrapper.field("Before", form.point);
        } else if constexpr (std::is_same_v<Form, After>) {
          wrapper.field("After", form.point);
        } else if constexpr (std::is_same_v<Form, Between>) {
          json::ObjectWriter(wrapper.key("Between"))
              .field("start", form.start)
              .field("end", form.end);
        } else if constexpr (std::is_same_v<Form, FromTo>) {
          json::ObjectWriter(wrapper.key("FromTo"))
              .field("start", form.start)
              .field("end", form.end);
        } else {
          wrapper.field("Phrase", form.text);
        }
      },
      value.kind);
  object.field("phrase", value.phrase);
  object.field("display", value.gedcom_text(DISPLAY_MONTHS));
}

}  // namespace kvr_core::date
