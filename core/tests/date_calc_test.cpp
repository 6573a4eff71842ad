/*
 * Tests date arithmetic on typed genealogical dates: the bounds a date allows, the difference
 * between two dates, and the date found from another date and an age. Most tests run a table of
 * cases through one function and compare every part of the result, including the exact wording.
 * The rules build on each other, since differences and ages follow from the lower and upper bounds
 * that the date_span cases set out. The last tests cover the JSON form of the results and of the
 * age direction.
 */
#include "kvr_core/date_calc.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kvr_core/json_writer.hpp"

namespace kvr_core::date_calc {
namespace {

// Shared by the cases that go out of range, so the wording is kept in one place.
constexpr std::string_view OUT_OF_RANGE =
    "the result lies outside the years the Date Calculator can show";

// Zero takes the plural, as in "0 months"; only one is singular.
TEST(YmdText, NamesEachUnitSingularOnlyForOne) {
  const struct {
    Ymd ymd;
    const char* text;
  } cases[] = {
      {{1, 0, 1}, "1 year, 0 months, 1 day"},
      {{50, 2, 14}, "50 years, 2 months, 14 days"},
      {{0, 1, 0}, "0 years, 1 month, 0 days"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ymd.text(), c.text);
}

TEST(DateSpan, BoundsEachKindOfDate) {
  using D = CalendarDate;
  // A year or month covers all its days, so February ends on the 28th in 1900 but on the 29th in
  // 2000 and 2004. BEF and AFT exclude the period they name: BEF 1900 ends on 31 Dec 1899. They
  // also have no estimate, while FROM and TO use the bound they give. The estimate for BET 1900
  // AND 1910 is the middle day: the last day is 4016 days after the first, and 2008 days on is 2
  // Jul 1905.
  const struct {
    const char* text;
    std::optional<D> lower, upper, estimate;
    bool approximate;
  } cases[] = {
      {"4 Dec 1870", D{1870, 12, 4}, D{1870, 12, 4}, D{1870, 12, 4}, false},
      {"1900", D{1900, 1, 1}, D{1900, 12, 31}, D{1900, 1, 1}, false},
      {"Feb 1900", D{1900, 2, 1}, D{1900, 2, 28}, D{1900, 2, 1}, false},
      {"Feb 2000", D{2000, 2, 1}, D{2000, 2, 29}, D{2000, 2, 1}, false},
      {"Feb 2004", D{2004, 2, 1}, D{2004, 2, 29}, D{2004, 2, 1}, false},
      {"Apr 2004", D{2004, 4, 1}, D{2004, 4, 30}, D{2004, 4, 1}, false},
      {"BEF 1900", std::nullopt, D{1899, 12, 31}, std::nullopt, false},
      {"AFT 1900", D{1901, 1, 1}, std::nullopt, std::nullopt, false},
      {"AFT Feb 1900", D{1900, 3, 1}, std::nullopt, std::nullopt, false},
      {"BET 1900 AND 1910", D{1900, 1, 1}, D{1910, 12, 31}, D{1905, 7, 2}, false},
      {"FROM 1900", D{1900, 1, 1}, std::nullopt, D{1900, 1, 1}, false},
      {"TO 1900", std::nullopt, D{1900, 12, 31}, D{1900, 12, 31}, false},
      {"ABT 1900", D{1900, 1, 1}, D{1900, 12, 31}, D{1900, 1, 1}, true},
  };
  for (const auto& c : cases) {
    const auto span = date_span(c.text, false);
    // Stops the test with the error text before span is dereferenced below.
    ASSERT_TRUE(span.has_value()) << c.text << ": " << span.error().message();
    EXPECT_EQ(span->lower, c.lower) << c.text;
    EXPECT_EQ(span->upper, c.upper) << c.text;
    EXPECT_EQ(span->estimate, c.estimate) << c.text;
    EXPECT_EQ(span->approximate, c.approximate) << c.text;
  }
}

// One question and its full answer. An empty nominal, min or max means that the dates leave that
// figure unknown.
struct DifferenceCase {
  const char* first;
  const char* second;
  bool month_first;
  // approximate reports an ABT date, while exact needs two single days without one. reversed means
  // that the second date is the earlier.
  bool exact, approximate, reversed;
  std::optional<Ymd> nominal, min, max;
  // from and to keep the order of entry even when reversed is set, with the dates rewritten in
  // standard form: "4/12/20" becomes "4 Dec 2020".
  const char* from;
  const char* to;
  const char* text;
};

TEST(DateDifference, AnswersEachShapeOfQuestion) {
  // nominal runs between the estimates, min from the end of the earlier date to the start of the
  // later, and max from start to end. For 1900 and 1950, min runs from 31 Dec 1900 to 1 Jan 1950,
  // which is 49 years and 1 day, and max from 1 Jan 1900 to 31 Dec 1950. Overlapping dates give a
  // min of zero. Months are clamped to their length: 31 Jan 1901 plus a month is 28 Feb, so 1 Mar
  // is one day more.
  const DifferenceCase cases[] = {
      {"1 Jan 1900", "15 Mar 1950", false, true, false, false, Ymd{50, 2, 14}, Ymd{50, 2, 14},
       Ymd{50, 2, 14}, "1 Jan 1900", "15 Mar 1950", "50 years, 2 months, 14 days"},
      {"31 Jan 1901", "1 Mar 1901", false, true, false, false, Ymd{0, 1, 1}, Ymd{0, 1, 1},
       Ymd{0, 1, 1}, "31 Jan 1901", "1 Mar 1901", "0 years, 1 month, 1 day"},
      {"29 Feb 2000", "28 Feb 2001", false, true, false, false, Ymd{1, 0, 0}, Ymd{1, 0, 0},
       Ymd{1, 0, 0}, "29 Feb 2000", "28 Feb 2001", "1 year, 0 months, 0 days"},
      {"1900", "1950", false, false, false, false, Ymd{50, 0, 0}, Ymd{49, 0, 1}, Ymd{50, 11, 30},
       "1900", "1950", "Abt. 50 years"},
      {"1950", "1900", false, false, false, true, Ymd{50, 0, 0}, Ymd{49, 0, 1}, Ymd{50, 11, 30},
       "1950", "1900", "Abt. 50 years"},
      {"Jan 1900", "Jan 1900", false, false, false, false, Ymd{0, 0, 0}, Ymd{0, 0, 0},
       Ymd{0, 0, 30}, "Jan 1900", "Jan 1900", "0 years"},
      {"ABT 1900", "1950", false, false, true, false, Ymd{50, 0, 0}, Ymd{49, 0, 1}, Ymd{50, 11, 30},
       "ABT 1900", "1950", "Abt. 50 years"},
      {"1 Jan 1900", "ABT 1 Jan 1950", false, false, true, false, Ymd{50, 0, 0}, Ymd{50, 0, 0},
       Ymd{50, 0, 0}, "1 Jan 1900", "ABT 1 Jan 1950", "Abt. 50 years"},
      {"TO 1900", "1950", false, false, false, false, Ymd{49, 0, 1}, Ymd{49, 0, 1}, std::nullopt,
       "TO 1900", "1950", "At least 49 years"},
      {"FROM 1900", "1950", false, false, false, false, Ymd{50, 0, 0}, std::nullopt,
       Ymd{50, 11, 30}, "FROM 1900", "1950", "At most 50 years"},
      {"BEF 1900", "1950", false, false, false, false, std::nullopt, Ymd{50, 0, 1}, std::nullopt,
       "BEF 1900", "1950", "At least 50 years"},
      {"AFT 1900", "1950", false, false, false, false, std::nullopt, std::nullopt, Ymd{49, 11, 30},
       "AFT 1900", "1950", "At most 49 years"},
      {"BET 1900 AND 1910", "1950", false, false, false, false, Ymd{44, 5, 30}, Ymd{39, 0, 1},
       Ymd{50, 11, 30}, "BET 1900 AND 1910", "1950", "Abt. 44 years"},
      {"BEF 1900", "AFT 1950", false, false, false, false, std::nullopt, Ymd{51, 0, 1},
       std::nullopt, "BEF 1900", "AFT 1950", "At least 51 years"},
      {"TO 1900", "FROM 1950", false, false, false, false, Ymd{49, 0, 1}, Ymd{49, 0, 1},
       std::nullopt, "TO 1900", "FROM 1950", "At least 49 years"},
      {"4/12/20", "2020", false, false, false, true, Ymd{0, 11, 3}, Ymd{0, 0, 0}, Ymd{0, 11, 3},
       "4 Dec 2020", "2020", "0 years"},
      {"4/12/20", "2020", true, false, false, true, Ymd{0, 3, 11}, Ymd{0, 0, 0}, Ymd{0, 3, 11},
       "12 Apr 2020", "2020", "0 years"},
      {"1 Jan 1950", "31 Dec 1950", false, true, false, false, Ymd{0, 11, 30}, Ymd{0, 11, 30},
       Ymd{0, 11, 30}, "1 Jan 1950", "31 Dec 1950", "0 years, 11 months, 30 days"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " to " + c.second);
    const auto got = date_difference(c.first, c.second, c.month_first);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->exact, c.exact);
    EXPECT_EQ(got->approximate, c.approximate);
    EXPECT_EQ(got->reversed, c.reversed);
    EXPECT_EQ(got->nominal, c.nominal);
    EXPECT_EQ(got->min, c.min);
    EXPECT_EQ(got->max, c.max);
    EXPECT_EQ(got->from, c.from);
    EXPECT_EQ(got->to, c.to);
    // The text is full only for exact answers. Otherwise it gives years alone, with "At least" or
    // "At most" when only one limit is known, and "Abt." when both are, unless the count is zero.
    EXPECT_EQ(got->text, c.text);
  }
}

// An error in one date names that date, while a problem that lies in the pair, such as two open
// ends on the same side, has no prefix.
TEST(DateDifference, PrefixesTheFailingDate) {
  const struct {
    const char* first;
    const char* second;
    std::string message;
  } cases[] = {
      {"AFT 1900", "AFT 1950", "both dates are open-ended; no span can be calculated"},
      {"BEF 1900", "BEF 1950", "both dates are open-ended; no span can be calculated"},
      {"1900", "", "Second date: enter a date"},
      {"", "1900", "First date: enter a date"},
      {"1700 B.C.", "1900", "First date: B.C. dates are not supported by the Date Calculator"},
      {"1900", "BET 1910 AND 1900", "Second date: \"BET 1910 AND 1900\" ends before it starts"},
  };
  for (const auto& c : cases) {
    const auto got = date_difference(c.first, c.second, false);
    ASSERT_FALSE(got.has_value()) << c.first << " to " << c.second;
    EXPECT_EQ(got.error().message(), c.message);
  }
}

// Compares with the message of date_span instead of fixed text, so the wording for unreadable
// dates can change without breaking this test. Only the prefix is pinned.
TEST(DateDifference, PassesOnTheEntryCheckersOwnMessage) {
  for (const char* text : {"xyz", "Dec"}) {
    const auto span = date_span(text, false);
    ASSERT_FALSE(span.has_value()) << text;
    const auto first = date_difference(text, "1900", false);
    const auto second = date_difference("1900", text, false);
    ASSERT_FALSE(first.has_value());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(first.error().message(), "First date: " + span.error().message());
    EXPECT_EQ(second.error().message(), "Second date: " + span.error().message());
  }
}

struct AgeCase {
  const char* text;
  std::uint32_t years;
  // Unset differs from zero: 30 years alone allows a whole year of dates, while 30 years, 0 months
  // and 0 days points to one day.
  std::optional<std::uint32_t> months, days;
  // birth counts back from the date to the birth; event counts forward from the birth to the
  // event.
  AgeDirection direction;
  const char* range;
  const char* estimate;
  bool exact;
};

TEST(DateFromAge, FindsTheRangeTheAgeAllows) {
  using enum AgeDirection;
  // Someone aged 30 on 4 Dec 1870 was born from 5 Dec 1839, as a day earlier would make them 31,
  // to 4 Dec 1840. Giving months narrows this to a month, and giving days to a single day. A range
  // that fills a calendar year is written as that year. For 31 Mar 1900 plus one month, the start
  // is clamped to 30 Apr and the end is 29 May, a month after that date less a day. Years pass
  // through 0 to negative numbers, with 0 and -400 as leap years but not -100.
  const AgeCase cases[] = {
      {"4 Dec 1870", 30, {}, {}, birth, "BET 5 Dec 1839 AND 4 Dec 1840", "ABT 1840", false},
      {"4 Dec 1870", 30, 2, {}, birth, "BET 5 Sep 1840 AND 4 Oct 1840", "ABT 1840", false},
      {"4 Dec 1870", 30, 2, 3, birth, "1 Oct 1840", "1 Oct 1840", true},
      {"1870", 21, {}, {}, event, "BET 1 Jan 1891 AND 30 Dec 1892", "ABT 1892", false},
      {"1 Jan 1870", 0, {}, {}, event, "1870", "ABT 1870", false},
      {"ABT 4 Dec 1870", 30, 0, 0, birth, "ABT 4 Dec 1840", "ABT 4 Dec 1840", false},
      {"ABT 1870", 21, {}, {}, event, "BET 1 Jan 1891 AND 30 Dec 1892", "ABT 1892", false},
      {"FROM 1900 TO 1910", 5, {}, {}, event, "BET 1 Jan 1905 AND 30 Dec 1916", "ABT 1911", false},
      {"31 Jan 1900", 0, 1, 0, event, "28 Feb 1900", "28 Feb 1900", true},
      {"31 Jan 2000", 0, 1, 0, event, "29 Feb 2000", "29 Feb 2000", true},
      {"31 Mar 1900", 0, 1, {}, event, "BET 30 Apr 1900 AND 29 May 1900", "ABT 1900", false},
      // Day arithmetic across the start of the count and into years before year 1.
      {"1 Jan 1970", 0, 0, 1, birth, "31 Dec 1969", "31 Dec 1969", true},
      {"1 Mar 1900", 1900, 0, 1, birth, "29 Feb 0", "29 Feb 0", true},
      {"1 Mar 1900", 2000, 0, 1, birth, "28 Feb -100", "28 Feb -100", true},
      {"1 Mar 1900", 2300, 0, 1, birth, "29 Feb -400", "29 Feb -400", true},
      {"1900", 1901, {}, {}, birth, "BET 2 Jan -2 AND 31 Dec -1", "ABT -1", false},
      {"1 Jan 1900", 1901, {}, {}, birth, "BET 2 Jan -2 AND 1 Jan -1", "ABT -2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (" at " + std::to_string(c.years)));
    const auto got = date_from_age(c.text, c.years, c.months, c.days, c.direction, false);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->range, c.range);
    EXPECT_EQ(got->estimate, c.estimate);
    // An ABT date is never exact here, even when the age is given to the day.
    EXPECT_EQ(got->exact, c.exact);
  }
}

TEST(DateFromAge, RefusesWhatItCannotAnswer) {
  // As years this is out of range, but as days it is only about 11.8 million years, which the last
  // case expects to succeed.
  constexpr auto MAX_YEARS = std::numeric_limits<std::uint32_t>::max();
  const struct {
    const char* text;
    std::uint32_t years;
    std::optional<std::uint32_t> months, days;
    AgeDirection direction;
    // An empty message marks a case that must succeed.
    std::string message;
  } cases[] = {
      {"BEF 1900",
       30,
       {},
       {},
       AgeDirection::birth,
       "\"BEF 1900\" is open-ended; enter a date with both bounds"},
      {"BEF 1900",
       30,
       12,
       {},
       AgeDirection::birth,
       "\"BEF 1900\" is open-ended; enter a date with both bounds"},
      {"FROM 1900",
       30,
       {},
       {},
       AgeDirection::event,
       "\"FROM 1900\" is open-ended; enter a date with both bounds"},
      {"1900", 30, 12, {}, AgeDirection::birth, "months must be between 0 and 11"},
      {"", 30, {}, {}, AgeDirection::birth, "enter a date"},
      {"1700 B.C.",
       30,
       {},
       {},
       AgeDirection::birth,
       "B.C. dates are not supported by the Date Calculator"},
      {"1900", MAX_YEARS, 11, {}, AgeDirection::event, std::string(OUT_OF_RANGE)},
      {"1900", MAX_YEARS, 11, MAX_YEARS, AgeDirection::birth, std::string(OUT_OF_RANGE)},
      {"1 Jan 1900", 0, 0, MAX_YEARS, AgeDirection::event, ""},
  };
  // The case with BEF 1900 and 12 months has two errors and expects the open-ended message, so the
  // date must be checked before the months.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = date_from_age(c.text, c.years, c.months, c.days, c.direction, false);
    if (c.message.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message();  // large, but within range
      continue;
    }
    // On an unexpected success, the range that came back is printed.
    ASSERT_FALSE(got.has_value()) << got->range;
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(DateCalcJson, WritesFieldsInDeclaredOrder) {
  const auto difference = date_difference("TO 1900", "1950", false);
  ASSERT_TRUE(difference.has_value());
  // Compares the whole text, so the order of the fields counts. The unknown max must appear as
  // null instead of being left out.
  EXPECT_EQ(json::to_text(*difference),
            R"({"exact":false,"approximate":false,"reversed":false,)"
            R"("nominal":{"years":49,"months":0,"days":1},)"
            R"("min":{"years":49,"months":0,"days":1},"max":null,"from":"TO 1900",)"
            R"("to":"1950","text":"At least 49 years"})");
  // Built by hand, without any calculation, so only the writing is tested.
  EXPECT_EQ(json::to_text(DateFromAge{"1870", "ABT 1870", false}),
            R"({"range":"1870","estimate":"ABT 1870","exact":false})");
}

TEST(DateCalcJson, AgeDirectionTravelsAsItsText) {
  // Both directions must survive being written and read back.
  for (AgeDirection direction : {AgeDirection::birth, AgeDirection::event}) {
    const std::string text = json::to_text(direction);
    auto back = json::read_text(text, json::DefaultReader<AgeDirection>{});
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, direction);
  }
  EXPECT_EQ(json::to_text(AgeDirection::event), R"("event")");
  // Names are case-sensitive, so "Birth" is refused. The column is that of the last character
  // read: 7 for "Birth" with its quotes, 4 for null.
  const std::pair<const char*, const char*> refused[] = {
      {R"("Birth")", "unknown variant `Birth`, expected `birth` or `event` at line 1 column 7"},
      {"0", "invalid type: integer `0`, expected variant identifier at line 1 column 1"},
      {"null", "invalid type: unit value, expected variant identifier at line 1 column 4"},
  };
  for (auto [text, message] : refused) {
    // Calls the reader by name, where the loop above went through DefaultReader.
    auto got = json::read_text(text, read_age_direction);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().message(), message);
  }
}

}  // namespace
}  // namespace kvr_core::date_calc
