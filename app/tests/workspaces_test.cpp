#include "kivora_app/workspaces.hpp"

#include <gtest/gtest.h>

#include "kvr_store/editing.hpp"
#include "tree_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::TreeApp;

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
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("view.last", "{\"workspace\":1")).ok);
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("view.last", "not json")).ok);
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"view.last"})"),
            (Answer{true, R"("not json")"}));
  t.with_store("main", [](kvr_store::Store& store) {
    EXPECT_EQ(*store.db().query_int64("SELECT count(*) FROM setting WHERE name='ui:view.last'"), 1);
    EXPECT_EQ(kvr_store::history::depth(store.db())->undoable, 0);
  });
  EXPECT_TRUE(t.run("main", "ui_setting_set", setting_arg("view.last", std::nullopt)).ok);
  EXPECT_TRUE(t.run("main", "ui_setting_set", R"({"name":"never.set"})").ok);
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"view.last"})"), (Answer{true, "null"}));
  EXPECT_TRUE(t.app.events().empty());
}

TEST(HomePerson, StoredPersonWhileItExistsElseTheSmallestId) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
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
  const std::string last = std::to_string(ids[2]);
  struct Case {
    std::optional<std::string> stored;
    std::string home;
  };
  for (const Case& c : {Case{std::nullopt, first}, Case{" " + last + " ", last},
                        Case{"+" + last, last}, Case{"abc", first}, Case{last + "x", first},
                        Case{"99999999999999999999", first}, Case{"424242", first}}) {
    ASSERT_TRUE(t.run("main", "ui_setting_set", setting_arg("home_person", c.stored)).ok);
    EXPECT_EQ(t.run("main", "home_person"), (Answer{true, c.home})) << c.stored.value_or("none");
  }
  // A stale home person is answered around, never rewritten.
  ASSERT_TRUE(t.run("main", "ui_setting_set", setting_arg("home_person", " " + last)).ok);
  t.with_store("main", [&](kvr_store::Store& store) {
    ASSERT_TRUE(store.db().execute("DELETE FROM person WHERE id=?1", {ids[2]}));
  });
  EXPECT_EQ(t.run("main", "home_person"), (Answer{true, first}));
  EXPECT_EQ(t.run("main", "ui_setting_get", R"({"name":"home_person"})"),
            (Answer{true, "\" " + last + "\""}));
}

}  // namespace
