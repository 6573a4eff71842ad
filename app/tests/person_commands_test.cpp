#include "kivora_app/person_commands.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/tasks.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;
using kivora_app::test_calls::TreeApp;

TEST(CreatePerson, RefusesTheFormBeforeTheTreeIsLocked) {
  struct Case {
    const char* payload;
    const char* message;
  };
  const Case cases[] = {
      {R"({"given":"  ","surname":"","sex":"M","birthDate":"1900"})",
       "Enter at least a given name or a surname"},
      {R"({"given":"Ann","surname":"Lee","sex":"F","deathDate":"1900","birthDate":"1950"})",
       nullptr},  // death before birth: the store's own sentence
      {R"({"given":"Ann","surname":"Lee","sex":"F","birthPlace":"a,b,c,d,e,f,g"})", nullptr},
  };
  TreeApp closed;
  EditTree t;
  for (const auto& c : cases) {
    const auto without_tree = closed.run("main", "create_person", c.payload);
    EXPECT_FALSE(without_tree.ok) << c.payload;
    EXPECT_NE(without_tree.text, "no tree is open") << c.payload;
    if (c.message != nullptr) {
      EXPECT_EQ(without_tree.text, c.message);
    }
    EXPECT_EQ(t.run("main", "create_person", c.payload), without_tree) << c.payload;
  }
  EXPECT_EQ(t.count("SELECT count(*) FROM person"), 0);
  EXPECT_EQ(t.undoable(), 0);
  EXPECT_EQ(t.tree_changes(), 0u);
}

TEST(CreatePerson, AddsBirthDeathAndNoteAsOneEdit) {
  EditTree t;
  const auto answer =
      t.run("main", "create_person",
            R"({"given":" Karen ","surname":"Blixen","sex":"F","birthDate":"17 apr 1885",)"
            R"("birthPlace":" Rungsted ,Denmark ","deathDate":"   ","note":" as typed "})");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(t.undoable(), 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE tag='BIRT' AND date_text='17 Apr 1885'"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE tag='DEAT'"), 0);
  EXPECT_EQ(t.count("SELECT count(*) FROM place WHERE name='Rungsted, Denmark'"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM note WHERE text='as typed'"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM person_name WHERE given='Karen'"), 1);
  t.undo_redo_round("SELECT count(*) FROM person", 0, 1);
}

TEST(CreatePersonQuick, TwoBlankNamesMakeANamelessPerson) {
  EditTree t;
  ASSERT_TRUE(t.run("main", "create_person_quick", R"({"given":" ","surname":"","sex":"U"})").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM person"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM person_name"), 0);
  EXPECT_EQ(t.tree_changes(), 1u);
}

TEST(DeletePerson, RefusesAboveTwentyFiveLinkedRecords) {
  EditTree t;
  auto with_notes = [&](int notes) {
    const auto id = t.person("Ann", "Lee");  // no facts: the name alone
    t.store([&](kvr_store::Store& s) {
      for (int i = 0; i < notes; ++i) {
        ASSERT_TRUE(kvr_store::editing::add_note_with(
            s, {kvr_core::model::LinkTargetKind::Person, id}, "n", "", false, "plain"));
      }
    });
    return R"({"id":)" + std::to_string(id) + "}";
  };
  const auto at_limit = with_notes(25);
  const auto above = with_notes(26);
  t.app.clear();
  const auto depth = t.undoable();
  EXPECT_EQ(t.run("main", "delete_person", above),
            (Answer{false,
                    "person has 26 linked records (facts/notes/citations/links); delete will "
                    "remove them all — confirm in the UI first"}));
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 0u);
  EXPECT_TRUE(t.run("main", "delete_person", at_limit).ok);
  EXPECT_TRUE(t.run("main", "force_delete_person", above).ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM person"), 0);
  EXPECT_EQ(t.tree_changes(), 2u);
  t.undo_redo_round("SELECT count(*) FROM person", 1, 0);
}

