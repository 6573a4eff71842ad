/*
 * Runs the commands for interface settings, note edits and the home person against a real tree in
 * the window main, then checks the store behind them. A tree is created with new_tree first,
 * except where the refusal without one is being tested. People and notes are put in directly
 * through with_store, which also serves to inspect what the commands left. Where events are
 * counted, app.clear() comes after the setup, so that only the commands under test are seen.
 */
#include "trees/workspaces.hpp"

#include <gtest/gtest.h>

#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"
#include "tree_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::TreeApp;

// Builds the arguments of ui_setting_set. The value goes in as an escaped JSON string even when it
// looks like JSON itself, so "[]" travels as text and not as an array. No value becomes null,
// which deletes the setting.
std::string setting_arg(std::string_view name, std::optional<std::string_view> value) {
  std::string out = "{\"name\":";
  kvr_core::json::append_string(out, name);
  out += ",\"value\":";
  if (value) {
    kvr_core::json::append_string(out, *value);
  } else {
    out += "null";
  }
  return out + "}";
}

TEST(UiSettings, SetGetAndDeleteWithoutHistory) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"view.last"})"),
            (Answer{false, "no tree is open"}));
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  t.app.clear();
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"view.last"})"), (Answer{true, "null"}));
  // The text lacks its closing brace and is still accepted: a setting's value is kept as it is,
  // without being parsed.
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("view.last", "{\"workspace\":1")).ok);
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("view.last", "not json")).ok);
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"view.last"})"),
            (Answer{true, R"("not json")"}));
  t.with_store("main", [](kvr_store::Store& store) {
    // Two writes under one name leave one row, so the second replaced the first. The stored name
    // carries the prefix "ui:", which the commands' callers do not send.
    EXPECT_EQ(
        *connection(store).query_int64("SELECT count(*) FROM setting WHERE name='ui:view.last'"),
        1);
    // Nothing can be undone, so neither write entered the history.
    EXPECT_EQ(kvr_store::history::depth(connection(store))->undoable, 0);
  });
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("view.last", std::nullopt)).ok);
  // Leaving out the value works like sending null, and deleting a setting that was not there
  // succeeds.
  EXPECT_TRUE(t.run("main", "ui_setting_set", R"({"name":"never.set"})").ok);
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"view.last"})"), (Answer{true, "null"}));
  EXPECT_TRUE(t.app.events().empty());
}

TEST(UiSettings, AreWritableOnAPrivatizedTree) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  ASSERT_EQ(t.run("main", "set_privatized", R"({"on":true})"), (Answer{true, "true"}));
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("bookmarks", "[]")).ok);
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"bookmarks"})"), (Answer{true, R"("[]")"}));
  // Shows that the tree really refuses edits at this point, so the setting got through as an
  // exception and not because privatizing had no effect.
  t.with_store("main", [](kvr_store::Store& store) {
    kvr_store::PersonInput input;
    input.names.push_back(kvr_core::model::PersonName::simple("Ann", "Lee"));
    auto refused = kvr_store::editing::create_person(store, input);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), kvr_store::PRIVATIZED_REFUSAL);
  });
}

