/*
 * Checks how a typed date is handled: check_date_entry either refuses it with a message or returns
 * a normalised text with explanatory notes. ENTRY_CASES drives two tests. The first compares each
 * outcome with the expected one, and the second feeds accepted texts back under several option
 * sets, since a stored date has to survive being saved again. Expected messages and notes come
 * from the small builders at the top, so the table rows stay short. The remaining tests cover
 * blank input and call narrower functions directly, such as swap_day_month, is_year_token and
 * apply_double_dates.
 */
#include <gtest/gtest.h>

#include "date_printers.hpp"
#include "date_text.hpp"
#include "kvr_core/date.hpp"

namespace {

using namespace kvr_core::date;
using std::nullopt;

// ENTRY_HELP comes from the code under test, so these expectations follow any change in its
// wording. HelpTextIsTheFixedSentence is the test that pins the sentence itself.
std::string help(std::string_view head) { return std::string(head) + std::string(ENTRY_HELP); }
// The token is quoted as typed but trimmed: " BET 1900 " appears in the message as "BET 1900". The
// space at the end separates this sentence from the help text.
std::string not_recognized(std::string_view t) {
  return help("\"" + std::string(t) + "\" is not a recognized date. ");
}
std::string not_calendar_date(std::string_view t) {
  return help("\"" + std::string(t) + "\" is not a valid calendar date. ");
}
// Builds the note for a numeric token that reads as a date in either order. For 4/12/20 read day
// first, `reading` is 4 Dec 2020, `order` is Day-Month-Year and `other` is 12 Apr 2020, the date
// the user did not get.
std::string read_as(std::string_view token, std::string_view reading, std::string_view order,
                    std::string_view other) {
  return std::string(token) + " was read as " + std::string(reading) + " (" + std::string(order) +
         " input). For " + std::string(other) +
         ", type the month name or change Date Input Format in Tools \u2192 Options.";
}
// The year in this text is the cutoff that was passed in, so only cases with a cutoff of 1752 can
// expect it.
const std::string DOUBLE_NOTE_1752 =
    "Given its double year: dates from 1 January to 24 March before 1752 are written with both "
    "years (Tools \u2192 Options \u2192 Double Dates Cutoff Year).";

// One text for every outcome, so that a failure shows what came instead.
std::string outcome(const kvr_core::Result<std::optional<std::string>>& result) {
  // An error, a success without a value and a success with text all become one string. The prefix
  // keeps a refusal message from being taken for an accepted text.
  if (!result) return "refused: " + result.error().message();
  return result->value_or("(nothing)");
}

struct EntryCase {
  std::string_view text;
  DateEntryOptions options;
  std::string expected;  // the normalised text, or the message when `refused`
  // Compared in order: an entry that earns both notes, such as 1/2/1750 with a cutoff, has the
  // day-month note before the double-year note.
  std::vector<std::string> notes = {};
  bool refused = false;
};

// Day first with no cutoff. An unset cutoff differs from a cutoff of 0, which counts as set where
// the tests look at the optional.
const DateEntryOptions DMY{};
const DateEntryOptions MDY{nullopt, true};
// The cutoff year itself is outside the range: 10 Feb 1750 becomes 1750/51, but 10 Feb 1752 stays
// as it is.
const DateEntryOptions CUTOFF{1752, false};

// Fills the fields by position, so the message lands in `expected` and the notes stay empty.
// Reordering the members of EntryCase would break this.
EntryCase refused(std::string_view text, std::string message, DateEntryOptions o = DMY) {
  return {text, o, std::move(message), {}, true};
}

// Must stay below the option constants and DOUBLE_NOTE_1752: objects at namespace scope are
// initialised in the order they are written, and the rows copy them. In a double year the second
// part has to match the following year. 1709/0 becomes 1709/10 because 1710 ends in 0, while
// 1709/00 is refused because 1710 does not end in 00. 13/4/20 earns no note because 13 cannot be a
// month, and 4/4/20 earns none because both orders give the same day.
const EntryCase ENTRY_CASES[] = {
    {"4 Dec 2020", DMY, "4 Dec 2020"},
    {" 4 december 2020 ", DMY, "4 Dec 2020"},
    {"Dec 4 2020", DMY, "4 Dec 2020"},
    {"4-Dec-2020", DMY, "4 Dec 2020"},
    {"dec 1920", DMY, "Dec 1920"},
    {"1870", DMY, "1870"},
    {"abt 1900", DMY, "ABT 1900"},
    {"circa 1850", DMY, "ABT 1850"},
    {"bef. 1900", DMY, "BEF 1900"},
    {"aft 3 Mar 1900", DMY, "AFT 3 Mar 1900"},
    {"between 1900 and 1910", DMY, "BET 1900 AND 1910"},
    {"1900-1910", DMY, "BET 1900 AND 1910"},
    {"bet 1 Jan 1900 and Feb 1901", DMY, "BET 1 Jan 1900 AND Feb 1901"},
    {"from 1900 to 1910", DMY, "FROM 1900 TO 1910"},
    {"from 1900", DMY, "FROM 1900"},
    {"to Jun 1910", DMY, "TO Jun 1910"},
    {"5 BC", DMY, "5 B.C."},
    {"44 B.C.", DMY, "44 B.C."},
    {"-0044-03-15", DMY, "15 Mar 44 B.C."},
    {"1900-02-03", DMY, "3 Feb 1900"},
    {"29 Feb 2000", DMY, "29 Feb 2000"},
    {"29 Feb 1904", DMY, "29 Feb 1904"},
    {"1750/51", DMY, "1750/51"},
    {"1699/0", DMY, "1699/00"},
    {"1750/1", DMY, "1750/51"},  // the next year's last digit stands for its last two
    {"1 Feb 1709/0", DMY, "1 Feb 1709/10"},
    {"1700/01", DMY, "1700/01"},
    {"INT 1900 (from the census)", DMY, "INT 1900 (from the census)"},
    {"INT 1900", DMY, "INT 1900"},
    {"INT 1916 (in the 1914\u20131918 war)", DMY, "INT 1916 (in the 1914\u20131918 war)"},
    {"est INT 1900", DMY, "INT 1900"},
    // texts without an accepted form
    refused("ABT EST 1900", not_recognized("ABT EST 1900")),
    refused(" BET 1900 ", not_recognized("BET 1900")),
    refused("Dec 95", not_recognized("Dec 95")),
    refused("5 Dec", not_recognized("5 Dec")),
    refused("Dec", not_recognized("Dec")),
    refused("sometime", not_recognized("sometime")),
    refused("(unknown)", not_recognized("(unknown)")),
    refused("1900-13-01", not_recognized("1900-13-01")),
    refused("1900-02-00", not_recognized("1900-02-00")),
    refused("1750/52", not_recognized("1750/52")),
    refused("9999/00", not_recognized("9999/00")),
    refused("1709/00", not_recognized("1709/00")),
    refused("0000 B.C.", not_recognized("0000 B.C.")),  // no year 0 in either era
    refused("000 AD", not_recognized("000 AD")),
    refused("INT 1900 (a (b) c)", not_recognized("INT 1900 (a (b) c)")),
    refused("INT 1900 (open", not_recognized("INT 1900 (open")),
    refused("INT 1900 (", not_recognized("INT 1900 (")),
    refused("@#DJULIAN@ 1900", not_recognized("@#DJULIAN@ 1900")),
    refused("int 1900-02-03", not_recognized("int 1900-02-03")),  // INT only in capitals
    refused("Int 4/12/20", not_recognized("Int 4/12/20")),
    refused("BET x AND 1900", not_recognized("BET x AND 1900")),
    refused("4 Dec 2020 1930", not_recognized("4 Dec 2020 1930")),
    // days that do not fit their month
    refused("31 Feb 1900", not_calendar_date("31 Feb 1900")),
    refused("29 Feb 1900", not_calendar_date("29 Feb 1900")),
    refused("31 Apr 1900", not_calendar_date("31 Apr 1900")),
    refused("1900-02-30", not_calendar_date("1900-02-30")),
    refused("bet 1900 and 31 Feb 1901", not_calendar_date("bet 1900 and 31 Feb 1901")),
    refused("from 30 Feb 1900 to 1901", not_calendar_date("from 30 Feb 1900 to 1901")),
    // the message names the text as typed, not the day-month swapped one
    refused("2/30/20", not_calendar_date("2/30/20"), MDY),
    // all-numeric dates and their reading
    {"4/12/20",
     DMY,
     "4 Dec 2020",
     {read_as("4/12/20", "4 Dec 2020", "Day-Month-Year", "12 Apr 2020")}},
    {"4/12/20",
     MDY,
     "12 Apr 2020",
     {read_as("4/12/20", "12 Apr 2020", "Month-Day-Year", "4 Dec 2020")}},
    {"abt 04.12.1920",
     DMY,
     "ABT 4 Dec 1920",
     {read_as("04.12.1920", "4 Dec 1920", "Day-Month-Year", "12 Apr 1920")}},
    {"13/4/20", DMY, "13 Apr 2020"},
    {"4/13/20", MDY, "13 Apr 2020"},
    {"4/4/20", DMY, "4 Apr 2020"},
    // double dating before the cutoff
    {"10 Feb 1750", CUTOFF, "10 Feb 1750/51", {DOUBLE_NOTE_1752}},
    {"24 Mar 1750", CUTOFF, "24 Mar 1750/51", {DOUBLE_NOTE_1752}},
    {"Jan 1699", CUTOFF, "Jan 1699/00", {DOUBLE_NOTE_1752}},
    {"bet 1 Jan 1700 and 1 Jun 1700",
     CUTOFF,
     "BET 1 Jan 1700/01 AND 1 Jun 1700",
     {DOUBLE_NOTE_1752}},
    {"1/2/1750",
     {1752, false},
     "1 Feb 1750/51",
     {read_as("1/2/1750", "1 Feb 1750", "Day-Month-Year", "2 Jan 1750"), DOUBLE_NOTE_1752}},
    {"25 Mar 1750", CUTOFF, "25 Mar 1750"},
    {"Mar 1750", CUTOFF, "Mar 1750"},
    {"10 Feb 1752", CUTOFF, "10 Feb 1752"},
    {"1750", CUTOFF, "1750"},
    {"10 Feb 1750/51", CUTOFF, "10 Feb 1750/51"},
    {"INT 10 Feb 1750 (from the register)",
     CUTOFF,
     "INT 10 Feb 1750/51 (from the register)",
     {DOUBLE_NOTE_1752}},
    {"10 Feb 44 BC", CUTOFF, "10 Feb 44 B.C."},
    {"10 Feb 1750", DMY, "10 Feb 1750"},
    {"10 Feb 1750", {0, false}, "10 Feb 1750"},
};

TEST(DateEntry, ChecksNormalisesAndExplains) {
  for (const auto& c : ENTRY_CASES) {
    auto check = check_date_entry(c.text, c.options);
    if (c.refused) {
      // ASSERT rather than EXPECT, because the error may only be read once the refusal is certain.
      ASSERT_FALSE(check) << c.text;
      EXPECT_EQ(check.error().message(), c.expected);
    } else {
      ASSERT_TRUE(check && *check) << c.text << ": " << check.error().message();
      // The first star opens the Result and the second the optional inside it. Comparing the whole
      // DateEntryCheck also fails on a note that was not expected.
      EXPECT_EQ(**check, (DateEntryCheck{c.expected, c.notes})) << c.text;
      // What entry stores must pass entry again unchanged.
      EXPECT_EQ(outcome(normalize_date_entry(c.expected)), c.expected) << c.text;
    }
    // The plain normaliser agrees wherever no double year was added.
    if (c.options.double_cutoff) continue;
    // Rows with a cutoff of 0 do not get here either, since the skip above asks whether a cutoff
    // is set and not how large it is.
    auto normalized = normalize_date_entry_with(c.text, c.options.month_first);
    EXPECT_EQ(outcome(normalized), c.refused ? "refused: " + c.expected : c.expected) << c.text;
  }
}

// Normalising what entry stored gives it back unchanged, so a fact can be saved again as it
// stands: every accepted form, read day first and month first, with and without a cutoff.
TEST(DateEntry, NormalisingIsIdempotent) {
  // Adds forms whose double dating depends on the order. In "1/2/1750 - 3/4/1751" the second date
  // is 3 April read day first, which is past 24 March, but 4 March read month first, which is not.
  std::vector<std::string_view> texts = {"INT 10 Feb 1750 (from the register)",
                                         "INT 10 Feb 1750",
                                         "int 10 Feb 1750",
                                         "INT 1 Jan 1700 (a note)  ",
                                         "ABT 1 Feb 1720",
                                         "bef 2/1/1740",
                                         "1/2/1750 - 3/4/1751",
                                         "from 1 Jan 1700 to 2 Feb 1701",
                                         "to 3 Mar 1700",
                                         "Feb 1699",
                                         "1750/1",
                                         "est 10 Feb 1750/51",
                                         "cal 1.2.1740",
                                         "1740-02-01"};
  // Refused rows have no stored form to feed back. The views stay valid because they point at
  // string literals.
  for (const auto& c : ENTRY_CASES)
    if (!c.refused) texts.push_back(c.text);
  for (std::string_view text : texts) {
    // Each text runs under every option set, not only the one its table row names, so numeric
    // dates are also read in the order their row does not cover.
    for (const DateEntryOptions& options :
         {DMY, MDY, CUTOFF, DateEntryOptions{1752, true}, DateEntryOptions{0, false}}) {
      SCOPED_TRACE(::testing::Message() << '"' << text << "\" month first " << options.month_first
                                        << " cutoff " << options.double_cutoff.value_or(-1));
      auto first = check_date_entry(text, options);
      // 13/4/20 is one: read month first, it would need a month 13.
      if (!first) continue;  // a text that is only accepted in the other order
      ASSERT_TRUE(*first);
      // The same options are used again on purpose. The first pass must leave nothing for them to
      // act on: no numeric date that could be swapped back, and no single year that would gain a
      // second one.
      auto again = check_date_entry((*first)->normalized, options);
      ASSERT_TRUE(again) << again.error().message();
      ASSERT_TRUE(*again);
      EXPECT_EQ((*again)->normalized, (*first)->normalized);

      auto plain = normalize_date_entry_with(text, options.month_first);
      ASSERT_TRUE(plain && *plain);
      // The plain normaliser takes no cutoff, so its result is compared only with its own second
      // pass.
      EXPECT_EQ(outcome(normalize_date_entry_with(**plain, options.month_first)), **plain);
    }
  }
}

// Blank input is a success holding nothing, not a refusal. The third text is a no-break space and
// a tab, so trimming has to know more than the ASCII space.
TEST(DateEntry, BlankEntryGivesNothing) {
  for (std::string_view text : {"", "  ", "\u00A0\t"}) {
    auto value = parse_date_entry(text);
    EXPECT_TRUE(value && !*value);
    EXPECT_EQ(outcome(normalize_date_entry(text)), "(nothing)");
    EXPECT_EQ(outcome(normalize_date_entry_with(text, true)), "(nothing)");
    auto check = check_date_entry(text, {1752, true});
    EXPECT_TRUE(check && !*check);
  }
}

// The refusal cases build their messages from ENTRY_HELP and would not notice a changed sentence.
// The length in bytes and both ends are therefore fixed here.
TEST(DateEntry, HelpTextIsTheFixedSentence) {
  EXPECT_EQ(ENTRY_HELP.size(), 200u);
  EXPECT_TRUE(ENTRY_HELP.starts_with("Enter a date as day month year (4 Dec 2020), "));
  EXPECT_TRUE(ENTRY_HELP.ends_with("Numeric input is converted: 4/12/20 becomes 4 Dec 2020."));
}

// Several notes are joined by one space, in the order of the tokens. The texts in the loop have no
// second reading: the parts are too few, too many or empty, the year has one or five digits, the
// day is 0, 13 can only be a day, or both orders agree.
TEST(DateEntry, NamesEveryAmbiguousToken) {
  EXPECT_EQ(numeric_ambiguity("bet 4/12/20 and 5-6-1900", false),
            read_as("4/12/20", "4 Dec 2020", "Day-Month-Year", "12 Apr 2020") + " " +
                read_as("5-6-1900", "5 Jun 1900", "Day-Month-Year", "6 May 1900"));
  for (std::string_view text : {"4/12/5", "4//20", "4/4/20", "13/4/20", "4/12/20/1", "4 Dec 2020",
                                "1900-1910", "0/12/20", "4/12/12345"})
    EXPECT_EQ(numeric_ambiguity(text, false), nullopt) << text;
}

// Works on the text and keeps each token's separator, but joins words with single spaces and trims
// the end. Tokens without exactly three numeric parts, and dates that start with the year, pass
// through.
TEST(DateEntry, SwapsDayAndMonth) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"4/12/20", "12/4/20"}, {"abt  4-12-2020 ", "abt 12-4-2020"},
      {"4.12.20", "12.4.20"}, {"1900-02-03", "1900-02-03"},
      {"4/12", "4/12"},       {"4/12/20/1", "4/12/20/1"},
      {"4/x/20", "4/x/20"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(swap_day_month(in), out) << in;
}