TEST(DeletePerson, ResearchTasksDoNotCount) {
  EditTree t;
  const auto id = t.person("Ann", "Lee");
  t.store([&](kvr_store::Store& s) {
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(kvr_store::tasks::create(
          s, "t", kvr_core::model::LinkTarget{kvr_core::model::LinkTargetKind::Person, id},
          std::nullopt, std::nullopt, std::nullopt));
    }
  });
  EXPECT_TRUE(t.run("main", "delete_person", R"({"id":)" + std::to_string(id) + "}").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM person"), 0);
}

TEST(ListPersons, LimitsAndSortWords) {
  EditTree t;
  const auto zed = t.person("Anna", "Zed");
  const auto abel = t.person("Bo", "Abel");
  auto ids = [&](std::string_view payload) {
    auto answer = t.run("main", "list_persons", payload);
    EXPECT_TRUE(answer.ok) << answer.text;
    std::vector<std::int64_t> out;
    const auto parsed = kvr_core::json::parse(answer.text);
    for (const auto& p : parsed->items()) {
      out.push_back(static_cast<std::int64_t>(p.find("id")->unsigned_integer()));
    }
    return out;
  };
  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(ids(R"({"query":""})"), (Ids{zed, abel}));  // "Anna Zed" before "Bo Abel"
  EXPECT_EQ(ids(R"({"query":"","sort":"family"})"), (Ids{abel, zed}));
  EXPECT_EQ(ids(R"({"query":"","sort":"Family"})"), (Ids{zed, abel}));
  EXPECT_EQ(ids(R"({"query":"","limit":-1})"), Ids{});
  EXPECT_EQ(ids(R"({"query":"","limit":5000000,"offset":1})"), (Ids{abel}));
  EXPECT_EQ(ids(R"({"query":"","ids":[)" + std::to_string(abel) + "]}"), (Ids{abel}));
}

TEST(ExistingPersons, KeepsFirstOccurrencesInOrder) {
  EditTree t;
  const auto a = t.person("A", "One");
  const auto b = t.person("B", "Two");
  const std::string payload = fmt::format(R"({{"ids":[{0},{0},99,{1}]}})", b, a);
  EXPECT_EQ(t.run("main", "existing_persons", payload),
            (Answer{true, fmt::format("[{},{}]", b, a)}));
}

TEST(SetPersonPortrait, RefusesAMissingItemAndRemovesWithNone) {
  EditTree t;
  const auto id = t.person("Ann", "Lee");
  EXPECT_FALSE(
      t.run("main", "set_person_portrait", fmt::format(R"({{"personId":{},"mediaId":99}})", id))
          .ok);
  EXPECT_EQ(t.tree_changes(), 0u);
  EXPECT_TRUE(t.run("main", "set_person_portrait", fmt::format(R"({{"personId":{}}})", id)).ok);
}

TEST(GetAndSavePerson, ThroughTheDispatcher) {
  EditTree t;
  const auto id = t.person("Ann", "Lee");
  const std::string arg = fmt::format(R"({{"id":{}}})", id);
  const auto before = t.run("main", "get_person", arg);
  ASSERT_TRUE(before.ok) << before.text;
  EXPECT_NE(before.text.find("\"Ann\""), std::string::npos);
  EXPECT_TRUE(
      t.run("main", "ancestor_tree", fmt::format(R"({{"id":{},"generations":20}})", id)).ok);
  EXPECT_EQ(t.run("main", "get_person", R"({"id":999})").ok, false);

  kvr_store::PersonInput renamed;
  renamed.names.push_back(kvr_core::model::PersonName::simple("Anna", "Lee"));
  EXPECT_EQ(commands::save_person(id, renamed, t.state, t.app), id);
  EXPECT_EQ(t.count("SELECT count(*) FROM person_name WHERE given='Anna'"), 1);
  const auto created = commands::save_person(std::nullopt, renamed, t.state, t.app);
  ASSERT_TRUE(created);
  EXPECT_NE(*created, id);
  EXPECT_EQ(t.tree_changes(), 2u);
}

}  // namespace
