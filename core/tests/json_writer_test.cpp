// The streaming writer: the exact text of each kind of value.
#include "kvr_core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvr_core::json {
namespace {

// The table runs to_text while it is built, so the overload follows the static type of each
// argument. Both 64-bit limits appear because a detour through double would lose their last
// digits. NaN and infinity have no JSON form and come out as null.
TEST(JsonWriter, ScalarsListsAndOptionals) {
  const struct {
    // Stored as std::string, so comparing it with the const char* column compares characters, not
    // addresses.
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
    // No call closes the object: the closing brace arrives when the writer is destroyed. The inner
    // block therefore has to end before out is compared.
    ObjectWriter object(out);
    object.field("b", 1).field("a", std::optional<bool>{});
    // The nested writer is a temporary that dies at the end of this statement, so the inner brace
    // is in place before the outer one. Giving it a name would keep it open until the end of the
    // block.
    ObjectWriter(object.key("inner")).field("list", std::vector<int>{2, 3});
  }
  EXPECT_EQ(out, R"({"b":1,"a":null,"inner":{"list":[2,3]}})");

  std::string empty;
  {
    // A writer that is given no fields still leaves a complete object behind.
    ObjectWriter object(empty);
  }
  EXPECT_EQ(empty, "{}");
}

TEST(JsonWriter, DecimalsShowTheyAreNumbersWithFractions) {
  const struct {
    double value;
    // Whole values gain ".0" here, while to_text(3.0) gives "3". 1e+21 gets no such suffix, as its
    // exponent already marks it as a floating number.
    const char* text;
  } cases[] = {{0.0, "0.0"}, {-3.0, "-3.0"}, {0.25, "0.25"}, {1e21, "1e+21"}, {NAN, "null"}};
  for (const auto& c : cases) {
    std::string out;
    append_decimal(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonWriter, BytesAreAnArrayOfIntegers) {
  // The values sit on both sides of each change in digit count, 9 to 10 and 99 to 100, and at both
  // ends of the byte range.
  const std::vector<std::uint8_t> bytes = {0, 9, 10, 99, 100, 255};
  // The leading "x" shows that the function appends and leaves earlier text in place.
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
  // Text that does not parse is handed back unchanged.
  EXPECT_EQ(sorted_keys("not json"), "not json");
}

struct Sample {
  std::int64_t id = 0;
  std::optional<std::string> name;
  std::vector<std::uint8_t> bytes;
  double share = 0;
  bool flagged = false;
  // Comparing member by member lets a record that was read back be checked in one step.
  bool operator==(const Sample&) const = default;
};

// One list drives both directions. A missing required member is an error on reading, while the
// others fall back to the defaults of Sample. The order here is the order of the written text.
constexpr auto SAMPLE_FIELDS = record<Sample>(
    "struct Sample", required("id", &Sample::id), optional("name", &Sample::name).when_set(),
    defaulted("bytes", &Sample::bytes).written_as(as_bytes),
    defaulted("share", &Sample::share).written_as(as_decimal),
    defaulted("flagged", &Sample::flagged).when_set());

TEST(JsonWriter, OneMemberListWritesAndReadsARecord) {
  const Sample full{7, "Ann", {1, 255}, 2, true};
  const std::string text = [&] {
    std::string out;
    SAMPLE_FIELDS.write(out, full);
    return out;
  }();
  EXPECT_EQ(text, R"({"id":7,"name":"Ann","bytes":[1,255],"share":2.0,"flagged":true})");
  EXPECT_EQ(read_text(text, SAMPLE_FIELDS), full);

  // Unset members listed `when_set` are left out, and read back as they were.
  std::string bare;
  // bytes and share are written even at their defaults because they lack when_set; name and
  // flagged disappear.
  SAMPLE_FIELDS.write(bare, Sample{});
  EXPECT_EQ(bare, R"({"id":0,"bytes":[],"share":0.0})");
  EXPECT_EQ(read_text(bare, SAMPLE_FIELDS), Sample{});
  // Column 12 is the closing brace, the first point at which id is known to be absent.
  EXPECT_EQ(read_text(R"({"name":"x"})", SAMPLE_FIELDS).error().message(),
            "missing field `id` at line 1 column 12");
}

// A record inside another, written in either order as its own member list says.
struct Inner {
  // Declared before a, so the declared and the sorted forms of this record differ.
  std::string z;
  std::int64_t a = 0;
};
constexpr auto INNER_FIELDS =
    record<Inner>("struct Inner", field("z", &Inner::z), field("a", &Inner::a));
void append_json(std::string& out, const Inner& inner, KeyOrder order = KeyOrder::Declared) {
  // The order must be passed on here: the list, optional and map in Outer depend on it for the
  // Inner records they hold.
  if (order == KeyOrder::Sorted) {
    INNER_FIELDS.write_sorted(out, inner);
  } else {
    INNER_FIELDS.write(out, inner);
  }
}

TEST(JsonWriter, TheSortedFormSortsEveryRecordInside) {
  struct Outer {
    std::vector<Inner> list;
    std::optional<Inner> one;
    std::map<std::string, Inner> by_name;
    std::optional<std::string> absent;
    Sample sample;
  };
  constexpr auto outer_fields = record<Outer>(
      "struct Outer", field("list", &Outer::list), field("one", &Outer::one),
      field("by_name", &Outer::by_name), field("absent", &Outer::absent).when_set(),
      field("sample", &Outer::sample).written_as([](std::string& out, const Sample& sample) {
        // This lambda receives no key order, so the nested Sample keeps its declared order in both
        // forms.
        SAMPLE_FIELDS.write(out, sample);
      }));
  const Outer value{{{"x", 1}}, Inner{"y", 2}, {{"k", {"w", 3}}}, std::nullopt, Sample{}};
  std::string declared;
  std::string sorted;
  outer_fields.write(declared, value);
  outer_fields.write_sorted(sorted, value);
  EXPECT_EQ(declared,
            R"({"list":[{"z":"x","a":1}],"one":{"z":"y","a":2},)"
            R"("by_name":{"k":{"z":"w","a":3}},"sample":{"id":0,"bytes":[],"share":0.0}})");
  // A member written its own way keeps that way.
  EXPECT_EQ(sorted, R"({"by_name":{"k":{"a":3,"z":"w"}},"list":[{"a":1,"z":"x"}],)"
                    R"("one":{"a":2,"z":"y"},"sample":{"id":0,"bytes":[],"share":0.0}})");
}

TEST(JsonWriter, MembersOfOneRecordJoinAnother) {
  struct Reply {
    std::string kind;
    std::int64_t size = 0;
  };
  constexpr auto reply_fields =
      record<Reply>("struct Reply", field("kind", &Reply::kind), field("size", &Reply::size));
  std::string out;
  {
    ObjectWriter object(out);
    object.field("first", true);
    // Adds the members to the object already open, without braces of its own, and the comma after
    // "first" still comes out right.
    reply_fields.write_members(object, Reply{"file", 3});
  }
  EXPECT_EQ(out, R"({"first":true,"kind":"file","size":3})");
}

TEST(JsonWriter, PrettyLaysOutTheCompactText) {
  // In the last row the string ends in an escaped backslash, so the quote after it does close the
  // string. Looking only at the character before a quote would misread that.
  const struct {
    const char* compact;
    const char* laid_out;
  } cases[] = {
      {"[]", "[]"},
      {"{}", "{}"},
      {"null", "null"},
      {R"({"a":1,"b":[],"c":{}})", "{\n  \"a\": 1,\n  \"b\": [],\n  \"c\": {}\n}"},
      {R"([{"k":[true,null]},"x"])",
       "[\n  {\n    \"k\": [\n      true,\n      null\n    ]\n  },\n  \"x\"\n]"},
      // Brackets, commas, colons and escaped quotes inside strings are text.
      {R"({"p":"a,b:{[\"]}\\"})", "{\n  \"p\": \"a,b:{[\\\"]}\\\\\"\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(pretty(c.compact), c.laid_out) << c.compact;
  EXPECT_EQ(to_pretty_text(std::vector<int>{1}), "[\n  1\n]");
}

}  // namespace
}  // namespace kvr_core::json
