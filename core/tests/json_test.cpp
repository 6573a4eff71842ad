/*
 * Exercises a JSON layer that works in two steps: a parser turns text into values that remember
 * where they started and ended, and composable readers turn those values into C++ records.
 * read_text runs both, so a failure of either kind comes out as a message with line and column.
 * The sample records and their readers cover defaults, tags, enumerations and recursion; further
 * tests deal with packed byte arrays in command arguments and with writing values back. Exact
 * wording and position are compared, so a changed text or column counts as a break.
 */
#include "kvr_core/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json = kvr_core::json;

namespace {

// Sample records in the shapes the program reads: a criterion with defaults, a tagged
// condition whose kind may come last, a template with an enumeration and a nested list, and a
// recursive node.
struct Criterion {
  std::string subject;
  std::optional<std::string> field;
  std::string condition;
  std::string value;
  // Stays true when matchAll is absent, since a defaulted member keeps its initializer.
  bool match_all = true;
  bool alternate = false;
};

json::Result<Criterion> read_criterion(const json::Value& v) {
  // The member order is part of the format: the array form ["s",null,"c","v",true,false] fills the
  // members from first to last. It also decides which absent member is named first, so {}
  // complains about subject and not about condition.
  static const auto reader =
      json::record<Criterion>("struct Criterion", json::required("subject", &Criterion::subject),
                              json::defaulted("field", &Criterion::field),
                              json::required("condition", &Criterion::condition),
                              json::defaulted("value", &Criterion::value),
                              json::defaulted("matchAll", &Criterion::match_all),
                              json::defaulted("alternate", &Criterion::alternate));
  return reader(v);
}

struct Person {
  bool include = false;
  std::int64_t person_id = 0;
};
struct Ancestors {
  std::int64_t person_id = 0;
  std::uint32_t generations = 999;
  bool preferred_parents = false;
  std::optional<std::uint32_t> descendant_generations;
};
struct Criteria {
  bool include = false;
  Criterion criterion;
};
using Condition = std::variant<Person, Ancestors, Criteria>;

// The position in this list is the index that read_condition switches on, and the order also
// appears in the message for an unknown kind.
constexpr std::array<std::string_view, 3> KINDS = {"person", "ancestors", "criteria"};

// The members of a tagged condition are read from the held value, so leftovers of the array
// form are counted and every member failure is placed at the condition's closing bracket.
json::Result<Condition> read_condition(const json::Value& v) {
  // InvalidLength makes a surplus element fail with a count. Without it, as in read_criterion, a
  // surplus is reported as trailing characters.
  static const auto person = json::record<Person>("struct variant FilterCondition::Person",
                                                  json::required("include", &Person::include),
                                                  json::required("personId", &Person::person_id))
                                 .with(json::Leftovers::InvalidLength);
  static const auto ancestors =
      json::record<Ancestors>(
          "struct variant FilterCondition::Ancestors",
          json::required("personId", &Ancestors::person_id),
          json::defaulted("generations", &Ancestors::generations),
          json::defaulted("preferredParents", &Ancestors::preferred_parents),
          json::defaulted("descendantGenerations", &Ancestors::descendant_generations))
          .with(json::Leftovers::InvalidLength);
  static const auto criteria =
      json::record<Criteria>("struct variant FilterCondition::Criteria",
                             json::required("include", &Criteria::include),
                             json::required("criterion", &Criteria::criterion, read_criterion))
          .with(json::Leftovers::InvalidLength);

  // The tag is settled before the members are looked at, so an unknown kind is reported even when
  // an earlier member is bad too. Its errors keep their own position.
  auto tag = json::read_tag(v, "kind", KINDS, "internally tagged enum FilterCondition");
  if (!tag) return std::unexpected(tag.error());
  auto read = [&](const auto& record) -> json::Result<Condition> {
    // An object is read whole, and kind passes as an unknown member that the record ignores. In
    // the array form rest holds what follows the tag, and v.end() goes along as the place where
    // the array closed.
    auto out = v.is_object() ? record.read_object(v) : record.read_elements(tag->rest, v.end());
    // An out-of-range personId whose digits end at column 49 is thus reported at the closing brace
    // in column 65.
    if (!out) return std::unexpected(out.error().at(v.end()));
    return Condition(std::move(*out));
  };
  switch (tag->index) {
    case 0:
      return read(person);
    case 1:
      return read(ancestors);
    // Stands for index 2, criteria. A fourth entry in KINDS would land here as well unless it gets
    // a case of its own.
    default:
      return read(criteria);
  }
}

// Enumerators and FIELD_TYPES must stay in the same order, because json::variants is given just
// the names and works by position: page is entry 3 in both.
enum class FieldType { Text, Date, Url, Page, Volume, Number, Place };
constexpr std::array<std::string_view, 7> FIELD_TYPES = {"text",   "date",   "url",  "page",
                                                         "volume", "number", "place"};

struct TemplateField {
  std::string key;
  FieldType field_type = FieldType::Text;
  bool required = false;
  std::optional<std::string> hint;
};

json::Result<TemplateField> read_template_field(const json::Value& v) {
  // hint is declared optional, not defaulted: an object may omit it or give null, but the array
  // form must have an element for it.
  static const auto reader = json::record<TemplateField>(
      "struct TemplateField", json::required("key", &TemplateField::key),
      json::required("field_type", &TemplateField::field_type,
                     json::variants<FieldType>(FIELD_TYPES)),
      json::defaulted("required", &TemplateField::required),
      json::optional("hint", &TemplateField::hint));
  return reader(v);
}

struct Template {
  std::string id;
  std::vector<TemplateField> fields;
  std::map<std::string, std::string> values;
};

json::Result<Template> read_template(const json::Value& v) {
  static const auto reader = json::record<Template>(
      "struct Template", json::required("id", &Template::id),
      json::required("fields", &Template::fields, json::list_of(read_template_field)),
      json::defaulted("values", &Template::values));
  return reader(v);
}

struct Node {
  std::uint64_t level = 0;
  std::string tag;
  std::vector<Node> children;
};

json::Result<Node> read_node(const json::Value& v) {
  // Just the address of read_node goes into list_of. It is not called while the static reader is
  // being built, so the recursion starts at the first child value, when the reader already exists.
  static const auto reader = json::record<Node>(
      "struct Node", json::required("level", &Node::level), json::required("tag", &Node::tag),
      json::required("children", &Node::children, json::list_of(read_node)));
  return reader(v);
}

// Text that reads without failure yields (read), which no expected message equals, so a row that
// wrongly succeeds fails its comparison without touching an error that is not there.
template <typename R>
std::string failure(std::string_view text, const R& reader) {
  auto out = json::read_text(text, reader);
  return out ? "(read)" : out.error().message();
}

std::string parse_failure(std::string_view text) {
  auto out = json::parse(text);
  return out ? "(parsed)" : out.error().message();
}

struct Case {
  std::string_view text;
  std::string_view message;
};

}  // namespace

