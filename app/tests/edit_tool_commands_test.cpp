/*
 * Runs the edit tool commands through the handler: colours, smart filters, fact types, find and
 * replace, name conversion, child sorting, compacting and reference options. First all are refused
 * without a tree, then most run in sequence on one small tree, where later answers depend on
 * earlier edits. The number of "tree-changed" events is compared around the calls, and undo is
 * used to show what an edit recorded.
 */
#include "commands/edit_tool_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "edit_fixture.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;

TEST(EditToolCommands, EveryOneNeedsATree) {
  test_calls::TreeApp t;
  // The payloads carry the arguments the commands take, so the refusal comes from the missing tree
  // and not from a bad request.
  const std::pair<std::string_view, std::string_view> calls[] = {
      {"color_marks", "{}"},
      {"color_codes", "{}"},
      {"set_color_code",
       R"({"personId":1,"scheme":"person","colors":["red"],"includeDescendants":false})"},
      {"clear_all_colors", "{}"},
      {"smart_filters", "{}"},
      {"set_smart_filters", R"({"filters":[],"label":""})"},
      {"smart_filter_colors", "{}"},
      {"evaluate_person_filter", R"({"conditions":[]})"},
      {"fact_type_usage", "{}"},
      {"save_fact_type", R"({"input":{"name":"Voyage","class":"person_event"}})"},
      {"delete_fact_type", R"({"tag":"_VOYA"})"},
      {"find_replace_preview", R"({"request":{"find":"a","fields":["given"]}})"},
      {"find_replace_apply", R"({"request":{"find":"a","fields":["given"]}})"},
      {"convert_names_preview", R"({"case":"upper"})"},
      {"convert_names_apply", R"({"case":"upper"})"},
      {"sort_children_preview", "{}"},
      {"sort_children_apply", "{}"},
      {"compact_file", "{}"},
      {"reference_options", "{}"},
      {"set_reference_options", R"({"options":{}})"},
  };
  for (const auto& [command, payload] : calls) {
    EXPECT_EQ(t.run("main", command, payload), (Answer{false, "no tree is open"})) << command;
  }
  // A refused command must not tell the page that something changed.
  EXPECT_TRUE(t.app.events().empty());
}

