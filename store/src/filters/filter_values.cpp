// A criterion's condition and value read once into a typed comparison value, and the test of
// one person's gathered values against it. Dates compare as ranges of day numbers, codes without
// regard to ASCII case, texts and words in full Unicode lower case.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "filters/filter_steps.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/numbers.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_store::filters {

namespace date = kvr_core::date;
namespace unicode = kvr_core::unicode;

namespace {

// Decides how a typed value is read and which conditions it may take. Only Number accepts lessThan
// and greaterThan, Number and Date both accept before and after, and equals and contains work for
// all four.
enum class SubjectKind : std::uint8_t { Number, Coded, Date, Text };

constexpr std::string_view INCORRECT_DATE =
    "The date is incorrect. Check the format of the date and try again.";

bool is_sex_subject(std::string_view subject) { return subject == "sex" || subject == "fact:SEX"; }

// A subject that matches none of the tests is treated as Text, so a misspelt subject is not
// refused here.
SubjectKind subject_kind(const Criterion& criterion) {
  const std::string_view subject = criterion.subject;
  if (subject == "spouseCount") return SubjectKind::Number;
  if (is_sex_subject(subject) || subject == "childType" || subject == "unionType" ||
      subject == "unionStatus")
    return SubjectKind::Coded;
  if (subject == "anyFactDate" || is_date_field(criterion)) return SubjectKind::Date;
  return SubjectKind::Text;
}

// Applies the Gregorian leap rule to February: 1900 gives 28, 2000 gives 29. A month number
// outside the listed ones gets 31.
int days_in_month(std::int64_t year, int month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2: {
      const std::int64_t y = std::llabs(year);
      return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 29 : 28;
    }
    default:
      return 31;
  }
}

// The year must be set, since it is dereferenced unchecked; the bounds functions test has_year
// before they come here.
std::int64_t signed_year(const date::DatePart& point) {
  return point.bc ? -std::int64_t{*point.year} : std::int64_t{*point.year};
}

// A day number is year * 10000 + month * 100 + day, with a missing month or day taken as 1: 1850
// alone gives 18500101. In BC only the year is negative, so 15 March 44 BC is -440000 + 315 =
// -439685 and later days of that year still compare greater.
DayNumber low_day(const date::DatePart& point) {
  return signed_year(point) * 10000 + point.month.value_or(1) * 100 + point.day.value_or(1);
}

// The other end of the same range: 1850 alone gives 18501231, and February 1900 gives 19000228. A
// day that is given is used as it stands, without a check against the month.
DayNumber high_day(const date::DatePart& point) {
  const std::int64_t year = signed_year(point);
  const int month = point.month.value_or(12);
  const int day = point.day ? *point.day : days_in_month(year, month);
  return year * 10000 + month * 100 + day;
}

bool has_year(const date::DatePart& point) { return point.year.has_value(); }
// An end point that is absent and one that lacks a year count alike as unknown.
bool has_year(const std::optional<date::DatePart>& point) { return point && point->year; }

using Bounds = std::optional<std::pair<DayNumber, DayNumber>>;

Bounds point_bounds(const date::DatePart& point) {
  if (!has_year(point)) return std::nullopt;
  return std::pair{low_day(point), high_day(point)};
}

// One overload for each kind of date, chosen by the visit in date_bounds. Before and After yield
// the range of the date they name, not an open-ended one, so "before 1850" covers 18500101 to
// 18501231.
Bounds kind_bounds(const date::Exact& d) { return point_bounds(d.point); }
Bounds kind_bounds(const date::Before& d) { return point_bounds(d.point); }
Bounds kind_bounds(const date::After& d) { return point_bounds(d.point); }
Bounds kind_bounds(const date::Phrase&) { return std::nullopt; }
// Both ends need a year here; unlike FromTo, one known end is not enough.
Bounds kind_bounds(const date::Between& d) {
  if (!has_year(d.start) || !has_year(d.end)) return std::nullopt;
  return std::pair{low_day(d.start), high_day(d.end)};
}
// A missing end borrows the other one, so a period known only to start in 1850 covers 18500101 to
// 18501231.
Bounds kind_bounds(const date::FromTo& d) {
  const bool start = has_year(d.start);
  const bool end = has_year(d.end);
  if (!start && !end) return std::nullopt;
  return std::pair{low_day(start ? *d.start : *d.end), high_day(end ? *d.end : *d.start)};
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  return kvr_core::parse_number<std::int64_t>(text, kvr_core::Sign::Allowed);
}

Result<ParsedCondition> unknown_condition(const Criterion& criterion) {
  return fail_message(fmt::format("Unknown filter condition: {}", criterion.condition));
}

