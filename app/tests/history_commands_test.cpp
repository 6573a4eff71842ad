/*
 * Checks undo, redo, history_depth, change_log and search on trees made for each test. Edits come
 * either from the store's editing functions through with_store or from the create_person command;
 * both land in the same journal, but the command is used where the announcement to the windows
 * matters. history_depth answers a pair, the steps that can be undone and then those that can be
 * redone, while undo and redo answer the label of the step they moved.
 */
#include "commands/history_commands.hpp"

#include <gtest/gtest.h>

#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"
#include "tree_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::TreeApp;
using Event = HeadlessApp::Event;

// Fills in a single name and leaves the other fields at their defaults.
kvr_store::PersonInput named(std::string_view given, std::string_view surname) {
  kvr_store::PersonInput input;
  input.names.push_back(kvr_core::model::PersonName::simple(given, surname));
  return input;
}

// Reads the name from the person's summary, which has to follow each undo and redo. The ASSERT
// leaves only the lambda, so a missing person gives an empty name and the caller's comparison
// fails as well.
std::string display_name(TreeApp& t, std::int64_t id) {
  std::string name;
  t.with_store("main", [&](kvr_store::Store& store) {
    auto summary = store.person_summary(id);
    ASSERT_TRUE(summary);
    name = summary->display_name;
  });
  return name;
}

// Without a tree, undo fails and sends nothing. With a tree but no steps it succeeds with null and
// still sends tree-changed, so one undo and one redo make two events.
TEST(History, UndoOnAnEmptyJournalAnswersNullAndStillAnnounces) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "undo"), (Answer{false, "no tree is open"}));
  EXPECT_TRUE(t.app.events().empty());
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  t.app.clear();
  EXPECT_EQ(t.run("main", "undo"), (Answer{true, "null"}));
  EXPECT_EQ(t.run("main", "redo"), (Answer{true, "null"}));
  EXPECT_EQ(t.app.events(), (std::vector<Event>{{"tree-changed", R"({"windows":["main"]})"},
                                                {"tree-changed", R"({"windows":["main"]})"}}));
}

TEST(History, UndoAndRedoRestoreThePersonCache) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  std::int64_t id = 0;
  // Creating and then updating the person are two separate steps, hence the depth [2,0] below.
  t.with_store("main", [&](kvr_store::Store& store) {
    auto created = kvr_store::editing::create_person(store, named("Ann", "Lee"));
    ASSERT_TRUE(created);
    id = *created;
    ASSERT_TRUE(kvr_store::editing::update_person(store, id, named("Anna", "Berg")));
  });
  EXPECT_EQ(t.run("main", "history_depth"), (Answer{true, "[2,0]"}));

  EXPECT_EQ(t.run("main", "undo"), (Answer{true, R"("Edit person")"}));
  EXPECT_EQ(display_name(t, id), "Ann Lee");
  // An undo moves a step from one side to the other, so [2,0] becomes [1,1] and the total stays
  // the same.
  EXPECT_EQ(t.run("main", "history_depth"), (Answer{true, "[1,1]"}));
  EXPECT_EQ(t.run("main", "redo"), (Answer{true, R"("Edit person")"}));
  EXPECT_EQ(display_name(t, id), "Anna Berg");
}

// An edit in one window of a tree reaches every window of it: "tree-changed" names them all, and
// each one's history_depth has the step, which any of them can undo.
TEST(History, EveryWindowOfTheTreeSeesTheStepAndCanUndoIt) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  // Opens the same file in a second window, so both windows share one tree and one journal.
  ASSERT_TRUE(t.run("tree-2", "open_tree", t.path_arg("a.kvr")).ok);
  t.app.clear();
  ASSERT_TRUE(t.run("tree-2", "create_person", R"({"given":"Ann","surname":"Lee","sex":"F"})").ok);
  // Compared as exact text, so the order of the labels, main before tree-2, is part of the check.
  const std::vector<Event> both = {{"tree-changed", R"({"windows":["main","tree-2"]})"}};
  EXPECT_EQ(t.app.events(), both);
  EXPECT_EQ(t.run("main", "history_depth"), (Answer{true, "[1,0]"}));

  t.app.clear();
  // The step was made in tree-2 and is undone from main; the last check then sees it as redoable
  // from tree-2.
  EXPECT_EQ(t.run("main", "undo"), (Answer{true, R"("Add person")"}));
  EXPECT_EQ(t.app.events(), both);
  EXPECT_EQ(t.run("tree-2", "history_depth"), (Answer{true, "[0,1]"}));
}