// A table of calls on one tree, each with its answer (exact, or only success) and whether it
// leaves one "tree-changed" and one undo entry behind.
TEST(EditToolCommands, EachToolOnARealTree) {
  EditTree t;
  // The small initial of the surname matters: the replacement below matches case and looks for
  // "lee".
  const auto ann = t.person("Ann", "lee");
  t.person("Bob", "lee");
  const auto person_code = fmt::format(R"({{"personId":{},"scheme":"person","colors":["red"],)"
                                       R"("includeDescendants":false}})",
                                       ann);
  // The same call with two colours for a scheme that takes one. It must fail without an event and
  // leave no colour code behind.
  const auto two_colours =
      fmt::format(R"({{"personId":{},"scheme":"ancestors","colors":["red","blue"],)"
                  R"("includeDescendants":false}})",
                  ann);
  const std::string find_lee = R"({"find":"lee","replace":"Leigh","match_case":true,)"
                               R"("fields":["surname"]})";
  struct Case {
    std::string command;
    std::string payload;
    std::optional<Answer> answer;  // none: success with any reply
    bool edit;
  };
  // The order of the rows counts, as all work on the same tree. The colour set first is read back
  // and then cleared, after which the list is empty. The replacement turns both surnames from
  // "lee" into "Leigh", and the conversion then makes them "LEIGH", hence the answer 2 each time.
  // The names "All" and "all" clash because filter names are compared without regard to case.
  const Case cases[] = {
      {"set_color_code", person_code, std::nullopt, true},
      {"color_codes", "{}",
       Answer{true, fmt::format(R"([{{"personId":{},"scheme":"person","colors":["red"],)"
                                R"("includeDescendants":false}}])",
                                ann)},
       false},
      {"color_marks", "{}", std::nullopt, false},
      {"set_color_code", two_colours, Answer{false, "This color code takes one color."}, false},
      {"clear_all_colors", "{}", Answer{true, "null"}, true},
      {"color_codes", "{}", Answer{true, "[]"}, false},
      {"set_smart_filters",
       R"({"filters":[{"name":"All","color":null,"conditions":[{"kind":"all","include":true}]}],)"
       R"("label":"Add Filter"})",
       std::nullopt, true},
      {"set_smart_filters",
       R"({"filters":[{"name":"All","conditions":[]},{"name":"all","conditions":[]}],"label":""})",
       Answer{false, "A smart filter with the name all already exists."}, false},
      {"smart_filters", "{}", std::nullopt, false},
      {"smart_filter_colors", "{}", Answer{true, "[]"}, false},
      {"evaluate_person_filter", R"({"conditions":[]})",
       Answer{true, R"({"ids":[],"descriptions":[]})"}, false},
      {"fact_type_usage", "{}", std::nullopt, false},
      {"delete_fact_type", R"({"tag":"_NONE"})", Answer{false, "That fact type no longer exists"},
       false},
      {"find_replace_preview", R"({"request":)" + find_lee + "}", std::nullopt, false},
      // An empty choice is a choice of nothing, not of everything.
      {"find_replace_apply", R"({"request":)" + find_lee + R"(,"only":[]})", Answer{true, "0"},
       true},
      {"find_replace_apply", R"({"request":)" + find_lee + R"(,"only":null})", Answer{true, "2"},
       true},
      {"convert_names_preview", R"({"case":"upper"})", std::nullopt, false},
      {"convert_names_apply", R"({"case":"upper"})", Answer{true, "2"}, true},
      {"sort_children_preview", "{}", Answer{true, "[]"}, false},
      {"sort_children_apply", "{}", Answer{true, "0"}, true},
      {"reference_options", "{}", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // The count is taken before each call, so a row is judged by its own event only.
    const auto events = t.tree_changes();
    const auto answer = t.run("main", c.command, c.payload);
    if (c.answer) {
      EXPECT_EQ(answer.text, c.answer->text) << c.command;
      EXPECT_EQ(answer.ok, c.answer->ok) << c.command;
    } else {
      EXPECT_TRUE(answer.ok) << c.command << ": " << answer.text;
    }
    // An edit command sends its event even when it altered nothing: the replacement with an empty
    // choice and the sorting of children both answer 0 and still count as edits here.
    EXPECT_EQ(t.tree_changes(), events + (c.edit ? 1 : 0)) << c.command;
  }
  EXPECT_EQ(t.count("SELECT count(*) FROM person_name WHERE surname='LEIGH'"), 2);
  // The whole find and replace is one undo entry: the conversion first, then the replace.
  ASSERT_TRUE(t.run("main", "undo").ok);
  // This second undo takes back the replacement in both names at once. The child sorting ran after
  // the conversion but moved nothing, and no undo is spent on it.
  ASSERT_TRUE(t.run("main", "undo").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM person_name WHERE surname='lee'"), 2);
}

TEST(EditToolCommands, FactTypesAndReferenceOptions) {
  EditTree t;
  const auto saved = t.run("main", "save_fact_type",
                           R"({"tag":null,"input":{"name":"Voyage","class":"person_event"}})");
  ASSERT_TRUE(saved.ok) << saved.text;
  // The reply is a JSON string, so it is parsed to get the bare tag for the SQL and the next
  // payload.
  const auto tag = kvr_core::json::parse(saved.text)->string();
  EXPECT_EQ(
      t.count(fmt::format("SELECT count(*) FROM fact_type WHERE tag='{}' AND name='Voyage'", tag)),
      1);
  EXPECT_EQ(t.run("main", "delete_fact_type", fmt::format(R"({{"tag":"{}"}})", tag)),
            (Answer{true, "null"}));
  // One event for saving and one for deleting the fact type.
  EXPECT_EQ(t.tree_changes(), 2u);

  const auto options = t.run("main", "reference_options");
  ASSERT_TRUE(options.ok) << options.text;
  // The options go back exactly as they were read, which also shows that the reply has the form
  // the setter accepts. Writing unchanged values still sends an event, the third.
  EXPECT_EQ(t.run("main", "set_reference_options", R"({"options":)" + options.text + "}"),
            (Answer{true, "null"}));
  EXPECT_EQ(t.tree_changes(), 3u);
}

TEST(EditToolCommands, CompactingLeavesNoEventNorUndoEntry) {
  EditTree t;
  t.person("Ann", "Lee");
  // Read after the person is made, so the comparison at the end covers the compacting alone.
  const auto depth = t.undoable();
  const auto compacted = t.run("main", "compact_file");
  ASSERT_TRUE(compacted.ok) << compacted.text;
  EXPECT_NE(compacted.text.find(R"("integrity":"ok")"), std::string::npos) << compacted.text;
  // The person was made straight in the store, which sends no event, so the count must still be
  // zero.
  EXPECT_EQ(t.tree_changes(), 0u);
  EXPECT_EQ(t.undoable(), depth);
}

}  // namespace