Result<ParsedCondition> enter(std::string_view what) {
  return fail_message(fmt::format("Enter a {} to filter by.", what));
}

Result<ParsedCondition> compare(CriterionValue value, bool negate = false) {
  return ParsedCondition{ValueTest::Compare, negate, std::move(value)};
}

Result<ParsedCondition> number_value(std::string_view value, CriterionValue::Ordering ordering,
                                     bool negate = false) {
  const auto number = whole_number(value);
  if (!number) {
    return fail_message(fmt::format(
        "The value {} is not a valid number. Please re-enter the value using a valid number "
        "format.",
        value));
  }
  return compare({CriterionValue::Number{*number, ordering}}, negate);
}

// Emptiness is tested first so that a blank value asks for a date instead of being called
// incorrect. Text that yields no year is refused with INCORRECT_DATE.
Result<ParsedCondition> dates_value(std::string_view value, CriterionValue::Direction direction,
                                    bool negate = false) {
  if (value.empty()) return enter("date");
  const auto bounds = date_bounds(value);
  if (!bounds) return fail_message(std::string(INCORRECT_DATE));
  // The last member starts empty; value_passes fills it with the bounds of the dates it meets.
  return compare({CriterionValue::Dates{bounds->first, bounds->second, direction, {}}}, negate);
}

// What "equal" means depends on the kind: the same number, the same code apart from ASCII case,
// the same whole text in lower case, or, for dates, ranges that overlap.
Result<ParsedCondition> equals_value(const Criterion& criterion, SubjectKind kind,
                                     std::string_view value, bool negate) {
  switch (kind) {
    case SubjectKind::Number:
      return number_value(value, CriterionValue::Ordering::Equal, negate);
    case SubjectKind::Coded:
      if (value.empty()) return enter("value");
      // A sex typed as a word becomes its letter first, so "Female" is compared as "F"; other
      // coded values are compared as typed.
      return compare({CriterionValue::Code{is_sex_subject(criterion.subject) ? sex_code(value)
                                                                             : std::string(value)}},
                     negate);
    case SubjectKind::Date:
      return dates_value(value, CriterionValue::Direction::Within, negate);
    case SubjectKind::Text:
      if (value.empty()) return enter("value");
      return compare({CriterionValue::Text{unicode::to_lower(value)}}, negate);
  }
  return unknown_condition(criterion);
}

// Looks for each word anywhere in the value, not as a word of its own: "ann" is found in "Joanna".
// The words must already be in lower case, which lowercase_words sees to.
bool lowered_contains(std::string_view value, const CriterionValue::Words& words) {
  const std::string lowered = unicode::to_lower(value);
  const auto found = [&](const std::string& word) {
    return lowered.find(word) != std::string::npos;
  };
  return words.match_all ? std::ranges::all_of(words.words, found)
                         : std::ranges::any_of(words.words, found);
}

template <typename T>
bool ordered_as(T a, T b, CriterionValue::Ordering ordering) {
  switch (ordering) {
    case CriterionValue::Ordering::Equal:
      return a == b;
    case CriterionValue::Ordering::Less:
      return a < b;
    case CriterionValue::Ordering::Greater:
      return a > b;
  }
  return false;
}

// Picks the comparison by the type held in compared; the final branch is the one for Dates. A
// value that cannot be read as the needed number or date does not pass.
bool value_passes(std::string_view value, const CriterionValue& compared) {
  return std::visit(
      [&](const auto& c) -> bool {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, CriterionValue::Words>) {
          return lowered_contains(value, c);
        } else if constexpr (std::is_same_v<C, CriterionValue::Text>) {
          return unicode::to_lower(value) == c.lowered;
        } else if constexpr (std::is_same_v<C, CriterionValue::Code>) {
          return unicode::equals_ignore_ascii_case(value, c.code);
        } else if constexpr (std::is_same_v<C, CriterionValue::Number>) {
          const auto number = whole_number(value);
          return number && ordered_as(*number, c.number, c.ordering);
        } else {
          // Many people can share a date text, so its bounds are kept under that text and parsed
          // once. An empty result is kept too, which spares unreadable texts a second parse.
          auto known = c.known.find(value);
          if (known == c.known.end()) known = c.known.emplace(value, date_bounds(value)).first;
          const auto& bounds = known->second;
          if (!bounds) return false;
          // Within asks for overlap: against 1850 (18500101 to 18501231), March 1850 (18500301 to
          // 18500331) passes. Before and After want the whole range outside, so a value of 1850 is
          // neither before nor after June 1850.
          switch (c.direction) {
            case CriterionValue::Direction::Within:
              return bounds->first <= c.high && bounds->second >= c.low;
            case CriterionValue::Direction::Before:
              return bounds->second < c.low;
            case CriterionValue::Direction::After:
              return bounds->first > c.high;
          }
          return false;
        }
      },
      compared.value);
}

}  // namespace