// The columns are the text, whether an era goes with it, and whether it counts as a year. Without
// an era a year needs three digits or more, so 95 fails and 190 passes. With one, 95 passes, but
// 0, 0000 and double years do not. 9999/00 fails although 10000 ends in 00.
TEST(DateEntry, RecognisesStrictYearsAndDays) {
  const std::tuple<std::string_view, bool, bool> years[] = {
      {"1750/51", false, true},  {"1750/1751", false, true}, {"1699/00", false, true},
      {"1699/0", false, true},   {"1750/52", false, false},  {"9999/00", false, false},
      {"1750/51", true, false},  {"190", false, true},       {"95", false, false},
      {"95", true, true},        {"0", true, false},         {"12345", true, false},
      {"0000", true, false},     {"0000", false, true},      {"17/18", false, false},
      {"1750/5x", false, false},
  };
  for (auto [text, era, ok] : years) EXPECT_EQ(is_year_token(text, era), ok) << text << era;

  auto day = [](std::optional<std::int32_t> y, std::uint8_t m, std::uint8_t d) {
    DatePart p;
    p.year = y;
    p.month = m;
    p.day = d;
    return day_fits_month(p);
  };
  // 2000 is a leap year because 400 divides it; 1900 is not, because only 100 does.
  EXPECT_TRUE(day(2000, 2, 29));
  EXPECT_FALSE(day(1900, 2, 29));
  EXPECT_TRUE(day(-4, 2, 29));  // the Gregorian rule on the stored year, whatever the era
  EXPECT_FALSE(day(1900, 11, 31));
  // Without a year, 31 is accepted even for February, and only a day above 31 fails.
  EXPECT_TRUE(day(nullopt, 2, 31));
  EXPECT_FALSE(day(nullopt, 2, 32));
  EXPECT_FALSE(day(1900, 13, 1));
  // A point with no day has nothing that could fail to fit.
  EXPECT_TRUE(day_fits_month(DatePart{}));
}