TEST(UpdateNote, ChecksItsValuesAndRecordsOnlyChanges) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "update_note", R"({"id":1,"text":"x"})"),
            (Answer{false, "no tree is open"}));
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  std::int64_t note = 0;
  t.with_store("main", [&](kvr_store::Store& store) {
    kvr_store::PersonInput input;
    input.names.push_back(kvr_core::model::PersonName::simple("Ann", "Lee"));
    const std::int64_t person = *kvr_store::editing::create_person(store, input);
    note =
        *kvr_store::editing::add_note_with(store, {kvr_core::model::LinkTargetKind::Person, person},
                                           "Born at sea", "", false, "plain");
  });
  const std::string id = std::to_string(note);
  auto depth = [&] { return t.run("main", "history_depth").text; };
  // Taken after the setup, so the checks below depend on the change in depth and not on how many
  // entries creating the person and note made.
  const std::string before = depth();
  t.app.clear();

  struct Case {
    std::string args;
    Answer answer;
  };
  // The first three rows are refused, for blank text, an unknown format and a missing note. The
  // last is accepted but sends the text and format the note already has.
  for (const Case& c :
       {Case{R"({"id":)" + id + R"(,"text":"   "})", {false, "Note text is required"}},
        Case{R"({"id":)" + id + R"(,"text":"x","format":"html"})",
             {false, "Unknown note format \u201chtml\u201d"}},
        Case{R"({"id":999,"text":"x"})", {false, "The note no longer exists in this tree"}},
        Case{R"({"id":)" + id + R"(,"text":"Born at sea","format":"plain"})", {true, "null"}}}) {
    EXPECT_EQ(t.run("main", "update_note", c.args), c.answer) << c.args;
  }
  EXPECT_EQ(depth(), before);  // the same values leave no entry
  // The four calls together leave one event, even though the history did not move.
  EXPECT_EQ(t.app.events().size(), 1u);

  // The format is left out here, and the edit is accepted without it.
  EXPECT_TRUE(t.run("main", "update_note", R"({"id":)" + id + R"(,"text":"Born in Cork"})").ok);
  EXPECT_NE(depth(), before);
  // Undo answers with the name of the entry it took back, which shows that the change was recorded
  // as a note edit.
  EXPECT_EQ(t.run("main", "undo"), (Answer{true, R"("Edit note")"}));
}

TEST(HomePerson, StoredPersonWhileItExistsElseTheSmallestId) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  // With no people in the tree there is no smallest id to fall back on, so the answer is null.
  EXPECT_EQ(t.run("main", "home_person"), (Answer{true, "null"}));
  std::vector<std::int64_t> ids;
  t.with_store("main", [&](kvr_store::Store& store) {
    for (auto given : {"Ann", "Bo", "Cy"}) {
      kvr_store::PersonInput input;
      input.names.push_back(kvr_core::model::PersonName::simple(given, "Lee"));
      ids.push_back(*kvr_store::editing::create_person(store, input));
    }
  });
  const std::string first = std::to_string(ids[0]);
  // The highest id is used as the stored one, so a correct answer cannot be mistaken for the
  // fallback to the smallest.
  const std::string last = std::to_string(ids[2]);
  struct Case {
    std::optional<std::string> stored;
    std::string home;
  };
  // Surrounding spaces and a plus sign are accepted, but the rest must be a number to its end:
  // with an id of 3, "3x" falls back. The twenty nines exceed a 64-bit integer, and 424242 is a
  // valid number that belongs to no person. No stored value removes the setting, which falls back
  // as well.
  for (const Case& c : {Case{std::nullopt, first}, Case{" " + last + " ", last},
                        Case{"+" + last, last}, Case{"abc", first}, Case{last + "x", first},
                        Case{"99999999999999999999", first}, Case{"424242", first}}) {
    ASSERT_TRUE(t.run("main", "ui_setting_set", setting_arg("home_person", c.stored)).ok);
    EXPECT_EQ(t.run("main", "home_person"), (Answer{true, c.home})) << c.stored.value_or("none");
  }
  // A stale home person is answered around, never rewritten.
  ASSERT_TRUE(t.run("main", "ui_setting_set", setting_arg("home_person", " " + last)).ok);
  // The row is deleted by SQL, so the setting still names the person when home_person is asked
  // next.
  t.with_store("main", [&](kvr_store::Store& store) {
    ASSERT_TRUE(connection(store).execute("DELETE FROM person WHERE id=?1", {ids[2]}));
  });
  EXPECT_EQ(t.run("main", "home_person"), (Answer{true, first}));
  // The leading space is still there, so the stored text was neither replaced by the fallback nor
  // tidied up.
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"home_person"})"),
            (Answer{true, "\" " + last + "\""}));
}

}  // namespace
