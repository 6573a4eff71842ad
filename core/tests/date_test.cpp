/*
 * Pins the date code in both directions: parse_date turns free text into a DateValue, and the
 * value is written out as display text, GEDCOM text, sort keys and JSON. PARSE_CASES and
 * WRITE_CASES each serve a one-way test and the shared round-trip test, where rows that lose
 * something in writing opt out through round_trips. Text that cannot be read as a date becomes a
 * Phrase instead of an error. Later tests take the steps of reading one at a time, from cleaning
 * up ranges and keywords to reading points, eras and month names.
 */
#include "kvr_core/date.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "date_printers.hpp"
#include "date_text.hpp"

namespace {

using namespace kvr_core::date;
using Mod = DateModifier;
using std::nullopt;
namespace json = kvr_core::json;

// The arguments run from year to day, so pt(nullopt, 12, 5) is 5 December without a year. Anything
// not set keeps the DatePart default: Gregorian, not B.C., no double year.
DatePart pt(std::optional<std::int32_t> year, std::optional<std::uint8_t> month = nullopt,
            std::optional<std::uint8_t> day = nullopt) {
  DatePart p;
  p.year = year;
  p.month = month;
  p.day = day;
  return p;
}
// The era is a flag beside a positive year: 44 B.C. is year 44 with bc set. A negative year such
// as pt(-5) is a different value and is written differently. Like the next two helpers, this one
// takes and returns a copy, so calls can be nested.
DatePart bc(DatePart p) {
  p.bc = true;
  return p;
}
// `d` is the number after the slash, 51 for 1750/51 and 1 for 1700/01, not the full second year. A
// value holding 1751 is also written 1750/51, but it reads back as 51.
DatePart dual(DatePart p, std::int32_t d) {
  p.dual_year = d;
  return p;
}
DatePart in(Calendar c, DatePart p) {
  p.calendar = c;
  return p;
}
// Before, After, Between and FromTo are kinds, while about, estimated, calculated and interpreted
// are modifiers, so the two can be combined. `phrase` holds the words in parentheses after an
// interpreted date and is separate from the Phrase kind.
DateValue val(DateKind kind, Mod modifier = Mod::None,
              std::optional<std::string> phrase = nullopt) {
  return DateValue{modifier, std::move(kind), std::move(phrase)};
}
DateValue exact(DatePart p, Mod modifier = Mod::None) { return val(Exact{p}, modifier); }
// The words go into the kind, and the value's own `phrase` stays empty.
DateValue phrase(std::string text, Mod modifier = Mod::None) {
  return val(Phrase{std::move(text)}, modifier);
}

// Shared by rows whose different spellings must give the same value. They stand above PARSE_CASES
// because its rows copy them while it is being initialised.
const DateValue Y1900_1910 = val(Between{pt(1900), pt(1910)});
const DateValue FROM_1900_TO_1910 = val(FromTo{pt(1900), pt(1910)});

struct ParseCase {
  std::string_view text;
  DateValue expected;
  bool round_trips = true;  // parse(gedcom_text(value)) gives the value back
};

// Reading is more lenient here than at entry: Dec 5, BET 1900 and ABT EST 1900 are refused there
// but have a value here. Without a month or an era, a short number is a day, so 5 is day 5, while
// 5 BC is a year. With a month, the last number is the year: Dec 4 20 means the year 20, although
// 4/12/20 means 2020. A later year replaces an earlier one, as in 12 Dec 1920 1930. A keyword or
// range that lacks a readable date keeps the whole text as a phrase.
const ParseCase PARSE_CASES[] = {
    {"", phrase("")},
    {"   ", phrase("")},
    {"4 Dec 2020", exact(pt(2020, 12, 4))},
    {"  4 \u00A0 DEC\t2020 ", exact(pt(2020, 12, 4))},
    {"Dec 1920", exact(pt(1920, 12))},
    {"1870", exact(pt(1870))},
    {"Dec 5", exact(pt(nullopt, 12, 5))},
    {"5", exact(pt(nullopt, nullopt, 5))},
    {"12 1920", exact(pt(1920, nullopt, 12))},
    {"12 Dec 1920 1930", exact(pt(1930, 12, 12))},
    {"Dec 4 20", exact(pt(20, 12, 4))},  // with a month, the last of two numbers is the year
    {"4 20", exact(pt(nullopt, nullopt, 4))},
    {"4-Dec-2020", exact(pt(2020, 12, 4))},
    {"1900-02-03", exact(pt(1900, 2, 3))},
    {"1900-13-01", exact(pt(1900, 13, 1)), false},  // month 13 is written as a number
    {"4/12/20", exact(pt(2020, 12, 4))},
    {"4.12.1920", exact(pt(1920, 12, 4))},
    {"13/13/20", phrase("13/13/20")},
    // qualifiers and keyword synonyms
    {"abt. 1900", exact(pt(1900), Mod::About)},
    {"c. 1900", exact(pt(1900), Mod::About)},
    {"Circa 1900", exact(pt(1900), Mod::About)},
    {"cal 1900", exact(pt(1900), Mod::Calculated)},
    {"ABT EST 1900", exact(pt(1900), Mod::Estimated)},
    {"EST ABT 1900", exact(pt(1900), Mod::Estimated)},
    {"bef 1900", val(Before{pt(1900)})},
    {"by 1900", val(Before{pt(1900)})},
    {"after: 1900", val(After{pt(1900)})},
    {"abt 1900-1910", exact(pt(1900), Mod::About)},  // a qualified dash is no range
    {"1 Jan 1900-1910", exact(pt(1910, 1, 1))},
    // ranges
    {"between 1900 and 1910", Y1900_1910},
    {"1900-1910", Y1900_1910},
    {"1900\u20131910", Y1900_1910},
    {"btw 1900 \u2014 1910", Y1900_1910},
    {"between 1850-1860", val(Between{pt(1850), pt(1860)})},
    {"Bet. 1 Jan 1900 and 5 Feb 1901", val(Between{pt(1900, 1, 1), pt(1901, 2, 5)})},
    {"ABT BET 1900 AND 1910", val(Between{pt(1900), pt(1910)}, Mod::About)},
    {"BET 1900", exact(pt(1900))},
    {"from 1900 to 1910", FROM_1900_TO_1910},
    {"range 1900 to 1910", FROM_1900_TO_1910},
    {"from 1900", val(FromTo{pt(1900), nullopt})},
    {"to 1910", val(FromTo{nullopt, pt(1910)})},
    // interpreted dates and phrases
    {"INT 1900 (from the census)", val(Exact{pt(1900)}, Mod::Interpreted, "from the census")},
    // a phrase keeps the words as typed, so that it reads back as written
    {"INT 1900 (moved to town)", val(Exact{pt(1900)}, Mod::Interpreted, "moved to town")},
    {"INT 1900 (born   before c. 1850)",
     val(Exact{pt(1900)}, Mod::Interpreted, "born   before c. 1850")},
    {"INT 1916 (in the 1914\u20131918 war)",
     val(Exact{pt(1916)}, Mod::Interpreted, "in the 1914\u20131918 war")},
    {"INT 1900", val(Exact{pt(1900)}, Mod::Interpreted)},
    {"ABT INT 1900", val(Exact{pt(1900)}, Mod::Interpreted)},
    {"(unknown)", phrase("unknown")},
    {"(before the war)", phrase("before the war")},
    {"(died before the war)", phrase("died before the war")},
    {"(a  to  b)", phrase("a  to  b")},
    {"(sometime \u2013 later)", phrase("sometime \u2013 later")},
    {"sometime in spring", phrase("sometime in spring")},
    {"1850?", phrase("1850?")},
    // a keyword with no readable point keeps the text it was read from
    {"BEF the war", phrase("BEF the war")},
    {"INT sometime", phrase("INT sometime")},
    {"from spring", phrase("from spring")},
    {"died before the war", phrase("died before the war")},
    {"sometime \u2013 later", phrase("sometime \u2013 later")},
    // a range with an unreadable end would read back as another range or as a plain date
    {"BET x AND 1900", phrase("BET x AND 1900")},
    {"BET 1900 AND x", phrase("BET 1900 AND x")},
    {"from x to 1910", phrase("from x to 1910")},
    {"from 1900 to x", phrase("from 1900 to x")},
    {"abt \u2013 1900", phrase("abt \u2013 1900")},
    {"ABT sometime", phrase("ABT sometime", Mod::About), false},  // a phrase has no modifier
    // eras
    {"44 BC", exact(bc(pt(44)))},
    {"5 BC", exact(bc(pt(5)))},
    {"4 Dec 20 AD", exact(pt(20, 12, 4))},
    {"44BC", phrase("44BC")},
    {"1900 AD", exact(pt(1900))},
    {"5 Dec 44 B.C.", exact(bc(pt(44, 12, 5)))},
    {"-0044-03-15", exact(bc(pt(44, 3, 15)))},
    {"1750/51 B.C.", exact(bc(dual(pt(1750), 51)))},
    // double-dated years
    {"1 JAN 1700/01", exact(dual(pt(1700, 1, 1), 1))},
    {"1750/51", exact(dual(pt(1750), 51))},
    {"Dec. 4, 1750/51", exact(dual(pt(1750, 12, 4), 51))},
    // calendar escapes
    {"@#DJULIAN@ 1 JAN 1700", exact(in(Calendar::Julian, pt(1700, 1, 1)))},
    {"@#DJULIAN@ MAR 1700", exact(in(Calendar::Julian, pt(1700, 3)))},
    {"@#DJULIAN@ 1700", exact(in(Calendar::Julian, pt(1700)))},
    {"@#DHEBREW@ 1 TSH 5700", exact(in(Calendar::Hebrew, pt(5700, 1, 1)))},
    {"@#DHEBREW@ 2 TVT 5758", exact(in(Calendar::Hebrew, pt(5758, 4, 2)))},
    {"@#DHEBREW@ ELL 5758", exact(in(Calendar::Hebrew, pt(5758, 13)))},
    {"@#DHEBREW@ 1 JAN 5700", exact(in(Calendar::Hebrew, pt(5700, nullopt, 1)))},
    {"@#DFRENCH R@ 2 PLUV 1", exact(in(Calendar::FrenchRepublican, pt(1, 5, 2)))},
    {"@#DFRENCH R@ 2 PLUV 0001", exact(in(Calendar::FrenchRepublican, pt(1, 5, 2)))},
    {"@#DFRENCH R@ COMP 0012", exact(in(Calendar::FrenchRepublican, pt(12, 13)))},
    {"@#DJULIAN@ 1 TSH 1700", exact(in(Calendar::Julian, pt(1700, nullopt, 1)))},
    // GEDCOM 7.0's calendar words
    {"JULIAN 1 JAN 1700", exact(in(Calendar::Julian, pt(1700, 1, 1)))},
    {"HEBREW 2 TVT 5758", exact(in(Calendar::Hebrew, pt(5758, 4, 2)))},
    {"FRENCH_R 2 PLUV 12", exact(in(Calendar::FrenchRepublican, pt(12, 5, 2)))},
    {"GREGORIAN 44 BCE", exact(bc(pt(44)))},
    {"ABT JULIAN 1700", exact(in(Calendar::Julian, pt(1700)), Mod::About)},
    {"BET JULIAN 1700 AND HEBREW 5758",
     val(Between{in(Calendar::Julian, pt(1700)), in(Calendar::Hebrew, pt(5758))})},
    {"julian 1700", exact(pt(1700))},  // a calendar word in capitals only
    {"@#DFRENCH R@ 1812", exact(in(Calendar::FrenchRepublican, pt(1812)))},
    {"@#D french @ 1812", exact(in(Calendar::FrenchRepublican, pt(1812)))},
    {"@#DROMAN@ 1900", exact(in(Calendar::Unknown, pt(1900)))},
    {"@#D@X@ 1900", exact(in(Calendar::Unknown, pt(1900)))},
    {"@#DJULIAN@", phrase("@#DJULIAN@")},
    {"BEF @#DJULIAN@ 1700", val(Before{in(Calendar::Julian, pt(1700))})},
    {"@#DHEBREW@ BET 5700 AND @#DJULIAN@ 1700",
     val(Between{in(Calendar::Hebrew, pt(5700)), in(Calendar::Julian, pt(1700))})},
    {"FROM @#DJULIAN@ 1700 TO 1710", val(FromTo{in(Calendar::Julian, pt(1700)), pt(1710)})},
    {"1 Jan 1700 @#DJULIAN@", exact(pt(1700, 1, 1))},
    // numbers that do not fit, and signs
    {"99999999999", phrase("99999999999")},
    {"1 Jan 99999999999", exact(pt(nullopt, 1, 1))},
    {"1750/99999999999", exact(pt(1750))},
    {"-5 1900", exact(pt(1900))},  // a negative day is no day
    {"-5", phrase("-5")},
    {"+5 1900", exact(pt(1900, nullopt, 5))},
};

TEST(ParseDate, ReadsEveryForm) {
  // Values are compared, not texts, so a calendar, modifier or double year lost in reading shows
  // up even where the year is right.
  for (const auto& c : PARSE_CASES) EXPECT_EQ(parse_date(c.text), c.expected) << c.text;
}

struct WriteCase {
  DateValue value;
  std::string_view display;
  std::string_view gedcom;
  // A key is an era digit, 1 for B.C., then the year padded to eight characters, then month and
  // day with two digits each. 4 Dec 2020 gives 0, 00002020, 12 and 04. A missing month or day
  // counts as 01, and a missing year means no key. Values too wide for their field make the key
  // longer instead of being cut: the year 123456789 gives 14 characters.
  std::optional<std::string> key1;
  // Belongs to the end of a range. A single date repeats its first key here, and an open end has
  // none.
  std::optional<std::string> key2;
  // False where the text says less than the value: BEF drops the About modifier, FROM and TO drop
  // Estimated, and a FromTo with neither end is written as an empty text, which reads as an empty
  // phrase.
  bool round_trips = true;
};

// Years below 100 are padded to four characters, 44 to 0044, because a bare 44 would read as a
// day. With B.C. after it the era already marks the year, so no padding is added. The sign counts
// towards the width, giving -005. The row with the lowest 32-bit number needs its last two digits,
// 48, although its absolute value does not fit the type.
const WriteCase WRITE_CASES[] = {
    {exact(pt(2020, 12, 4)), "4 Dec 2020", "4 DEC 2020", "0000020201204", "0000020201204"},
    {exact(pt(1900)), "1900", "1900", "0000019000101", "0000019000101"},
    {exact(pt(1920, 12)), "Dec 1920", "DEC 1920", "0000019201201", "0000019201201"},
    {exact(pt(nullopt, 12, 5)), "5 Dec", "5 DEC", nullopt, nullopt},
    {exact(pt(nullopt, nullopt, 5)), "5", "5", nullopt, nullopt},
    {exact(pt(1900), Mod::About), "ABT 1900", "ABT 1900", "0000019000101", "0000019000101"},
    {exact(pt(1900), Mod::Calculated), "CAL 1900", "CAL 1900", "0000019000101", "0000019000101"},
    {val(Before{pt(1900)}, Mod::About), "BEF 1900", "BEF 1900", "0000019000101", "0000019000101",
     false},
    {val(After{pt(1900, 6)}), "AFT Jun 1900", "AFT JUN 1900", "0000019000601", "0000019000601"},
    {val(Between{pt(1900), pt(1910)}, Mod::About), "ABT BET 1900 AND 1910", "ABT BET 1900 AND 1910",
     "0000019000101", "0000019100101"},
    {val(Between{pt(nullopt, 1), pt(1910)}), "BET Jan AND 1910", "BET JAN AND 1910", nullopt,
     "0000019100101"},
    {val(FromTo{pt(1900), pt(1910)}, Mod::Estimated), "FROM 1900 TO 1910", "FROM 1900 TO 1910",
     "0000019000101", "0000019100101", false},
    {val(FromTo{pt(1900), nullopt}), "FROM 1900", "FROM 1900", "0000019000101", nullopt},
    {val(FromTo{nullopt, pt(1910)}), "TO 1910", "TO 1910", nullopt, "0000019100101"},
    {val(FromTo{nullopt, nullopt}), "", "", nullopt, nullopt, false},
    {phrase("unknown"), "(unknown)", "(unknown)", nullopt, nullopt},
    {phrase("before the war"), "(before the war)", "(before the war)", nullopt, nullopt},
    {phrase(""), "", "", nullopt, nullopt},
    {val(Exact{pt(1900)}, Mod::Interpreted, "from the census"), "INT 1900 (from the census)",
     "INT 1900 (from the census)", "0000019000101", "0000019000101"},
    {val(Exact{pt(1900)}, Mod::Interpreted), "INT 1900", "INT 1900", "0000019000101",
     "0000019000101"},
    // years
    {exact(bc(pt(44))), "44 B.C.", "44 B.C.", "1000000440101", "1000000440101"},
    {exact(pt(44)), "0044", "0044", "0000000440101", "0000000440101"},
    {exact(pt(5)), "0005", "0005", "0000000050101", "0000000050101"},
    {exact(pt(100)), "100", "100", "0000001000101", "0000001000101"},
    {exact(pt(-5)), "-005", "-005", "0-00000050101", "0-00000050101"},
    {exact(pt(123456789, 2, 3)), "3 Feb 123456789", "3 FEB 123456789", "01234567890203",
     "01234567890203"},
    {exact(dual(pt(1700), 1)), "1700/01", "1700/01", "0000017000101", "0000017000101"},
    {exact(dual(pt(1750), 1751)), "1750/51", "1750/51", "0000017500101", "0000017500101", false},
    {exact(bc(dual(pt(1750), 51))), "1750/51 B.C.", "1750/51 B.C.", "1000017500101",
     "1000017500101"},
    {exact(dual(pt(std::numeric_limits<std::int32_t>::min()),
                std::numeric_limits<std::int32_t>::min())),
     "-2147483648/48", "-2147483648/48", "0-21474836480101", "0-21474836480101", false},
    // calendars: every calendar but the Gregorian one is named, so that it reads back
    {exact(in(Calendar::Hebrew, pt(5700, nullopt, 1))), "@#DHEBREW@ 1 5700", "@#DHEBREW@ 1 5700",
     "0000057000101", "0000057000101"},
    {exact(in(Calendar::Hebrew, pt(5758, 4, 2))), "@#DHEBREW@ 2 TVT 5758", "@#DHEBREW@ 2 TVT 5758",
     "0000057580402", "0000057580402"},
    {exact(in(Calendar::Hebrew, pt(5758, 13))), "@#DHEBREW@ ELL 5758", "@#DHEBREW@ ELL 5758",
     "0000057581301", "0000057581301"},
    {exact(in(Calendar::FrenchRepublican, pt(1, 5, 2))), "@#DFRENCH R@ 2 PLUV 0001",
     "@#DFRENCH R@ 2 PLUV 0001", "0000000010502", "0000000010502"},
    {exact(in(Calendar::FrenchRepublican, pt(12, 14))), "@#DFRENCH R@ 14 0012",
     "@#DFRENCH R@ 14 0012", "0000000121401", "0000000121401", false},
    {exact(in(Calendar::Julian, pt(1700, 1, 1))), "@#DJULIAN@ 1 Jan 1700", "@#DJULIAN@ 1 JAN 1700",
     "0000017000101", "0000017000101"},
    {exact(in(Calendar::Julian, pt(1700)), Mod::About), "ABT @#DJULIAN@ 1700",
     "ABT @#DJULIAN@ 1700", "0000017000101", "0000017000101"},
    {val(Exact{in(Calendar::Julian, pt(1700))}, Mod::Interpreted, "old style"),
     "INT @#DJULIAN@ 1700 (old style)", "INT @#DJULIAN@ 1700 (old style)", "0000017000101",
     "0000017000101"},
    {val(Before{in(Calendar::Julian, pt(1700))}), "BEF @#DJULIAN@ 1700", "BEF @#DJULIAN@ 1700",
     "0000017000101", "0000017000101"},
    {exact(in(Calendar::FrenchRepublican, pt(1812))), "@#DFRENCH R@ 1812", "@#DFRENCH R@ 1812",
     "0000018120101", "0000018120101"},
    {exact(in(Calendar::Unknown, pt(1900))), "@#DUNKNOWN@ 1900", "@#DUNKNOWN@ 1900",
     "0000019000101", "0000019000101"},
    // a month outside the tables is written as its number
    {exact(pt(1900, 13, 1)), "1 13 1900", "1 13 1900", "0000019001301", "0000019001301", false},
    {exact(pt(1900, 255, 255)), "255 255 1900", "255 255 1900", "000001900255255",
     "000001900255255", false},
};

// Modifier, calendar and double year leave no trace in the keys: ABT 1900 sorts as 1900, and
// @#DJULIAN@ 1700 has the same key as 1700/01.
TEST(DateText, WritesTextAndSortKeys) {
  for (const auto& c : WRITE_CASES) {
    // The two month tables must differ only in month names: Dec becomes DEC, while keywords,
    // escapes and numbers stay the same.
    EXPECT_EQ(c.value.gedcom_text(DISPLAY_MONTHS), c.display) << c.gedcom;
    EXPECT_EQ(c.value.gedcom_text(GEDCOM_MONTHS), c.gedcom);
    EXPECT_EQ(c.value.sort_keys(), (SortKeys{c.key1, c.key2})) << c.gedcom;
  }
}

// Writing a value and reading the text back must give the same value, calendar, phrase and
// double year included: the GEDCOM writer and the store depend on it.
TEST(DateText, ReadsBackWhatItWrites) {
  for (const auto& c : PARSE_CASES) {
    if (!c.round_trips) continue;
    // Written from the expected value and not from the text in the row, so a spelling such as
    // "Circa 1900" is tested in its standard form, ABT 1900.
    std::string text = c.expected.gedcom_text(GEDCOM_MONTHS);
    EXPECT_EQ(parse_date(text), c.expected) << c.text << " written as " << text;
    // The display text has to read back too, so the reader may not depend on capital month names.
    EXPECT_EQ(parse_date(c.expected.gedcom_text(DISPLAY_MONTHS)), c.expected) << c.text;
  }
  for (const auto& c : WRITE_CASES) {
    if (!c.round_trips) continue;
    // The text comes from the table here, so the reader is tested without help from the writer.
    EXPECT_EQ(parse_date(c.gedcom), c.value) << c.gedcom;
  }
}

TEST(DateText, SortKeysOrderErasAndYears) {
  // The key is taken without a check, so the points passed in need a year; a point without one has
  // no key.
  auto key = [](const DatePart& p) { return *exact(p).sort_keys().first; };
  EXPECT_LT(key(pt(1900, 12, 31)), key(pt(1901)));
  EXPECT_LT(key(pt(2020)), key(bc(pt(1))));      // every date before the era sorts last
  EXPECT_LT(key(bc(pt(44))), key(bc(pt(100))));  // with larger years later
  // The first character is the era digit, and the next eight are the padded year.
  EXPECT_EQ(key(pt(1900)).substr(1, 8), "00001900");
}

// Plain string order is not order in time: it puts 10 B.C. after A.D. 20 and 44 B.C. before 100
// B.C. compare_sort_keys has to turn both round. Only the years run backwards before the era;
// within one year the months run forwards, so March 44 B.C. comes before June 44 B.C.
TEST(DateText, SortKeysCompareByTheDatesTheyStandFor) {
  // value() throws on a text without a key, so a badly chosen case fails the test instead of
  // reading an empty optional.
  auto key = [](std::string_view text) { return parse_date(text).sort_keys().first.value(); };
  struct Case {
    std::string_view earlier, later;
  } cases[] = {
      {"10 B.C.", "20 A.D."},        {"1890", "1900"},
      {"100 B.C.", "44 B.C."},       {"Mar 44 B.C.", "Jun 44 B.C."},
      {"31 Dec 1899", "1 Jan 1900"}, {"1 B.C.", "1 A.D."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_sort_keys(key(c.earlier), key(c.later)), std::strong_ordering::less)
        << c.earlier << " / " << c.later;
    // Checked the other way round as well, because a comparison that answered "less" for any pair
    // would pass the first check.
    EXPECT_EQ(compare_sort_keys(key(c.later), key(c.earlier)), std::strong_ordering::greater)
        << c.later << " / " << c.earlier;
  }
  EXPECT_EQ(compare_sort_keys(key("1900"), key("1900")), std::strong_ordering::equal);
  // Texts that are not keys keep their byte order.
  EXPECT_EQ(compare_sort_keys("abc", "abd"), std::strong_ordering::less);
  // With only one real key the bytes decide: "1" is greater than a key that starts with 0,
  // although as a prefix it would look like the B.C. era.
  EXPECT_EQ(compare_sort_keys("1", key("1900")), "1" <=> key("1900"));
}

TEST(DateJson, WritesOrderedMembersWithNulls) {
  // The whole string is compared, so the order of the members and the nulls for unset fields are
  // fixed. The era appears as its own flag beside the year 44, and `display` carries the text with
  // mixed-case month names.
  std::string j = json::to_text(val(Between{pt(1900, 3), bc(pt(44))}, Mod::About));
  EXPECT_EQ(j, R"({"modifier":"About","kind":{"Between":{"start":{"year":1900,"month":3,)"
               R"("day":null,"bc":false,"dual_year":null,"calendar":"Gregorian"},"end":{"year":44,)"
               R"("month":null,"day":null,"bc":true,"dual_year":null,"calendar":"Gregorian"}}},)"
               R"("phrase":null,"display":"ABT BET Mar 1900 AND 44 B.C."})");

  // An open start is written as null and not left out. `dual_year` gives the stored 1, while the
  // display text pads it to 1700/01.
  j = json::to_text(val(FromTo{nullopt, in(Calendar::FrenchRepublican, dual(pt(1700, 2, 9), 1))}));
  EXPECT_EQ(j, R"({"modifier":"None","kind":{"FromTo":{"start":null,"end":{"year":1700,"month":2,)"
               R"("day":9,"bc":false,"dual_year":1,"calendar":"FrenchRepublican"}}},)"
               R"("phrase":null,"display":"TO @#DFRENCH R@ 9 BRUM 1700/01"})");

  j = json::to_text(val(Exact{in(Calendar::Unknown, pt(1900))}, Mod::Interpreted, "census"));
  // The last piece needs the j delimiter, because its text contains a closing parenthesis followed
  // by a quote, which would end a plain raw string.
  EXPECT_EQ(j, R"({"modifier":"Interpreted","kind":{"Exact":{"year":1900,"month":null,"day":null,)"
               R"("bc":false,"dual_year":null,"calendar":"Unknown"}},"phrase":"census",)"
               R"j("display":"INT @#DUNKNOWN@ 1900 (census)"})j");

  // The words sit inside `kind`, and the outer `phrase` stays null. The modifier is kept in the
  // JSON although the display text does not show it.
  j = json::to_text(phrase("unknown", Mod::Estimated));
  EXPECT_EQ(j, R"({"modifier":"Estimated","kind":{"Phrase":"unknown"},"phrase":null,)"
               R"j("display":"(unknown)"})j");
}

// --- Supporting functions ----------------------------------------------------------------

TEST(DateReading, NormalizesRanges) {
  // A plain hyphen makes a range only between two years that are the whole text or follow a word
  // for "between". That leaves ISO dates, 19000-1910 and 1 Jan 1900-1910 alone. A long dash may
  // join full dates, as in 4 Dec 2020 to 5 Jan 2021. A leading "between" stays as typed and only
  // the dash becomes AND; turning the word into BET is left to normalize_keywords. A text that
  // starts with "abt" is not converted.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1900-1910", "BET 1900 AND 1910"},
      {"  1900 - 1910 ", "BET 1900 AND 1910"},
      {"1900 \u2013 1910", "BET 1900 AND 1910"},
      {"4 Dec 2020\u20145 Jan 2021", "BET 4 Dec 2020 AND 5 Jan 2021"},
      {"between 1850-1860", "between 1850 AND 1860"},
      {"Between: 1850-1860", "Between: 1850 AND 1860"},
      {"est between 1850-1860", "est between 1850 AND 1860"},
      {"btw 1900 \u2013 1910", "btw 1900 AND 1910"},
      {"abt 1900-1910", "abt 1900-1910"},
      {"1 Jan 1900-1910", "1 Jan 1900-1910"},
      {"between a-b 1850-1860", "between a-b 1850-1860"},
      {"1900 AND 1910-1920", "1900 AND 1910-1920"},
      {"\u2013 1910", "\u2013 1910"},
      {"1900-02-03", "1900-02-03"},
      {"19000-1910", "19000-1910"},
      {"-1910", "-1910"},
      // a dash inside parentheses belongs to a phrase
      {"INT 1916 (in the 1914\u20131918 war)", "INT 1916 (in the 1914\u20131918 war)"},
      {"(1914 \u2014 1918)", "(1914 \u2014 1918)"},
      {"1900\u20131910 (x\u2013y)", "BET 1900 AND 1910 (x\u2013y)"},
      {"1900-1910 (x-y)", "1900-1910 (x-y)"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_range_text(in), out) << in;
}

// Keywords are replaced wherever they stand, without asking whether the text is a date: "moved to
// town" comes out as "moved TO town". parse_date must therefore take phrases from the typed text
// and not from this result. A lone b needs its full stop to mean BEF, and a word with an opening
// parenthesis attached is left alone.
TEST(DateReading, NormalizesKeywords) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  abt.   1900 ", "ABT 1900"},
      {"b. 1900", "BEF 1900"},
      {"b 1900", "b 1900"},
      {"Before: 1900", "BEF 1900"},
      {"c, 1900", "ABT 1900"},
      {"APPROXIMATELY 1900", "ABT 1900"},
      {"Range 1900 to, 1910", "FROM 1900 TO 1910"},
      {"moved to town", "moved TO town"},
      {"int 1900 (before", "int 1900 (before"},
      {"Estbetween 1900 And 1910", "BET 1900 AND 1910"},
      {"bef\u00A01900", "BEF 1900"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(normalize_keywords(in), out) << in;
}

TEST(DateReading, SplitsAtFirstKeyword) {
  // The keyword matches in either case, and only the first match splits: the later AND stays in
  // the second half for the caller to deal with.
  auto parts = split_at_keyword("1900 and 1910 AND 1920", " AND ");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->first, "1900");
  EXPECT_EQ(parts->second, "1910 AND 1920");
  // The spaces are part of the keyword, so an AND at the very end, with nothing after it, does not
  // match.
  EXPECT_FALSE(split_at_keyword("1900 AND", " AND "));
}

TEST(DateReading, ReadsIsoAndNumericPoints) {
  // No value means the text does not start with a usable year; a later part that cannot be read
  // only leaves its field empty. In 1900-256-1 the month does not fit eight bits and is dropped,
  // but the day is kept. In 1900-01-02-03 the day is lost and the month stays. In 1900-1910 the
  // second year is no month, so only 1900 remains.
  const std::pair<std::string_view, std::optional<DatePart>> iso[] = {
      {"1900", pt(1900)},
      {"190", pt(190)},
      {"19", nullopt},
      {"1900-05", pt(1900, 5)},
      {"1900-1910", pt(1900)},
      {"1900-256-1", pt(1900, nullopt, 1)},
      {"1900-01-02-03", pt(1900, 1)},
      {"1900-x-", pt(1900)},
      {"99999999999", nullopt},
      {"19a0", nullopt},
  };
  for (const auto& [text, point] : iso) EXPECT_EQ(parse_iso_point(text), point) << text;

  // Unlike the ISO reader, this one gives nothing at all if one part is bad. The day comes first,
  // so 4/13/20 has no month and fails. Two-digit years below 30 belong to the 2000s and the rest
  // to the 1900s: 29 gives 2029 and 30 gives 1930. A three-digit year is taken as it is, and one
  // or five digits are refused.
  const std::pair<std::string_view, std::optional<DatePart>> numeric[] = {
      {"4/12/20", pt(2020, 12, 4)},
      {"4-12-29", pt(2029, 12, 4)},
      {"4.12.30", pt(1930, 12, 4)},
      {"04/012/1920", pt(1920, 12, 4)},
      {"4/12/193", pt(193, 12, 4)},
      {"32/1/20", nullopt},
      {"0/1/20", nullopt},
      {"4/13/20", nullopt},
      {"4/12/5", nullopt},
      {"4/12/12345", nullopt},
      {"4/12", nullopt},
      {"4//20", nullopt},
      {"1/2/3/4", nullopt},
      {"300/1/20", nullopt},
  };
  for (const auto& [text, point] : numeric) EXPECT_EQ(parse_numeric_point(text), point) << text;
}

TEST(DateReading, ReadsPartialPointsInTheirCalendar) {
  EXPECT_EQ(parse_partial("1900-1910", Calendar::Gregorian), pt(1900));
  // A blank text still gives a point, with no fields set but with the calendar the caller asked
  // for.
  EXPECT_EQ(parse_partial(" ", Calendar::Hebrew), in(Calendar::Hebrew, pt(nullopt)));
  EXPECT_EQ(parse_partial("1900-02-03", Calendar::Julian), in(Calendar::Julian, pt(1900, 2, 3)));
  // A minus sign before four digits is the ISO way to write B.C. and sets the era flag. With three
  // digits, as in the next line, the year itself stays negative, and this is what lets the written
  // form -005 read back as -5.
  EXPECT_EQ(parse_partial("-1234", Calendar::Gregorian), bc(pt(1234)));
  EXPECT_EQ(parse_partial("-123", Calendar::Gregorian), pt(-123));
  EXPECT_EQ(parse_partial("4/12/20", Calendar::Julian), in(Calendar::Julian, pt(2020, 12, 4)));
}

TEST(DateReading, StripsEraSuffixes) {
  // The suffix needs whitespace before it and something in front of that: 44BC and a bare BC come
  // back whole with no era. A no-break space counts as whitespace, and the spaces around the
  // suffix are removed.
  const std::tuple<std::string_view, std::string_view, Era> cases[] = {
      {"44 BC", "44", Era::BeforeCommonEra},
      {"44 b.c.e.  ", "44", Era::BeforeCommonEra},
      {"44 B.C.", "44", Era::BeforeCommonEra},
      {"44\u00A0BCE", "44", Era::BeforeCommonEra},
      {"1900 AD", "1900", Era::CommonEra},
      {"1900  c.e.", "1900", Era::CommonEra},
      {"5 ce", "5", Era::CommonEra},
      {"44BC", "44BC", Era::None},
      {"BC", "BC", Era::None},
      {"1900", "1900", Era::None},
  };
  for (auto [text, rest, era] : cases) EXPECT_EQ(strip_era(text), std::pair(rest, era)) << text;
}

TEST(DateReading, SeparatesTokensButKeepsDoubleYears) {
  // ISO dates and double years survive; other separators become spaces. A slash stays only where
  // both sides could be a double year, so 12345/6 and 1750/12345 are split. The result can contain
  // runs of spaces, so code that splits it must not expect exactly one between tokens.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"4-Dec-2020", "4 Dec 2020"},         {"Dec. 4, 1750/51", "Dec  4   1750/51"},
      {"1900-01-02", "1900-01-02"},         {"Dec 12345/6", "Dec 12345 6"},
      {"Dec 1750/12345", "Dec 1750 12345"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(separate_tokens(in), out) << in;
}

TEST(DateReading, ReadsYearsAndMonthNames) {
  // Outer spaces are ignored, but a year needs at least three digits and may not carry a plus
  // sign. 3000000000 is above the 32-bit limit and gives no value instead of wrapping round.
  EXPECT_EQ(parse_year_part(" 1900 "), 1900);
  EXPECT_EQ(parse_year_part("190"), 190);
  EXPECT_EQ(parse_year_part("19"), nullopt);
  EXPECT_EQ(parse_year_part("+190"), nullopt);
  EXPECT_EQ(parse_year_part("3000000000"), nullopt);

  // A word must be a full month name or a known short form, with at most one full stop after it,
  // so "janu" and "dec.." fail. The Hebrew month TSH fails because this lookup knows only the
  // Gregorian names.
  const std::pair<std::string_view, std::optional<std::uint8_t>> months[] = {
      {"jan", 1},  {"FEBRUARY", 2},   {"Sept.", 9},       {"sep", 9},    {"May", 5},
      {"dec", 12}, {"janu", nullopt}, {"dec..", nullopt}, {"", nullopt}, {"TSH", nullopt},
  };
  for (auto [word, month] : months) EXPECT_EQ(month_number(word), month) << word;
}

// Whether every word of a text went into its value: a word passed over or one put in the
// place of an earlier makes the value only a part of what the text says.
TEST(ReadDate, TellsWhetherEveryWordWasRead) {
  // False does not mean there is no value. "Jan Feb 1850" names two months for one field, and in
  // "7 Feb 1425-1426" a second year competes with the first. A month from the wrong calendar, such
  // as JAN in a Hebrew date, also counts as unread. Words in parentheses count as read after INT,
  // but a text that is nothing but a phrase does not.
  const std::pair<const char*, bool> cases[] = {
      {"12 MAR 1843", true},
      {"abt. 1850", true},
      {"bet 1840 and 1845", true},
      {"11 FEB 1731/32", true},
      {"2/7/1850", true},
      {"1850-03-12", true},
      {"44 B.C.", true},
      {"INT 1843 (census)", true},
      {"Spring 1850", false},
      {"1076 or 1088", false},
      {"7 Feb 1425-1426", false},
      {"CLEARED 11/88", false},
      {"21 NOV 1952 IF", false},
      {"(in the spring)", false},
      {"Jan Feb 1850", false},
      {"@#DHEBREW@ 2 TVT 5758", true},
      {"@#DFRENCH R@ 2 PLUV 1", true},
      {"@#DHEBREW@ 2 JAN 5758", false},
  };
  for (const auto& [text, every_word] : cases) {
    const DateReading reading = read_date(text);
    EXPECT_EQ(reading.every_word, every_word) << text;
    // Both functions must agree on the value, so a caller can switch to read_date for the extra
    // answer without getting different dates.
    EXPECT_EQ(reading.value, parse_date(text)) << text;
  }
}

// GEDCOM 7.0 has its own words for calendars and eras and no form for what 5.5.1 writes as
// a phrase, an interpretation or a dual year: those have no 7.0 text.
TEST(DateText, WritesGedcom7Dates) {
  // The later rows also have no 7.0 text: a range with a modifier, a day and month without a year,
  // a negative year, a month outside the table, an unknown calendar and a period with neither end.
  // Giving nothing is the required answer, because a shortened text would pass for the full date.
  const std::pair<DateValue, std::optional<std::string_view>> cases[] = {
      {exact(pt(2020, 12, 4)), "4 DEC 2020"},
      {exact(in(Calendar::Julian, pt(1700, 1, 1))), "JULIAN 1 JAN 1700"},
      {exact(in(Calendar::Hebrew, pt(5758, 4, 2))), "HEBREW 2 TVT 5758"},
      {exact(in(Calendar::FrenchRepublican, pt(1, 13))), "FRENCH_R COMP 0001"},
      {exact(bc(pt(44, 3, 15))), "15 MAR 44 BCE"},
      {exact(in(Calendar::Julian, pt(1700)), Mod::About), "ABT JULIAN 1700"},
      {val(Before{pt(1900)}), "BEF 1900"},
      {val(Between{in(Calendar::Julian, pt(1700)), pt(1710)}), "BET JULIAN 1700 AND 1710"},
      {val(FromTo{pt(1900), pt(1910)}), "FROM 1900 TO 1910"},
      {val(FromTo{nullopt, pt(1910)}), "TO 1910"},
      {val(Between{pt(1900), pt(1910)}, Mod::About), nullopt},
      {val(Exact{pt(1900)}, Mod::Interpreted, "from the census"), nullopt},
      {exact(dual(pt(1750, 2, 11), 51)), nullopt},
      {exact(pt(nullopt, 12, 5)), nullopt},
      {exact(pt(-5)), nullopt},
      {exact(pt(1900, 13, 1)), nullopt},
      {exact(in(Calendar::Unknown, pt(1900))), nullopt},
      {phrase("unknown"), nullopt},
      {val(FromTo{nullopt, nullopt}), nullopt},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(value.gedcom7_text(), text) << value.gedcom_text(GEDCOM_MONTHS);
    if (text) {
      // Where a 7.0 text exists it must lead back to the same value, so parse_date has to know
      // words such as FRENCH_R and BCE beside the older escapes and B.C.
      EXPECT_EQ(parse_date(*text), value) << *text;
    }
  }
}

}  // namespace
