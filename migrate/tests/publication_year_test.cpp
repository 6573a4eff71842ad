/*
 * Checks how a GEDCOM date text comes down to one year and how a day is tested against a calendar.
 * The first test feeds whole texts through publication_year and expects either a year or nothing.
 * The second calls the day check and the month lookup directly, with numbers and names already
 * taken apart.
 */
#include "kvr_migrate/gedcom/publication_year.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kvr_migrate::gedcom {
namespace {

TEST(PublicationYear, DateTexts) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> year;
  };
  // A range gives its larger year, not its last one: "BET ABT 1920 AND 1910" is 1920. "FROM 1890"
  // and "AFT 1900" have no upper end and give nothing, while "BEF 1900" has one. After a slash the
  // year must be the next one, so "1699/00" is 1700 and "1700/02" is refused.
  const Case cases[] = {
      {"1900", 1900},
      {"abt 1900", 1900},
      {"12 JUN 1900", 1900},
      {"31 JUN 1900", std::nullopt},  // June has 30 days
      {"29 FEB 1900", std::nullopt},  // not a Gregorian leap year
      {"@#DJULIAN@ 29 FEB 1900", 1900},
      {"@#DGREGORIAN@ 29 FEB 2000", 2000},
      {"SEPTEMBER 1900", 1900},
      {"1700/01", 1701},
      {"1700/02", std::nullopt},
      {"1699/1700", 1700},
      {"1699/00", 1700},
      {"BET 1900 AND 1910", 1910},
      {"BET ABT 1920 AND 1910", 1920},
      {"BET 1900", std::nullopt},
      {"FROM 1890 TO 1895", 1895},
      {"FROM 1890", std::nullopt},
      {"TO 1895", 1895},
      {"1900-1910", 1910},
      {"1900 \u2013 1910", 1910},
      {"12-JUN-1900", std::nullopt},
      {"BEF 1900", 1900},
      {"bef. 1900", 1900},
      {"AFT 1900", std::nullopt},
      {"ABT AFT 1900", std::nullopt},
      {"ABT BET 1900 AND 1905", 1905},
      {"INT BET 1900 AND 1905", std::nullopt},
      {"CIRCA", std::nullopt},
      {"INT 1900 (family records)", 1900},
      {"INT 1900 (family records", std::nullopt},
      {"INT 1900 (a (b))", std::nullopt},
      {"(1900)", std::nullopt},
      {"12/31/1990", 1990},  // month first
      {"31/12/1990", 1990},
      {"31/31/1990", std::nullopt},
      {"1/2/3/1990", std::nullopt},
      {"99", std::nullopt},  // fewer than three digits
      {"099", std::nullopt},
      {"12345", std::nullopt},
      {"@#DHEBREW@ 5660", std::nullopt},
      {"1 2 JUN 1900", std::nullopt},
      {"", std::nullopt},
      {"\t1900\r\n", 1900},
  };
  for (const Case& c : cases) EXPECT_EQ(publication_year(c.text), c.year) << c.text;
}

TEST(PublicationYear, DayCheckByCalendar) {
  struct Case {
    bool julian;
    int day, month;
    std::int32_t year;
    bool valid;
  };
  // 1900 divides by 100 but not by 400, so 29 February exists that year in the Julian calendar and
  // not in the Gregorian. Day 0 and month 13 must be answered with false.
  const Case cases[] = {
      {false, 29, 2, 2000, true},  {false, 29, 2, 1900, false}, {true, 29, 2, 1900, true},
      {false, 29, 2, 1901, false}, {false, 31, 4, 1901, false}, {false, 31, 12, 1901, true},
      {false, 0, 1, 1901, false},  {false, 1, 13, 1901, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(valid_day(c.julian, c.day, c.month, c.year), c.valid)
        << c.day << "/" << c.month << "/" << c.year << (c.julian ? " Julian" : "");
  EXPECT_EQ(month_number("MAY"), 5);
  EXPECT_EQ(month_number("SEPT"), std::nullopt);
  EXPECT_EQ(month_number("jun"), std::nullopt);  // callers upper-case first
}

}  // namespace
}  // namespace kvr_migrate::gedcom
