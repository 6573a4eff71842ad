// The JSON forms of the tree tools: the requests the page sends (find and replace, the chosen
// matches, the task filter, a fact type, the surname case) and the rows the tools answer with.
#include "kvr_store/tools/tools.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/compact.hpp"
#include "kvr_store/facts/fact_types.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "tools/find_replace_db.hpp"
#include "tools/surname_case_db.hpp"

namespace kvr_store::tools {
namespace {

namespace json = kvr_core::json;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

// The record read from `text`, or the reader's failure text.
template <typename T>
std::expected<T, std::string> read(std::string_view text) {
  // Reads with the type's default reader and reduces a failure to its text, so a test can compare
  // the whole result with std::unexpected and a message.
  auto value = json::read_text(text, json::DefaultReader<T>{});
  if (!value) return std::unexpected(value.error().text());
  return std::move(*value);
}

TEST(ToolInputs, FindReplaceDefaultsAndRefusals) {
  using F = ReplaceField;
  const auto minimal = read<FindReplace>(R"({"find":"Smyth","fields":["given","source_title"]})");
  ASSERT_TRUE(minimal) << minimal.error();
  // Only find and fields are required: the replacement falls back to an empty text and both
  // switches to false.
  EXPECT_EQ(*minimal, (FindReplace{"Smyth", "", false, false, {F::Given, F::SourceTitle}}));
  // Members may come in any order, but the list of fields keeps the order in which it was sent.
  EXPECT_EQ(*read<FindReplace>(R"({"fields":["surname","place","description","note"],)"
                               R"("whole_word":true,"match_case":true,"replace":"x","find":""})"),
            (FindReplace{"", "x", true, true, {F::Surname, F::Place, F::Description, F::Note}}));

  const std::string spellings =
      "expected one of `given`, `surname`, `place`, `description`, `note`, `source_title`";
  // An empty list is a valid value for fields, so the second case gets past it and reports find
  // instead. A null switch is refused rather than read as false, and field names must match in
  // case, so Given is unknown.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"find":"a"})", "missing field `fields`"},
      {R"({"fields":[]})", "missing field `find`"},
      {R"({"find":"a","fields":[],"match_case":null})",
       "invalid type: unit value, expected a boolean"},
      {R"({"find":"a","fields":[],"whole_word":"yes"})",
       R"(invalid type: string "yes", expected a boolean)"},
      {R"({"find":"a","fields":["Given"]})", "unknown variant `Given`, " + spellings},
      {R"({"find":"a","fields":"given"})", R"(invalid type: string "given", expected a sequence)"},
  };
  for (const auto& [text, error] : refused) {
    EXPECT_EQ(read<FindReplace>(text), std::unexpected(error)) << text;
  }
}

TEST(ToolInputs, ReplaceKeysFactTypesAndNameCases) {
  // The id comes first in the JSON but second in the struct: members are matched by name, not by
  // position.
  EXPECT_EQ(*read<ReplaceKey>(R"({"id":4,"field":"note"})"), (ReplaceKey{ReplaceField::Note, 4}));
  EXPECT_EQ(read<ReplaceKey>(R"({"id":4})"), std::unexpected("missing field `field`"));
  // When both members are missing, field is the one reported.
  EXPECT_EQ(read<ReplaceKey>("{}"), std::unexpected("missing field `field`"));
  // A fractional id is refused, not rounded to a record that might exist.
  EXPECT_EQ(read<ReplaceKey>(R"({"field":"note","id":4.5})"),
            std::unexpected("invalid type: floating point `4.5`, expected i64"));

  EXPECT_EQ(*read<FactTypeInput>(R"({"name":"Census","class":"person_event"})"),
            (FactTypeInput{"Census", "person_event", std::nullopt}));
  EXPECT_EQ(*read<FactTypeInput>(R"({"name":"N","class":"x","sentence_format":"{person} was"})"),
            (FactTypeInput{"N", "x", "{person} was"}));
  // The JSON member is called class. An unknown member such as fact_class is not reported itself,
  // so the message names what is missing.
  EXPECT_EQ(read<FactTypeInput>(R"({"name":"N","fact_class":"person_event"})"),
            std::unexpected("missing field `class`"));

  // The case is sent as a bare JSON string, not as an object with a member.
  EXPECT_EQ(*read<NameCase>(R"("title")"), NameCase::Title);
  EXPECT_EQ(read<NameCase>(R"("Upper")"),
            std::unexpected("unknown variant `Upper`, expected one of `upper`, `title`, `lower`"));
}

TEST(ToolInputs, TaskFilterPutsOnlyTheConditionsGiven) {
  const auto empty = read<tasks::TaskFilter>("{}");
  ASSERT_TRUE(empty);
  // A condition left out stays unset, which must remain distinct from a condition given as false.
  EXPECT_FALSE(empty->target_kind || empty->target || empty->untargeted || empty->category ||
               empty->complete || empty->priority);
  // Here null means the same as leaving the member out, unlike the switches of find and replace,
  // where it is an error.
  const auto nulls = read<tasks::TaskFilter>(
      R"({"target_kind":null,"target":null,"untargeted":null,"category":null,"complete":null,)"
      R"("priority":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->target_kind || nulls->target || nulls->untargeted || nulls->category ||
               nulls->complete || nulls->priority);

  // The kind says place while the target is a person. The reader does not compare the two, so both
  // are passed on as given.
  const auto full = read<tasks::TaskFilter>(
      R"({"target_kind":"place","target":{"kind":"person","id":3},"untargeted":false,)"
      R"("category":2,"complete":true,"priority":-1})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->target_kind, LinkTargetKind::Place);
  EXPECT_EQ(full->target, (LinkTarget{LinkTargetKind::Person, 3}));
  // Compares an optional with false, so it passes only if the condition was really set; an unset
  // one would differ.
  EXPECT_EQ(full->untargeted, false);
  EXPECT_EQ(full->category, 2);
  EXPECT_EQ(full->complete, true);
  EXPECT_EQ(full->priority, -1);

  EXPECT_EQ(read<tasks::TaskFilter>(R"({"category":2.5})"),
            std::unexpected("invalid type: floating point `2.5`, expected i64"));
  // The failure inside the nested target comes out with the same plain text, without saying which
  // object it belongs to.
  EXPECT_EQ(read<tasks::TaskFilter>(R"({"target":{"kind":"person"}})"),
            std::unexpected("missing field `id`"));
  // Only the refusal matters here; the text of the message is left open.
  EXPECT_FALSE(read<tasks::TaskFilter>(R"({"target_kind":"people"})"));
}

TEST(ToolResults, RowsWriteEveryKeyInOrder) {
  // Filled by position, so the order of the struct's members matters: the empty text is the record
  // and nullopt the person's id. Both are still written out, the missing id as null, so the page
  // finds the same keys in each row.
  const ReplaceMatch match{ReplaceField::SourceTitle, "Source title",   9, "", std::nullopt,
                           "Parish Regster",          "Parish Register"};
  EXPECT_EQ(json::to_text(match),
            R"({"field":"source_title","field_label":"Source title","id":9,"record":"",)"
            R"("person_id":null,"before":"Parish Regster","after":"Parish Register"})");
  EXPECT_EQ(json::to_text(NameChange{3, 1, "Ann Lee", "lee", "LEE"}),
            R"({"name_id":3,"person_id":1,"person":"Ann Lee","before":"lee","after":"LEE"})");
  // The two unset members, category and sentence format, appear as null in their places. The fact
  // class is written under class, the same name the input uses.
  EXPECT_EQ(json::to_text(FactTypeUsage{5, "_MIL", "Military", "person_event", std::nullopt,
                                        std::nullopt, true, 2}),
            R"({"id":5,"tag":"_MIL","name":"Military","class":"person_event","category":null,)"
            R"("sentence_format":null,"custom":true,"usage":2})");
  EXPECT_EQ(json::to_text(CompactResult{8192, 4096, "ok"}),
            R"({"bytes_before":8192,"bytes_after":4096,"integrity":"ok"})");
}

}  // namespace
}  // namespace kvr_store::tools
