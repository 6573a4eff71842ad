/*
 * Checks how a filter criterion becomes a parsed condition and how that condition then judges one
 * person's values. A criterion first goes through parse_condition, which either refuses it with a
 * message or yields what test_values runs over a list of optional texts. The helper that turns
 * date text into day numbers and the ones that split words and map sex codes are also checked on
 * their own, since the comparisons rest on the same rules. The tests work on plain values and open
 * no store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_fixture.hpp"
#include "filters/filter_steps.hpp"
#include "store_fixture.hpp"

namespace kvr_store::filters {
namespace {

using test::any_word;
using test::criterion;
using test::error_text;
using test::ok;
using Values = std::vector<std::optional<std::string>>;

// An entry without text stands for a record that is there but carries no value, while an empty
// list means there is no such record.
bool passes(const Criterion& c, const Values& values) {
  return test_values(values, ok(parse_condition(c)));
}

// A day number is year * 10000 + month * 100 + day, so plain integer comparison puts dates in
// order. For B.C. years the year part is negative but month and day are still added: March 100
// B.C. ends at -999669 and April starts at -999599, so later days stay larger within the year.
TEST(FilterDates, BoundsAreDayNumbersOfTheWholeRange) {
  using Bounds = std::optional<std::pair<DayNumber, DayNumber>>;
  struct Case {
    const char* text;
    Bounds bounds;
  };
  // A date with missing parts spreads over everything it could mean, so "1850" runs from 1 January
  // to 31 December and February follows the leap year rule (1900 has 28 days, 2000 has 29). BEF,
  // ABT and a lone FROM or TO do not widen the range: "FROM 1840" covers 1840 alone. Text without
  // a readable year, such as "MAR", has no bounds.
  const std::vector<Case> cases = {
      {"1850", std::pair{18500101, 18501231}},
      {"MAR 1850", std::pair{18500301, 18500331}},
      {"FEB 1900", std::pair{19000201, 19000228}},
      {"FEB 2000", std::pair{20000201, 20000229}},
      {"FEB 1852", std::pair{18520201, 18520229}},
      {"APR 1850", std::pair{18500401, 18500430}},
      {"5 JUN 1850", std::pair{18500605, 18500605}},
      {"BEF 1850", std::pair{18500101, 18501231}},
      {"ABT 1850", std::pair{18500101, 18501231}},
      {"BET 1840 AND MAR 1860", std::pair{18400101, 18600331}},
      {"FROM 1840", std::pair{18400101, 18401231}},
      {"TO 1840", std::pair{18400101, 18401231}},
      {"FROM 1840 TO 1845", std::pair{18400101, 18451231}},
      {"100 B.C.", std::pair{-100 * 10000 + 101, -100 * 10000 + 1231}},
      {"the war", std::nullopt},
      {"MAR", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(date_bounds(c.text), c.bounds) << c.text;
}

// Which conditions are accepted depends on the kind of value. A birth date takes "before" but not
// "lessThan", and the same fact filtered by its place is text and refuses "before" as well.
TEST(FilterValues, ConditionsAndValuesAreRefusedBeforeAnybodyIsTested) {
  struct Case {
    Criterion criterion;
    std::string error;
  };
  // Starts with a space because the refused value is put directly in front of it.
  const std::string no_number =
      " is not a valid number. Please re-enter the value using a valid number format.";
  // The condition is checked ahead of the value, and its spelling is case-sensitive, so "Equals"
  // is unknown. The value is trimmed before it is judged: a single space counts as empty and shows
  // up as nothing in the number message. The twenty-digit number is beyond 64 bits and is refused,
  // not clamped.
  const std::vector<Case> cases = {
      {criterion("name", "before", "x"), "Unknown filter condition: before"},
      {criterion("name", "greaterThan", "1"), "Unknown filter condition: greaterThan"},
      {criterion("fact:NAME", "before", "1"), "Unknown filter condition: before"},
      {criterion("fact:SEX", "after", "1"), "Unknown filter condition: after"},
      {criterion("fact:BIRT", "lessThan", "1850"), "Unknown filter condition: lessThan"},
      {criterion("fact:BIRT", "before", "1850", "place"), "Unknown filter condition: before"},
      {criterion("name", "Equals", "x"), "Unknown filter condition: Equals"},
      {criterion("nosuch", "nosuch", "x"), "Unknown filter condition: nosuch"},
      {criterion("spouseCount", "equals", "two"), "The value two" + no_number},
      {criterion("spouseCount", "equals", " "), "The value " + no_number},
      {criterion("spouseCount", "lessThan", "99999999999999999999"),
       "The value 99999999999999999999" + no_number},
      {criterion("fact:DEAT", "equals", " "), "Enter a date to filter by."},
      {criterion("fact:DEAT", "contains", ""), "Enter a value to filter by."},
      {criterion("sex", "equals", ""), "Enter a value to filter by."},
      {criterion("name", "notEquals", ""), "Enter a value to filter by."},
      {criterion("anyFactDate", "after", "sometime"),
       "The date is incorrect. Check the format of the date and try again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(parse_condition(c.criterion)), c.error) << c.criterion.condition;
  }
  // "blank" has no use for a value, so the empty text that the conditions above refuse is accepted
  // here.
  EXPECT_TRUE(parse_condition(criterion("name", "blank", "")));
}

// A positive condition passes as soon as one value matches, while a negated one passes when no
// value does. That is why "notEquals" 1850 holds for an empty list and for unreadable text, but
// fails for "the war" together with "1850".
TEST(FilterValues, EachPersonsValuesAreTestedByTheParsedValue) {
  struct Case {
    Criterion criterion;
    Values values;
    bool passes;
  };
  // Differs from a list holding one empty entry: "notExists" passes for this one and fails for the
  // other, while "blank" passes for both.
  const Values none;
  // Dates are compared by their bounds. "DEC 1849" ends at 18491231, below the 18500101 where 1850
  // starts, so it lies before 1850; "BET 1840 AND 1860" reaches past that start and does not.
  // Counts accept "before" and "after" as well as "lessThan" and "greaterThan", and a leading plus
  // sign is read.
  const std::vector<Case> cases = {
      // Presence tests; the value of "blank" is ignored.
      {criterion("fact:BIRT", "blank", "1850"), none, true},
      {criterion("fact:BIRT", "blank", ""), {std::nullopt}, true},
      {criterion("fact:BIRT", "blank", ""), {std::nullopt, "1850"}, false},
      {criterion("fact:BIRT", "notBlank", ""), {std::nullopt}, false},
      {criterion("fact:BIRT", "exists", ""), {std::nullopt}, true},
      {criterion("fact:BIRT", "notExists", ""), {std::nullopt}, false},
      {criterion("fact:BIRT", "notExists", ""), none, true},
      // Dates overlap for equals, lie wholly before or after otherwise.
      {criterion("fact:BIRT", "equals", "MAR 1850"), {"1850"}, true},
      {criterion("fact:BIRT", "equals", "1850"), {"MAR 1850"}, true},
      {criterion("fact:BIRT", "equals", "1855"), {"BET 1840 AND 1860"}, true},
      {criterion("fact:BIRT", "equals", "1855"), {"1856"}, false},
      {criterion("fact:BIRT", "before", "1850"), {"1849"}, true},
      {criterion("fact:BIRT", "before", "1850"), {"DEC 1849"}, true},
      {criterion("fact:BIRT", "before", "1850"), {"1850"}, false},
      {criterion("fact:BIRT", "before", "1850"), {"BET 1840 AND 1860"}, false},
      {criterion("fact:BIRT", "after", "200 B.C."), {"100 B.C."}, true},
      {criterion("fact:BIRT", "after", "MAR 100 B.C."), {"APR 100 B.C."}, true},
      {criterion("fact:BIRT", "notEquals", "1850"), none, true},
      {criterion("fact:BIRT", "notEquals", "1850"), {std::nullopt}, true},
      {criterion("fact:BIRT", "notEquals", "1850"), {"the war"}, true},
      {criterion("fact:BIRT", "notEquals", "1850"), {"the war", "1850"}, false},
      {criterion("anyFactDate", "equals", "1850"), {"1850"}, true},
      // Words are substrings; all of them, or any with matchAll off.
      {criterion("name", "contains", "john  smith"), {"Johnny Smith"}, true},
      {criterion("name", "contains", "john smith"), {"Anna Smithson"}, false},
      {any_word(criterion("name", "contains", "john smith")), {"Anna Smithson"}, true},
      {criterion("name", "notContains", "ÉVA"), {"éva Kiss"}, false},
      {criterion("fact:BIRT", "contains", "oslo", "place"), {"Oslo, Norway"}, true},
      // Whole texts without regard to case.
      {criterion("name", "equals", " JOHN SMITH "), {"John Smith"}, true},
      {criterion("name", "equals", "JOHN SMITH"), {"John Henry Smith"}, false},
      {criterion("fact:NAME", "equals", "john smith"), {"John Smith"}, true},
      // Codes.
      {criterion("sex", "equals", "female"), {"F"}, true},
      {criterion("sex", "equals", "female"), {"f"}, true},
      {criterion("sex", "equals", "Unknown"), {"U"}, true},
      {criterion("sex", "equals", "x"), {"X"}, true},
      {criterion("fact:SEX", "notEquals", "m"), {"F"}, true},
      {criterion("childType", "equals", "unknown"), {"unknown"}, true},
      {criterion("childType", "equals", "Birth"), {"birth"}, true},
      {criterion("unionStatus", "equals", "ongoing"), {"ongoingx"}, false},
      // Numbers; values that do not read are skipped.
      {criterion("spouseCount", "greaterThan", "1"), {"2"}, true},
      {criterion("spouseCount", "greaterThan", "1"), {"1"}, false},
      {criterion("spouseCount", "after", "+1"), {"2"}, true},
      {criterion("spouseCount", "before", "1"), {"0"}, true},
      {criterion("spouseCount", "lessThan", "-1"), {"x"}, false},
      {criterion("spouseCount", "equals", "0"), {"0"}, true},
      {criterion("spouseCount", "notEquals", "0"), {"0"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passes(c.criterion, c.values), c.passes)
        << c.criterion.subject << " " << c.criterion.condition << " " << c.criterion.value;
  }
}

TEST(FilterValues, WordsAndSexCodes) {
  EXPECT_EQ(lowercase_words("  Ab  \tCD\nef "), (std::vector<std::string>{"ab", "cd", "ef"}));
  EXPECT_TRUE(lowercase_words(" \t").empty());
  EXPECT_EQ(lowercase_words("\u0130"), (std::vector<std::string>{"i\u0307"}));
  // A capital sigma at the end of a word becomes the final form, even though another word follows
  // in the text.
  EXPECT_EQ(lowercase_words("\u039f\u0394\u039f\u03a3 X"),
            (std::vector<std::string>{"\u03bf\u03b4\u03bf\u03c2", "x"}));
  for (const char* male : {"m", "M", "male", "MALE"}) EXPECT_EQ(sex_code(male), "M");
  for (const char* female : {"f", "Female"}) EXPECT_EQ(sex_code(female), "F");
  for (const char* unknown : {"u", "unKnown"}) EXPECT_EQ(sex_code(unknown), "U");
  // Text that is no known sex code comes back unchanged, not uppercased, so the match of "x" with
  // "X" in the table above needs a comparison that ignores case.
  EXPECT_EQ(sex_code("x"), "x");
}

}  // namespace
}  // namespace kvr_store::filters
