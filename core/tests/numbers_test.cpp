/*
 * Checks that parse_number turns a text into a number only if all of it is a number that fits the
 * requested type, and otherwise gives nullopt. The first test covers signs and stray characters,
 * the second the limits of other types.
 */
#include "kvr_core/numbers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvr_core {
namespace {

// Allowed takes either sign, Minus only "-", Refused neither. The last rows sit on the 32-bit
// limits: 2147483647 fits and one more does not.
TEST(ParseNumber, ReadsOnlyTheWholeText) {
  const struct {
    std::string_view text;
    Sign sign;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"42", Sign::Allowed, 42},
      {"+42", Sign::Allowed, 42},
      {"-42", Sign::Allowed, -42},
      {"-42", Sign::Minus, -42},
      {"+42", Sign::Minus, std::nullopt},
      {"+42", Sign::Refused, std::nullopt},
      {"-42", Sign::Refused, std::nullopt},
      {"+-4", Sign::Allowed, std::nullopt},
      {"--4", Sign::Allowed, std::nullopt},
      {"+", Sign::Allowed, std::nullopt},
      {"", Sign::Allowed, std::nullopt},
      {" 4", Sign::Allowed, std::nullopt},
      {"4 ", Sign::Allowed, std::nullopt},
      {"4x", Sign::Allowed, std::nullopt},
      {"2147483647", Sign::Allowed, 2147483647},
      {"2147483648", Sign::Allowed, std::nullopt},
      {"-2147483648", Sign::Allowed, -2147483647 - 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_number<std::int32_t>(c.text, c.sign), c.expected) << '"' << c.text << '"';
}

TEST(ParseNumber, UnsignedAndFloatingPointLimits) {
  EXPECT_EQ(parse_number<std::uint8_t>("255"), 255);
  EXPECT_EQ(parse_number<std::uint8_t>("256"), std::nullopt);
  // Refused for its sign, although the value would be zero.
  EXPECT_EQ(parse_number<std::uint8_t>("-0"), std::nullopt);
  EXPECT_EQ(parse_number<std::uint32_t>("+7"), 7u);
  EXPECT_EQ(parse_number<double>("-48.5", Sign::Minus), -48.5);
  EXPECT_EQ(parse_number<double>("1e3"), 1000.0);
  EXPECT_EQ(parse_number<double>("inf"), std::nullopt);
  EXPECT_EQ(parse_number<double>("nan"), std::nullopt);
  // Too large for a double; the overflow gives nullopt, not infinity.
  EXPECT_EQ(parse_number<double>("1e999"), std::nullopt);
}

}  // namespace
}  // namespace kvr_core
