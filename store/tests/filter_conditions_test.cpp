// The JSON form of filter conditions, criteria and saved filters as the user interface sends
// them: what each reads as (shown by writing it back) and what is refused, naming the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/json_writer.hpp"
#include "kvr_store/filters/filters.hpp"

namespace kvr_store::filters {
namespace {

namespace json = kvr_core::json;

// The condition read from an argument's text and written back, or the reader's failure.
std::string condition_round_trip(const std::string& text) {
  // The prefix lets one string comparison cover both outcomes. A condition that was read writes as
  // an object and so starts with a brace, which keeps a refusal from being mistaken for one.
  auto read = json::read_text(text, read_condition);
  if (!read) return "refused: " + read.error().text();
  return json::to_text(*read);
}

// Keys may arrive in any order, even with kind last, so the reader cannot depend on having seen
// kind before the keys it governs. The written form spells out keys that were left out: ancestors
// sent with personId 7 alone comes back with 999 generations, false for both preferred flags and
// null for descendantGenerations.
TEST(FilterConditionJson, ReadsWhateverTheOrderAndWritesKindFirst) {
  struct Case {
    std::string sent;
    std::string written;
  };
  // Zero and absent stay apart: descendantGenerations 0 is written as 0, and null stays null. Keys
  // that a kind does not use are dropped without a look at their type, so all accepts a personId
  // of "x", criteria accepts generations null, and descendants loses its include.
  const std::vector<Case> cases = {
      {R"({"kind":"ancestors","personId":7})",
       R"({"kind":"ancestors","personId":7,"generations":999,"preferredParents":false,)"
       R"("preferredSpouses":false,"descendantGenerations":null})"},
      {R"({"personId":7,"descendantGenerations":0,"generations":2,"preferredSpouses":true,)"
       R"("kind":"ancestors","preferredParents":true})",
       R"({"kind":"ancestors","personId":7,"generations":2,"preferredParents":true,)"
       R"("preferredSpouses":true,"descendantGenerations":0})"},
      {R"({"kind":"ancestors","personId":7,"descendantGenerations":null,"generations":0})",
       R"({"kind":"ancestors","personId":7,"generations":0,"preferredParents":false,)"
       R"("preferredSpouses":false,"descendantGenerations":null})"},
      {R"({"personId":5,"include":true,"kind":"person"})",
       R"({"kind":"person","include":true,"personId":5})"},
      {R"({"kind":"descendants","personId":7,"include":false})",
       R"({"kind":"descendants","personId":7})"},
      {R"({"kind":"all","include":false,"personId":"x"})", R"({"kind":"all","include":false})"},
      {R"({"include":true,"criterion":{"subject":"name","condition":"contains"},)"
       R"("generations":null,"kind":"criteria"})",
       R"({"kind":"criteria","include":true,"criterion":{"subject":"name","field":null,)"
       R"("condition":"contains","value":"","matchAll":true,"alternate":false}})"},
      {R"({"kind":"criteria","include":false,"criterion":{"alternate":true,"matchAll":false,)"
       R"("value":"a b","condition":"contains","field":"place","subject":"fact:BIRT"}})",
       R"({"kind":"criteria","include":false,"criterion":{"subject":"fact:BIRT",)"
       R"("field":"place","condition":"contains","value":"a b","matchAll":false,)"
       R"("alternate":true}})"},
      // A criterion's spellings are the evaluation's business, not the reader's.
      {R"({"kind":"criteria","include":true,"criterion":{"subject":"?","condition":"?"}})",
       R"({"kind":"criteria","include":true,"criterion":{"subject":"?","field":null,)"
       R"("condition":"?","value":"","matchAll":true,"alternate":false}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(condition_round_trip(c.sent), c.written) << c.sent;
    // The written text must read back to itself. A key that the writer added but the reader did
    // not know, or a default that changed on the second reading, would show up here even when the
    // first comparison passes.
    EXPECT_EQ(condition_round_trip(c.written), c.written) << "written form of " << c.sent;
  }
}

// Whole messages are compared, so a change in wording, in the type named as expected or in the
// order of the checks fails a case.
TEST(FilterConditionJson, RefusalsNameTheKeyOrTheSpellings) {
  // The list follows the order in which the message names the kinds. Spelling is exact, so
  // "Person" with a capital is as unknown as "parents".
  const std::string kinds =
      "expected one of `person`, `all`, `ancestors`, `descendants`, `criteria`";
  struct Case {
    std::string sent;
    std::string error;
  };
  // When several keys are missing, one is named: kind "person" alone lacks include and personId,
  // and include is reported. A key with a default may be left out but not sent as null, as
  // generations and preferredParents show. For a u32, 3.0 is refused by type although it is whole,
  // while -1 is an integer and is refused by value.
  const std::vector<Case> cases = {
      {R"({"include":true})", "missing field `kind`"},
      {R"({"kind":"Person","include":true,"personId":5})", "unknown variant `Person`, " + kinds},
      {R"({"kind":"parents","personId":5})", "unknown variant `parents`, " + kinds},
      {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
      {"null", "invalid type: unit value, expected internally tagged enum FilterCondition"},
      {"5", "invalid type: integer `5`, expected internally tagged enum FilterCondition"},
      {R"({"kind":"person"})", "missing field `include`"},
      {R"({"kind":"person","include":true})", "missing field `personId`"},
      {R"({"kind":"all"})", "missing field `include`"},
      {R"({"kind":"person","include":null,"personId":1})",
       "invalid type: unit value, expected a boolean"},
      {R"({"kind":"descendants"})", "missing field `personId`"},
      {R"({"kind":"ancestors","generations":3})", "missing field `personId`"},
      {R"({"kind":"ancestors","personId":7,"generations":null})",
       "invalid type: unit value, expected u32"},
      {R"({"kind":"ancestors","personId":7,"generations":3.0})",
       "invalid type: floating point `3.0`, expected u32"},
      {R"({"kind":"ancestors","personId":7,"descendantGenerations":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"ancestors","personId":7,"preferredParents":null})",
       "invalid type: unit value, expected a boolean"},
      {R"({"kind":"criteria","include":false})", "missing field `criterion`"},
      {R"({"kind":"criteria","include":true,"criterion":{"condition":"contains"}})",
       "missing field `subject`"},
      {R"({"kind":"criteria","include":true,"criterion":{"subject":"name"}})",
       "missing field `condition`"},
      {R"({"kind":"criteria","include":true,"criterion":{"subject":"name","condition":"x",)"
       R"("matchAll":null}})",
       "invalid type: unit value, expected a boolean"},
      {R"({"kind":"criteria","include":true,"criterion":{"subject":"name","condition":"x",)"
       R"("field":3}})",
       "invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) {
    // The expected text holds no line or column, because text() on the error gives the message
    // alone.
    EXPECT_EQ(condition_round_trip(c.sent), "refused: " + c.error) << c.sent;
  }
}

// Stored text is refused for a repeated field; command arguments count the last value, as the
// page's script sends them.
TEST(FilterConditionJson, RepeatedKeysRefuseStoredTextButNotArguments) {
  // The two include values differ, so the result shows which one counted: false would mean the
  // first, true the last.
  const std::string text = R"({"kind":"person","include":false,"personId":5,"include":true})";
  EXPECT_EQ(condition_round_trip(text), "refused: duplicate field `include`");
  // The repeated key is refused even when it is kind itself, and before the missing personId of
  // the second kind is reported.
  EXPECT_EQ(condition_round_trip(R"({"kind":"all","include":true,"kind":"person"})"),
            "refused: duplicate field `kind`");
  // parse_arguments settles repeated keys while it builds the value, so read_condition sees a
  // single include, here the last one, true.
  const auto argument = json::parse_arguments(text);
  ASSERT_TRUE(argument);
  EXPECT_EQ(json::to_text(*read_condition(*argument)),
            R"({"kind":"person","include":true,"personId":5})");
  // The last value wins at both depths: name "b" replaces "a", and inside the condition kind
  // "descendants" replaces "all". The include left over from the first kind is then a key that
  // descendants ignores.
  const auto filters = json::parse_arguments(
      R"([{"name":"a","conditions":[{"kind":"all","include":true,"kind":"descendants",)"
      R"("personId":2}],"name":"b"}])");
  ASSERT_TRUE(filters);
  EXPECT_EQ(
      json::to_text(*read_smart_filters(*filters)),
      R"([{"id":0,"name":"b","color":null,"conditions":[{"kind":"descendants","personId":2}]}])");
}

// Only name is required. A missing id reads as 0, a missing color as null and missing conditions
// as an empty list.
TEST(SmartFilterJson, DefaultsAndRefusals) {
  struct Case {
    std::string sent;
    std::string written;  // or the refusal
  };
  // Values are kept as sent: the id -4 and the spaces around " x " survive, so the reader neither
  // checks the id nor trims the name. Conditions may be left out but not sent as null. A failure
  // inside a condition refuses the whole filter, and its message names the inner key without
  // saying which condition held it.
  const std::vector<Case> cases = {
      {R"({"name":"Kin"})", R"({"id":0,"name":"Kin","color":null,"conditions":[]})"},
      {R"({"conditions":[],"color":"magenta","name":" x ","id":-4})",
       R"({"id":-4,"name":" x ","color":"magenta","conditions":[]})"},
      {R"({"id":3,"name":"a","color":null,"conditions":[{"kind":"descendants","personId":1},)"
       R"({"kind":"all","include":true}]})",
       R"({"id":3,"name":"a","color":null,"conditions":[{"kind":"descendants","personId":1},)"
       R"({"kind":"all","include":true}]})"},
      {R"({"id":3,"color":null,"conditions":[]})", "refused: missing field `name`"},
      {R"({"name":"a","conditions":null})",
       "refused: invalid type: unit value, expected a sequence"},
      {R"({"name":"a","id":1.5})", "refused: invalid type: floating point `1.5`, expected i64"},
      {R"({"name":"a","conditions":[{"kind":"person","include":true}]})",
       "refused: missing field `personId`"},
  };
  for (const auto& c : cases) {
    auto read = json::read_text(c.sent, read_smart_filter);
    // The expected column holds either JSON or a refusal with its prefix, so a case that should
    // fail but reads shows its JSON in the failure output.
    EXPECT_EQ(read ? json::to_text(*read) : "refused: " + read.error().text(), c.written) << c.sent;
  }
}

TEST(SmartFilterJson, ConditionListsAndRepliesThroughTheDefaultReaders) {
  // The list is read through the generic reader for a vector, which must find the reader of a
  // single condition by its type. No reader is named here, unlike in the other tests.
  const auto conditions = json::read_text(
      R"([{"kind":"person","include":true,"personId":1},{"kind":"all","include":false}])",
      json::DefaultReader<std::vector<FilterCondition>>{});
  ASSERT_TRUE(conditions);
  EXPECT_EQ(conditions->size(), 2U);
  // One bad element refuses the list: all without include yields no shorter or empty list.
  EXPECT_FALSE(json::read_text(R"([{"kind":"all"}])", read_conditions));

  const FilterEvaluation evaluation{{1, 4}, {"Include Ann", "Exclude all persons", "x"}};
  EXPECT_EQ(json::to_text(evaluation),
            R"({"ids":[1,4],"descriptions":["Include Ann","Exclude all persons","x"]})");
  // An empty evaluation still writes both keys with empty arrays, so whoever receives it needs no
  // case for null or for a missing key.
  EXPECT_EQ(json::to_text(FilterEvaluation{}), R"({"ids":[],"descriptions":[]})");
  // A person without colours is written with an empty array and not skipped; leaving such people
  // out is not the writer's task.
  EXPECT_EQ(json::to_text(std::vector<PersonColors>{{2, {"red", "lightBlue"}}, {3, {}}}),
            R"([{"id":2,"colors":["red","lightBlue"]},{"id":3,"colors":[]}])");
}

}  // namespace
}  // namespace kvr_store::filters