TEST(DateEntry, GivesDoubleYearsOnlyToQualifyingPoints) {
  auto point = [](std::int32_t y, std::uint8_t m, Calendar c = Calendar::Gregorian) {
    DatePart p;
    p.year = y;
    p.month = m;
    p.calendar = c;
    return p;
  };
  // Only the start qualifies: February 1700 lies before the cutoff of 1701, while 1701 is the
  // cutoff year itself. Julian points count as well as Gregorian ones.
  DateValue value{DateModifier::None, FromTo{point(1700, 2, Calendar::Julian), point(1701, 2)},
                  nullopt};
  ASSERT_TRUE(apply_double_dates(value, 1701));
  EXPECT_EQ(value.gedcom_text(GEDCOM_MONTHS), "FROM @#DJULIAN@ FEB 1700/01 TO FEB 1701");

  // None of these may change: the first is in another calendar, the second has no four-digit
  // following year, and the third holds words instead of a point. The cutoff of 20000 lies above
  // both years, so it cannot be what stops them.
  DateValue hebrew{DateModifier::None, Exact{point(1700, 1, Calendar::Hebrew)}, nullopt};
  DateValue late{DateModifier::None, Exact{point(9999, 1)}, nullopt};
  DateValue words{DateModifier::None, Phrase{"Jan 1700"}, nullopt};
  for (DateValue* v : {&hebrew, &late, &words}) {
    // Copied first, because a false result must also mean that the value was left untouched.
    DateValue before = *v;
    EXPECT_FALSE(apply_double_dates(*v, 20000));
    EXPECT_EQ(*v, before);
  }
}

}  // namespace