// Strings are checked at two levels. An escape must form a whole character: the pair D800 and 0041
// is read to its last digit in column 13 before it is refused. Raw bytes must be valid UTF-8, and
// there the failure points to the first byte of the bad sequence.
TEST(Json, MalformedTextIsRefusedWithItsPosition) {
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,\n  {\"a\":", "EOF while parsing a value at line 2 column 7"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"[true", "EOF while parsing a list at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"[] []", "trailing characters at line 1 column 4"},
      {"1 x", "trailing characters at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"nul!", "expected ident at line 1 column 4"},
      {"?", "expected value at line 1 column 1"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e+]", "invalid number at line 1 column 5"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},  // encoded surrogate
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_failure(c.text), c.message) << c.text;
}

TEST(Json, ReadsStringsNumbersAndMembersInTextOrder) {
  // The raw literal hands the escapes to the parser undecoded. D83D and DE00 form a surrogate
  // pair: 0x10000 + 0x3D * 0x400 + 0x200 gives U+1F600.
  auto v = json::parse(R"( {"b":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00é","a":[],"b":null} )");
  ASSERT_TRUE(v) << v.error().message();
  ASSERT_EQ(v->members().size(), 3u);  // the repeated key is kept
  EXPECT_EQ(v->members()[0].key, "b");
  EXPECT_EQ(v->members()[0].value.string(), "x\"\\/\b\f\n\r\t\u00e9\U0001F600é");
  EXPECT_EQ(v->members()[1].key, "a");
  EXPECT_TRUE(v->members()[2].value.is_null());
  // find gives the first of two equal keys; the later one can be reached through members().
  EXPECT_EQ(v->find("b"), &v->members()[0].value);
  EXPECT_EQ(v->find("c"), nullptr);

  struct Number {
    std::string_view text;
    json::Kind kind;
    std::string_view described;
  };
  // The kind follows form and range. Whole numbers from 0 to 2^64-1 are Unsigned and negative ones
  // down to -2^63 are Negative; one step beyond either end becomes Float and is shown with rounded
  // digits. -0 is Float since an integer could not keep its sign, and 1e-400 shrinks to 0.0 where
  // 1e400 would be refused.
  const Number numbers[] = {
      {"0", json::Kind::Unsigned, "integer `0`"},
      {"18446744073709551615", json::Kind::Unsigned, "integer `18446744073709551615`"},
      {"18446744073709551616", json::Kind::Float, "floating point `18446744073709552000.0`"},
      {"-9223372036854775808", json::Kind::Negative, "integer `-9223372036854775808`"},
      {"-9223372036854775809", json::Kind::Float, "floating point `-9223372036854776000.0`"},
      {"-0", json::Kind::Float, "floating point `-0.0`"},
      {"1.0", json::Kind::Float, "floating point `1.0`"},
      {"2.5e-3", json::Kind::Float, "floating point `0.0025`"},
      {"1E2", json::Kind::Float, "floating point `100.0`"},
      {"0.1", json::Kind::Float, "floating point `0.1`"},
      {"1e-400", json::Kind::Float, "floating point `0.0`"},
  };
  // Large and tiny values are written without an exponent: 1.5e300 is 15 followed by 299 zeros,
  // then .0 to mark it as floating point.
  EXPECT_EQ(json::parse("1.5e300")->describe(),
            "floating point `15" + std::string(299, '0') + ".0`");
  EXPECT_EQ(json::parse("5e-324")->describe(), "floating point `0." + std::string(323, '0') + "5`");
  for (const Number& n : numbers) {
    auto parsed = json::parse(n.text);
    ASSERT_TRUE(parsed) << n.text;
    EXPECT_EQ(parsed->kind(), n.kind) << n.text;
    EXPECT_EQ(parsed->describe(), n.described) << n.text;
  }
}