TEST(History, ChangeLogPagesAreClamped) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  t.with_store("main", [&](kvr_store::Store& store) {
    for (auto given : {"Ann", "Bo", "Cy"}) {
      ASSERT_TRUE(kvr_store::editing::create_person(store, named(given, "Lee")));
    }
  });
  struct Case {
    const char* args;
    std::size_t rows;
  };
  // There are three entries. Limits of 0 and -5 are raised to 1, and an offset of -4 counts as 0.
  // An offset of 2 leaves 3 - 2 = 1 row whatever the limit, and 5000 can return no more than the
  // three that exist.
  for (const Case& c :
       {Case{R"({"limit":0,"offset":0})", 1}, Case{R"({"limit":-5,"offset":0})", 1},
        Case{R"({"limit":5000,"offset":0})", 3}, Case{R"({"limit":2,"offset":-4})", 2},
        Case{R"({"limit":10,"offset":2})", 1}}) {
    Answer page = t.run("main", "change_log", c.args);
    ASSERT_TRUE(page.ok) << page.text;
    EXPECT_EQ(nlohmann::ordered_json::parse(page.text).size(), c.rows) << c.args;
  }
  // ordered_json keeps the keys as they were sent; the plain json type would sort them and hide a
  // change of order.
  auto newest = nlohmann::ordered_json::parse(
      t.run("main", "change_log", R"({"limit":1,"offset":0})").text)[0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : newest.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "timestamp", "action", "label", "person_id",
                                            "person_name"}));
  EXPECT_EQ(newest["label"], "Add person");

  // A fraction is refused as a bad argument, not rounded to a whole limit.
  Answer fraction = t.run("main", "change_log", R"({"limit":1.5,"offset":0})");
  EXPECT_FALSE(fraction.ok);
  EXPECT_TRUE(fraction.text.starts_with("invalid args `limit` for command `change_log`: "));
}

TEST(Search, LimitsEachListAndClampsTheLimit) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "search", R"({"query":"Lee"})"), (Answer{false, "no tree is open"}));
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  t.with_store("main", [&](kvr_store::Store& store) {
    // 520 is more than the highest limit of 500, so the cap shows in the number of rows and is not
    // hidden by a lack of matches.
    for (int i = 0; i < 520; ++i) {
      ASSERT_TRUE(
          kvr_store::editing::create_person(store, named("Ann" + std::to_string(i), "Lee")));
    }
    // The recursive query counts from 1 to 520 and adds the rows in one statement. Each place and
    // source name contains Lee, so one search fills all three lists.
    ASSERT_TRUE(connection(store).execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<520) "
        "INSERT INTO place(name) SELECT 'Leeds ' || i FROM n"));
    ASSERT_TRUE(connection(store).execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<520) "
        "INSERT INTO master_source(title) SELECT 'Lee letters ' || i FROM n"));
  });
  struct Case {
    const char* args;
    std::size_t each;
  };
  // A missing or null limit means 100, and 1000 is cut to 500. A negative limit gives empty lists,
  // unlike change_log, which returns at least one row. The limit applies to each list by itself,
  // so 3 can bring back nine rows.
  for (const Case& c :
       {Case{R"({"query":"Lee"})", 100}, Case{R"({"query":"Lee","limit":null})", 100},
        Case{R"({"query":"Lee","limit":3})", 3}, Case{R"({"query":"Lee","limit":1000})", 500},
        Case{R"({"query":"Lee","limit":-1})", 0}}) {
    Answer found = t.run("main", "search", c.args);
    ASSERT_TRUE(found.ok) << found.text;
    auto lists = nlohmann::ordered_json::parse(found.text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : lists.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"people", "places", "sources"}));
    for (const auto& key : keys) EXPECT_EQ(lists[key].size(), c.each) << c.args << " " << key;
  }
  auto one = nlohmann::ordered_json::parse(
      t.run("main", "search", R"({"query":"Ann7 Lee","limit":5})").text);
  // Guards the index below. Ann70 to Ann79 also begin with Ann7, so the check is that the exact
  // name comes first.
  ASSERT_FALSE(one["people"].empty());
  EXPECT_EQ(one["people"][0]["display_name"], "Ann7 Lee");
}

}  // namespace
