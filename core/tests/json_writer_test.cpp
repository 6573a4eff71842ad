// The streaming writer: the exact text of each kind of value.
#include "kvr_core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kvr_core::json {
namespace {

TEST(JsonWriter, ScalarsListsAndOptionals) {
  const struct {
    std::string written;
    const char* text;
  } cases[] = {
      {to_text(true), "true"},
      {to_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {to_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {to_text(std::uint8_t{7}), "7"},  // a number, not a character
      {to_text(0.1), "0.1"},
      {to_text(3.0), "3"},
      {to_text(-59.9139), "-59.9139"},
      {to_text(std::nan("")), "null"},
      {to_text(-std::numeric_limits<double>::infinity()), "null"},
      {to_text(std::optional<std::int32_t>{}), "null"},
      {to_text(std::optional<std::string>{"x"}), R"("x")"},
      {to_text(OptionalText{}), "null"},
      {to_text(OptionalText{""}), R"("")"},
      {to_text(std::vector<std::string>{}), "[]"},
      {to_text(std::vector<std::optional<int>>{1, std::nullopt}), "[1,null]"},
      {to_text("a\nb\"c\x1f/\u00e9"), R"("a\nb\"c\u001f/)"
                                      "\u00e9\""},
      {to_text(std::map<std::string, std::string>{{"url", "u"}, {"page", "\""}}),
       R"({"page":"\"","url":"u"})"},
      {to_text(std::map<std::string, std::string>{}), "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.text);
}

TEST(JsonWriter, ObjectsKeepTheOrderGivenAndNest) {
  std::string out;
  {
    ObjectWriter object(out);
    object.field("b", 1).field("a", std::optional<bool>{});
    ObjectWriter(object.key("inner")).field("list", std::vector<int>{2, 3});
  }
  EXPECT_EQ(out, R"({"b":1,"a":null,"inner":{"list":[2,3]}})");

  std::string empty;
  {
    ObjectWriter object(empty);
  }
  EXPECT_EQ(empty, "{}");
}

TEST(JsonWriter, DecimalsShowTheyAreNumbersWithFractions) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0.0"}, {-3.0, "-3.0"}, {0.25, "0.25"}, {1e21, "1e+21"}, {NAN, "null"}};
  for (const auto& c : cases) {
    std::string out;
    append_decimal(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonWriter, BytesAreAnArrayOfIntegers) {
  const std::vector<std::uint8_t> bytes = {0, 9, 10, 99, 100, 255};
  std::string out = "x";
  append_bytes(out, bytes);
  EXPECT_EQ(out, "x[0,9,10,99,100,255]");
  out.clear();
  append_bytes(out, {});
  EXPECT_EQ(out, "[]");
}

TEST(JsonWriter, SortedKeysReorderEveryObjectAndKeepArrays) {
  EXPECT_EQ(sorted_keys(R"({"b":[{"z":1,"a":null}],"a":{"y":"\u00e9","x":-2},"A":true})"),
            R"({"A":true,"a":{"x":-2,"y":"é"},"b":[{"a":null,"z":1}]})");
  EXPECT_EQ(sorted_keys("not json"), "not json");
}

}  // namespace
}  // namespace kvr_core::json