// Command arguments count a repeated key once, with its last value, at every depth; the key
// keeps the place it first had, as in the page's script.
TEST(Json, ArgumentsKeepTheLastValueOfARepeatedKey) {
  auto v = json::parse_arguments(R"({"b":1,"a":[{"x":1,"y":2,"x":3}],"b":{"c":true,"c":false}})");
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(json::dump(json::to_ordered_json(*v)), R"({"b":{"c":false},"a":[{"x":3,"y":2}]})");
  // to_ordered_json would merge repeated keys by itself, so the sizes are checked on the parsed
  // value to show that the merge happened in parse_arguments.
  ASSERT_EQ(v->members().size(), 2u);
  EXPECT_EQ(v->members()[1].value.items()[0].members().size(), 2u);
  EXPECT_FALSE(json::parse_arguments(R"({"a":1,})"));
}

TEST(Json, ArgumentsKeepByteArraysPackedWithoutChangingWhatReadersSee) {
  // b holds whole numbers from 0 to 255, ends included, and can be packed. In big the 256 does not
  // fit a byte, so the array stays general and the failure can name the value.
  auto args = json::parse_arguments(R"({"b":[0, 255 ,7,1],"ids":[3,4],"big":[1,256],"e":[]})");
  ASSERT_TRUE(args);
  const json::Value& b = *args->find("b");
  ASSERT_NE(b.packed_bytes(), nullptr);
  EXPECT_EQ(*b.packed_bytes(), (std::vector<std::uint8_t>{0, 255, 7, 1}));
  EXPECT_TRUE(b.is_array());
  EXPECT_EQ(b.describe(), "sequence");
  EXPECT_EQ(json::read_bytes(b), (std::vector<std::uint8_t>{0, 255, 7, 1}));
  EXPECT_EQ(json::list_of(&json::read_i64)(*args->find("ids")), (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(args->find("ids")->items()[1].kind(), json::Kind::Unsigned);
  EXPECT_EQ(args->find("big")->packed_bytes(), nullptr);
  EXPECT_EQ(json::read_bytes(*args->find("big")).error().text(),
            "invalid value: integer `256`, expected u8");
  EXPECT_EQ(json::read_bytes(*args->find("e")), std::vector<std::uint8_t>{});
  EXPECT_EQ(json::parse("[1,2]")->packed_bytes(), nullptr) << "stored texts are never packed";

  // Faults inside an array that starts like bytes are reported as anywhere else.
  for (const char* text : {"[1,]", "[01]", "[1 2]", "[1,2", "[1,\n2,\n1x]"}) {
    auto packed = json::parse_arguments(text);
    ASSERT_FALSE(packed) << text;
    EXPECT_EQ(packed.error(), json::parse(text).error()) << text;
  }
  // Each of these is valid but no byte array: 2e1 equals 20 yet is written as a float, and 2000 is
  // too large. Positions must come out as from parse, also across the line break before -3.
  for (const char* text : {"[1.5]", "[2e1]", "[1,\n-3]", "[1,2000]"}) {
    auto general = json::parse_arguments(text);
    ASSERT_TRUE(general) << text;
    EXPECT_EQ(general->packed_bytes(), nullptr) << text;
    EXPECT_EQ(general->items().back().start(), json::parse(text)->items().back().start()) << text;
  }
  EXPECT_EQ(json::read_bytes(*json::parse_arguments("[1,\n300]")).error().text(),
            "invalid value: integer `300`, expected u8");
}

TEST(Json, DescribesValuesAsFailureTextsNameThem) {
  // A control character without a short escape appears as its code in braces, unlike the four
  // digits that append_string writes. Quotes and backslashes are escaped, while the apostrophe and
  // é stay as they are.
  const Case cases[] = {
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"null", "unit value"},
      {"[1]", "sequence"},
      {"{}", "map"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u{1}")"},
      {R"("it's é")", R"(string "it's é")"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::parse(c.text)->describe(), c.message) << c.text;
}

TEST(Json, PositionsOfValuesAndKeys) {
  auto v = json::parse("{\n  \"a\": [1, {}],\n  \"bc\" : \"x\"\n}");
  ASSERT_TRUE(v);
  const auto& a = v->members()[0];
  EXPECT_EQ(a.key_end, (json::Position{2, 5}));
  // start() is the position before the value's first byte, so the list whose bracket stands in
  // column 8 starts at 7, while end() names its last byte, the closing bracket in column 14.
  EXPECT_EQ(a.value.start(), (json::Position{2, 7}));
  EXPECT_EQ(a.value.end(), (json::Position{2, 14}));
  EXPECT_EQ(a.value.items()[0].end(), (json::Position{2, 9}));
  const auto& bc = v->members()[1];
  EXPECT_EQ(bc.key_end, (json::Position{3, 6}));
  EXPECT_EQ(bc.value.end(), (json::Position{3, 12}));
  EXPECT_EQ(v->end(), (json::Position{4, 1}));
  // Line breaks in white space count lines; a carriage return is a byte of its line.
  EXPECT_TRUE(json::parse("[] \r\n\t"));
  EXPECT_EQ(parse_failure("[\r\n\r\n 1,\r\n x]"), "expected value at line 4 column 2");
}

TEST(Json, NestingStopsAtTheRecursionLimit) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(json::parse(nested(127)));
  EXPECT_EQ(parse_failure(nested(128)), "recursion limit exceeded at line 1 column 128");
  // The parser stops at the 128th bracket however long the text is, so its depth does not grow
  // with the input.
  EXPECT_EQ(parse_failure(std::string(100000, '[')),
            "recursion limit exceeded at line 1 column 128");
  EXPECT_TRUE(json::parse(nested(201), 201));

  // A node costs an object and its list: in a list of nodes, 62 levels below a top node read.
  auto chain = [](int below) {
    // The outer list takes one level and each node two, so below = 62 makes 63 nodes and 1 + 2 *
    // 63 = 127 levels, just what the default limit admits.
    std::string text = "[";
    for (int k = 0; k <= below; ++k) text += R"({"level":0,"tag":"T","children":[)";
    for (int k = 0; k <= below; ++k) text += "]}";
    return text + "]";
  };
  auto nodes = json::list_of(read_node);
  EXPECT_TRUE(json::read_text(chain(62), nodes));
  // A 64th node breaks the limit with its brace: the outer bracket is 1 byte and each of the 63
  // node heads before it 33, so the brace stands in column 1 + 63 * 33 + 1 = 2081.
  EXPECT_EQ(failure(chain(63), nodes), "recursion limit exceeded at line 1 column 2081");
}

TEST(Json, ScalarReadersCheckTypeAndRange) {
  struct Read {
    std::string_view text;
    std::function<std::optional<json::Error>(const json::Value&)> read;
    std::string_view message;  // empty: accepted
  };
  // The readers return different types. Wrapping them reduces the outcome to an optional error,
  // which lets them share one table.
  auto with = [](auto reader) {
    return [reader](const json::Value& v) -> std::optional<json::Error> {
      auto r = reader(v);
      if (r) return std::nullopt;
      return r.error();
    };
  };
  // An integer outside the target's range is an invalid value, while a number of another kind is
  // an invalid type. 1e2 is therefore refused by read_i64 though it is whole, and 2^64 gets a type
  // failure because it was already parsed as Float. The reverse is allowed: read_f64 takes the
  // integer -3.
  const Read cases[] = {
      {"true", with(json::read_bool), ""},
      {"1", with(json::read_bool), "invalid type: integer `1`, expected a boolean"},
      {"null", with(json::read_string), "invalid type: unit value, expected a string"},
      {"{}", with(json::read_string), "invalid type: map, expected a string"},
      {"-9223372036854775808", with(json::read_i64), ""},
      {"9223372036854775808", with(json::read_i64),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"1.5", with(json::read_i64), "invalid type: floating point `1.5`, expected i64"},
      {"1e2", with(json::read_i64), "invalid type: floating point `100.0`, expected i64"},
      {"18446744073709551616", with(json::read_i64),
       "invalid type: floating point `18446744073709552000.0`, expected i64"},
      {"18446744073709551615", with(json::read_u64), ""},
      {"-1", with(json::read_u64), "invalid value: integer `-1`, expected u64"},
      {"-1", with(json::read_usize), "invalid value: integer `-1`, expected usize"},
      {"4294967295", with(json::read_u32), ""},
      {"4294967296", with(json::read_u32), "invalid value: integer `4294967296`, expected u32"},
      {"-1", with(json::read_u32), "invalid value: integer `-1`, expected u32"},
      {"\"5\"", with(json::read_u32), "invalid type: string \"5\", expected u32"},
      {"-2147483648", with(json::read_i32), ""},
      {"2147483648", with(json::read_i32), "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", with(json::read_i32), "invalid value: integer `-2147483649`, expected i32"},
      {"255", with(json::read_u8), ""},
      {"256", with(json::read_u8), "invalid value: integer `256`, expected u8"},
      {"-3", with(json::read_f64), ""},
      {"true", with(json::read_f64), "invalid type: boolean `true`, expected f64"},
      {"[]", with(json::read_text_map), "invalid type: sequence, expected a map"},
      {R"({"a":1})", with(json::read_text_map), "invalid type: integer `1`, expected a string"},
      {"{}", with(json::list_of(json::read_u8)), "invalid type: map, expected a sequence"},
      {"[1,300]", with(json::list_of(json::read_u8)), "invalid value: integer `300`, expected u8"},
  };
  for (const Read& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    auto error = c.read(*v);
    EXPECT_EQ(error ? error->text() : "", c.message) << c.text;
  }
  // In a map the last value of a repeated key wins, unlike in a record, where a repeated member is
  // a failure.
  auto map = json::read_text(R"({"b":"2","a":"1","b":"3"})", json::read_text_map);
  EXPECT_EQ(*map, (std::map<std::string, std::string>{{"a", "1"}, {"b", "3"}}));
  EXPECT_EQ(*json::read_text("[1,2]", json::list_of(json::read_u8)),
            (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(*json::read_text("null", json::nullable(json::read_bool)), std::nullopt);
  EXPECT_EQ(*json::read_text(R"( {"a":[null]} )", json::read_any),
            (nlohmann::ordered_json{{"a", {nullptr}}}));
}

TEST(Json, VariantsByText) {
  const Case cases[] = {
      {R"("person")", ""},
      {R"("Person")",
       "unknown variant `Person`, expected one of `person`, `ancestors`, `criteria`"},
      {"5", "invalid type: integer `5`, expected variant identifier"},
      {"null", "invalid type: unit value, expected variant identifier"},
  };
  for (const Case& c : cases) {
    auto r = json::variant_index(*json::parse(c.text), KINDS);
    EXPECT_EQ(r ? "" : r.error().text(), c.message) << c.text;
  }
  // The message words its list by length: one name alone, two joined by "or", and "one of" before
  // three.
  constexpr std::array<std::string_view, 2> two = {"a", "b"};
  constexpr std::array<std::string_view, 1> one = {"a"};
  EXPECT_EQ(json::variant_index(*json::parse(R"("c")"), two).error().text(),
            "unknown variant `c`, expected `a` or `b`");
  EXPECT_EQ(json::variant_index(*json::parse(R"("c")"), one).error().text(),
            "unknown variant `c`, expected `a`");
  // A number counts as an index only when the third argument allows it; 1 is then the second name,
  // and 2 is already out of range for two names.
  EXPECT_EQ(json::variant_index(*json::parse("1"), two, true), 1u);
  EXPECT_EQ(json::variant_index(*json::parse("1"), two).error().text(),
            "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(json::variant_index(*json::parse("2"), two, true).error().text(),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
}

TEST(Json, RecordsReadByKeyWithDefaults) {
  // x is unknown to the record, so its two values of different shape are passed over and do not
  // count as a duplicate.
  auto c = json::read_text(
      R"({"x":[{"deep":1}],"condition":"is","x":2,"subject":"name","matchAll":false})",
      read_criterion);
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_EQ(c->subject, "name");
  EXPECT_EQ(c->condition, "is");
  EXPECT_EQ(c->field, std::nullopt);
  EXPECT_EQ(c->value, "");
  EXPECT_FALSE(c->match_all);
  EXPECT_FALSE(c->alternate);

  auto with_field =
      json::read_text(R"({"subject":"s","condition":"c","field":"date"})", read_criterion);
  EXPECT_EQ(with_field->field, "date");
  EXPECT_TRUE(with_field->match_all);
  EXPECT_EQ(
      json::read_text(R"({"subject":"s","condition":"c","field":null})", read_criterion)->field,
      std::nullopt);

  auto t = json::read_text(
      R"({"id":"t","fields":[{"key":"page","field_type":"page","hint":null,"more":1}],)"
      R"("values":{"b":"2","a":"1"}})",
      read_template);
  ASSERT_TRUE(t) << t.error().message();
  ASSERT_EQ(t->fields.size(), 1u);
  EXPECT_EQ(t->fields[0].field_type, FieldType::Page);
  EXPECT_FALSE(t->fields[0].required);
  EXPECT_EQ(t->fields[0].hint, std::nullopt);
  EXPECT_EQ(t->values.begin()->first, "a");
}

// In "invalid length" for an array that is too short, the number is the zero-based place of the
// member that got no value, not the count of elements: ["s"] has one element, field at 1 falls
// back to its default, and condition at 2 is required. A surplus element is reported where it
// stands, in column 30.
TEST(Json, RecordFailures) {
  // The place depends on what failed: an absent member points to the closing bracket, a duplicate
  // to the end of the repeated key, a bad scalar to its last byte, and a map in place of a string
  // to the position before its brace, column 12.
  const Case cases[] = {
      {R"({"subject":"s"})", "missing field `condition` at line 1 column 15"},
      {R"({})", "missing field `subject` at line 1 column 2"},
      {R"({"subject":"s","condition":"c","subject":"t"})",
       "duplicate field `subject` at line 1 column 40"},
      {R"({"subject":"s","condition":"c","value":null})",
       "invalid type: unit value, expected a string at line 1 column 43"},
      {R"({"subject":"s","condition":"c","matchAll":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 48"},
      {R"({"subject": {"a":1},"condition":"c"})",
       "invalid type: map, expected a string at line 1 column 12"},
      {R"("name")", "invalid type: string \"name\", expected struct Criterion at line 1 column 6"},
      // The failure of a bad value comes first when it comes before a missing member.
      {R"({"value":3})", "invalid type: integer `3`, expected a string at line 1 column 10"},
      {R"(["s"])",
       "invalid length 2, expected struct Criterion with 6 elements at line 1 "
       "column 5"},
      {R"(["s",null,"c","v",true,false,1])", "trailing characters at line 1 column 30"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.text, read_criterion), c.message) << c.text;

  // Failures inside the nested list keep the inner position: the absent field_type is reported at
  // the field's own brace in column 31, not at the end of the template.
  const Case templates[] = {
      {R"({"id":"t","fields":[{"key":"k","field_type":"Text"}]})",
       "unknown variant `Text`, expected one of `text`, `date`, `url`, `page`, `volume`, "
       "`number`, `place` at line 1 column 50"},
      {R"({"id":"t","fields":[{"key":"k"}]})", "missing field `field_type` at line 1 column 31"},
      {R"({"id":"t","fields":{}})", "invalid type: map, expected a sequence at line 1 column 19"},
      {R"({"id":"t","fields":[],"values":{"a":true}})",
       "invalid type: boolean `true`, expected a string at line 1 column 40"},
      // Optional members may be missing from an object but not from the array form.
      {R"(["t",[["k","url",true]]])",
       "invalid length 3, expected struct TemplateField with 4 elements at line 1 column 22"},
  };
  for (const Case& c : templates) EXPECT_EQ(failure(c.text, read_template), c.message) << c.text;
}

TEST(Json, TaggedRecordsReadFromHeldValues) {
  auto a = json::read_text(R"({"personId":-4,"kind":"ancestors"})", read_condition);
  ASSERT_TRUE(a) << a.error().message();
  const auto& anc = std::get<Ancestors>(*a);
  EXPECT_EQ(anc.person_id, -4);
  EXPECT_EQ(anc.generations, 999u);
  EXPECT_EQ(anc.descendant_generations, std::nullopt);
  auto zero = json::read_text(R"(["ancestors",1,2,true,0])", read_condition);
  ASSERT_TRUE(zero) << zero.error().message();
  EXPECT_EQ(std::get<Ancestors>(*zero).descendant_generations, 0u);
  EXPECT_TRUE(json::read_text(R"(["ancestors",1])", read_condition));
  // Object and array form may be mixed: the criterion inside is an array of three elements, and
  // its other members take their defaults.
  auto crit = json::read_text(R"({"kind":"criteria","include":true,"criterion":["s",null,"c"]})",
                              read_condition);
  ASSERT_TRUE(crit) << crit.error().message();
  EXPECT_TRUE(std::get<Criteria>(*crit).criterion.match_all);

  // Failures of the tag keep their own column, as with the second kind at 23, while a repeated
  // personId moves to the closing brace at 58. In the array form the tag is not counted:
  // ["person",true,1,2] has length 3.
  const Case cases[] = {
      {R"({"Kind":"person","include":true,"personId":1})",
       "missing field `kind` at line 1 column 45"},
      {R"({"kind":"person","kind":"person"})", "duplicate field `kind` at line 1 column 23"},
      {R"({"include":"x","kind":"Person"})",
       "unknown variant `Person`, expected one of `person`, `ancestors`, `criteria` at line 1 "
       "column 30"},
      {R"({"kind":5})",
       "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {R"({"kind":"person"})", "missing field `include` at line 1 column 17"},
      {R"({"kind":"person","personId":1,"include":true,"personId":2})",
       "duplicate field `personId` at line 1 column 58"},
      {R"({"kind":"person",  "personId":9223372036854775808,"include":true})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 65"},
      {R"({"kind":"ancestors","personId":1,"generations":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 50"},
      {R"({"kind":"criteria","include":true,"criterion":"x"})",
       "invalid type: string \"x\", expected struct Criterion at line 1 column 50"},
      {R"([])", "missing field `kind` at line 1 column 2"},
      {R"(["person",true])",
       "invalid length 1, expected struct variant FilterCondition::Person with 2 elements at "
       "line 1 column 15"},
      {R"(["criteria",true,["s"]])",
       "invalid length 2, expected struct Criterion with 6 elements at line 1 column 23"},
      {R"(["person",true,1,2])",
       "invalid length 3, expected 2 elements in sequence at line 1 "
       "column 19"},
      {R"(7)",
       "invalid type: integer `7`, expected internally tagged enum FilterCondition at "
       "line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.text, read_condition), c.message) << c.text;
}

TEST(Json, RecursiveRecordsAndTheirFailures) {
  auto n = json::read_text(
      R"({"level":0,"tag":"INDI","children":[{"level":1,"tag":"NAME","children":[]}]})", read_node);
  ASSERT_TRUE(n) << n.error().message();
  ASSERT_EQ(n->children.size(), 1u);
  EXPECT_EQ(n->children[0].tag, "NAME");
  // Failures in deeper nodes are not moved outwards: the 5 sits behind two node heads of 33 bytes
  // and is reported in column 67.
  const Case cases[] = {
      {R"({"level":0,"tag":"NOTE"})", "missing field `children` at line 1 column 24"},
      {R"({"level":0,"tag":"A","tag":"B","children":[]})",
       "duplicate field `tag` at line 1 column 26"},
      {R"({"level":-1,"tag":"A","children":[]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 11"},
      {R"({"level":1.5,"tag":"A","children":[]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 12"},
      {R"([0,"A"])", "invalid length 2, expected struct Node with 3 elements at line 1 column 7"},
      {R"({"level":0,"tag":"A","children":[{"level":0,"tag":"B","children":[5]}]})",
       "invalid type: integer `5`, expected struct Node at line 1 column 67"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.text, read_node), c.message) << c.text;
}

TEST(Json, ConvertsAndWritesCompactly) {
  auto v = json::parse(R"({"b":[1,-2,2.5,true,null],"a":{"x":"y"},"b":"again"})");
  ASSERT_TRUE(v);
  nlohmann::ordered_json j = json::to_ordered_json(*v);
  // The ordered object keeps one b, in its first place but with its last value, so the list is
  // gone.
  EXPECT_EQ(json::dump(j), R"({"b":"again","a":{"x":"y"}})");
  EXPECT_EQ(json::dump(json::to_ordered_json(*json::parse("[1,-2,2.5,18446744073709551615]"))),
            "[1,-2,2.5,18446744073709551615]");
  // nlohmann::json sorts its keys. The byte FF is not valid UTF-8, and json::dump writes U+FFFD
  // for it, where the library's own default would throw.
  EXPECT_EQ(json::dump(nlohmann::json{{"b", 1}, {"a", "\xFF"}}),
            "{\"a\":\"\xEF\xBF\xBD\",\"b\":1}");

  std::string out;
  // Control characters without a short form become four lower-case hex digits after the u, while
  // the slash and byte 7F pass unchanged. The lone C3 at the end is an unfinished sequence and
  // turns into U+FFFD.
  json::append_string(out, "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f é \xC3");
  EXPECT_EQ(out, "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f é \xEF\xBF\xBD\"");
}

TEST(Json, ErrorsCanBePlacedElsewhere) {
  json::Error e("missing field `kind`", {3, 9});
  EXPECT_EQ(e.message(), "missing field `kind` at line 3 column 9");
  // With an empty position the message ends after the text and names no line or column.
  EXPECT_EQ(e.at({}).message(), "missing field `kind`");
  EXPECT_EQ(e.at({1, 2}).position(), (json::Position{1, 2}));
}