// A fact subject with no field chosen is taken as its date; another field, such as a place, is
// not. NAME and SEX are excluded whatever the field.
bool is_date_field(const Criterion& criterion) {
  const std::string_view subject = criterion.subject;
  if (!subject.starts_with("fact:") || subject == "fact:NAME" || subject == "fact:SEX")
    return false;
  return !criterion.field || *criterion.field == "date";
}

// Empty when the text is a phrase or lacks a year that its kind of date needs, so callers must
// test the result before using either end.
std::optional<std::pair<DayNumber, DayNumber>> date_bounds(std::string_view text) {
  const auto value = date::parse_date(text);
  return std::visit([](const auto& kind) { return kind_bounds(kind); }, value.kind);
}

// Text that matches none of the words comes back unchanged, in its own case.
std::string sex_code(std::string_view value) {
  const std::string lowered = unicode::ascii_lower(value);
  if (lowered == "m" || lowered == "male") return "M";
  if (lowered == "f" || lowered == "female") return "F";
  if (lowered == "u" || lowered == "unknown") return "U";
  return std::string(value);
}

std::vector<std::string> lowercase_words(std::string_view text) {
  std::vector<std::string> words;
  for (const auto word : unicode::split_white_space(text)) words.push_back(unicode::to_lower(word));
  return words;
}

// The four conditions on presence return before the value is looked at, so whatever the criterion
// holds as its value is ignored for them. The others need a value that suits the kind of subject,
// or fail with a message for the user.
Result<ParsedCondition> parse_condition(const Criterion& criterion) {
  using Ordering = CriterionValue::Ordering;
  using Direction = CriterionValue::Direction;
  const std::string_view condition = criterion.condition;
  if (condition == "blank") return ParsedCondition{ValueTest::Blank, false, std::nullopt};
  if (condition == "notBlank") return ParsedCondition{ValueTest::NotBlank, false, std::nullopt};
  if (condition == "exists") return ParsedCondition{ValueTest::Exists, false, std::nullopt};
  // Tested as "exists", then inverted.
  if (condition == "notExists") return ParsedCondition{ValueTest::Exists, true, std::nullopt};

  const SubjectKind kind = subject_kind(criterion);
  // Trimmed before the tests for emptiness, so a value of spaces counts as not entered.
  const std::string_view value = unicode::trim(criterion.value);
  if (condition == "equals" || condition == "notEquals") {
    return equals_value(criterion, kind, value, condition == "notEquals");
  }
  // Allowed for every kind of subject: a date or number is then searched as plain text.
  if (condition == "contains" || condition == "notContains") {
    if (value.empty()) return enter("value");
    return compare({CriterionValue::Words{lowercase_words(value), criterion.match_all}},
                   condition == "notContains");
  }
  const bool before = condition == "before";
  const bool after = condition == "after";
  if (kind == SubjectKind::Date && (before || after)) {
    return dates_value(value, before ? Direction::Before : Direction::After);
  }
  // For numbers, before and after are other names for lessThan and greaterThan. With a text or
  // coded subject all four end up as an unknown condition.
  if (kind == SubjectKind::Number) {
    if (before || condition == "lessThan") return number_value(value, Ordering::Less);
    if (after || condition == "greaterThan") return number_value(value, Ordering::Greater);
  }
  return unknown_condition(criterion);
}

// An entry without a value still counts as an entry: a list holding just one such entry passes
// both Exists and Blank. An empty list passes Blank and fails Exists.
bool test_values(const std::vector<std::optional<std::string>>& values,
                 const ParsedCondition& condition) {
  const auto present = [](const std::optional<std::string>& v) { return v.has_value(); };
  bool passes = false;
  switch (condition.test) {
    case ValueTest::Blank:
      passes = std::ranges::none_of(values, present);
      break;
    case ValueTest::NotBlank:
      passes = std::ranges::any_of(values, present);
      break;
    case ValueTest::Exists:
      passes = !values.empty();
      break;
    case ValueTest::Compare:
      passes = condition.value && std::ranges::any_of(values, [&](const auto& v) {
                 return v && value_passes(*v, *condition.value);
               });
      break;
  }
  // The answer for the whole list is inverted, not each value. With "Smith" and "Jones", notEquals
  // "smith" fails because one value matches; a person with no values passes.
  return condition.negate ? !passes : passes;
}

}  // namespace kvr_store::filters
