#include "commands/person_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "edit_fixture.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "kvr_store_testing/connection.hpp"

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

TEST(PersonPortraits, PrivateOnesOnlyWhenAskedFor) {
  EditTree t;
  const auto id = t.person("Ann", "Lee");
  t.store([](kvr_store::Store& s) {
    ASSERT_TRUE(connection(s).execute(
        "INSERT INTO media_item (id, file_name, guid, private) VALUES (5, 'face.jpg', 'g-5', 1)"));
  });
  ASSERT_TRUE(
      t.run("main", "set_person_portrait", fmt::format(R"({{"personId":{},"mediaId":5}})", id)).ok);
  const auto ask = [&](std::string_view include) {
    return t.run("main", "person_portraits", fmt::format(R"({{"personIds":[{}]{}}})", id, include));
  };
  EXPECT_EQ(ask(""), (Answer{true, "[]"}));
  const auto shown = ask(R"(,"includePrivate":true)");
  ASSERT_TRUE(shown.ok) << shown.text;
  EXPECT_TRUE(shown.text.starts_with(fmt::format(
      R"([{{"person_id":{},"media_id":5,"file_name":"face.jpg","guid":"g-5","edits":")", id)))
      << shown.text;
  EXPECT_TRUE(shown.text.ends_with(R"(","private":true}])")) << shown.text;
}

TEST(GetAndSavePerson, ThroughTheDispatcher) {
  EditTree t;
  const auto id = t.person("Ann", "Lee");
  const std::string arg = fmt::format(R"({{"id":{}}})", id);
  const auto before = t.run("main", "get_person", arg);
  ASSERT_TRUE(before.ok) << before.text;
  EXPECT_NE(before.text.find("\"Ann\""), std::string::npos);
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

// A line of `generations` people, each the only child of the one before; the eldest first.
std::vector<std::int64_t> line_of_descent(EditTree& t, int generations) {
  std::vector<std::int64_t> line;
  for (int g = 0; g < generations; ++g) {
    line.push_back(t.person(fmt::format("G{}", g), "Line"));
    if (g == 0) continue;
    t.store([&](kvr_store::Store& s) {
      ASSERT_TRUE(kvr_store::editing::set_parents(s, line[g], line[g - 1], std::nullopt, "birth"));
    });
  }
  return line;
}

template <typename Node, typename Next>
unsigned levels(const Node& node, Next next) {
  unsigned deepest = 0;
  for (const auto& child : next(node)) deepest = std::max(deepest, levels(child, next));
  return deepest + 1;
}

TEST(Charts, GenerationsDefaultAndStopAtEight) {
  EditTree t;
  const auto line = line_of_descent(t, 12);
  auto up = [&](std::optional<unsigned> depth) {
    const auto node = commands::ancestor_tree(line.back(), depth, t.state);
    EXPECT_TRUE(node) << node.error();
    return levels(*node, [](const kvr_store::AncestorNode& n) { return n.parents; }) - 1;
  };
  auto down = [&](std::optional<unsigned> depth) {
    const auto node = commands::descendant_tree(line.front(), depth, t.state);
    EXPECT_TRUE(node) << node.error();
    return levels(*node, [](const kvr_store::queries::DescendantNode& n) { return n.children; }) -
           1;
  };
  EXPECT_EQ(up(std::nullopt), 3u);
  EXPECT_EQ(up(20), 8u);
  EXPECT_EQ(down(std::nullopt), 4u);
  EXPECT_EQ(down(20), 8u);

  const auto payload = [&](std::string_view depth) {
    return fmt::format(R"({{"personId":{},"depth":{}}})", line.front(), depth);
  };
  const auto answer = t.run("main", "descendant_tree", payload("1"));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_NE(answer.text.find("\"G1 Line\""), std::string::npos) << answer.text;
  EXPECT_EQ(answer.text.find("\"G2 Line\""), std::string::npos);
  for (const char* bad : {"-1", "2.5"}) {
    for (const char* chart : {"ancestor_tree", "descendant_tree"}) {
      const auto refused = t.run("main", chart, payload(bad));
      EXPECT_FALSE(refused.ok) << chart << " " << bad;
      EXPECT_TRUE(refused.text.starts_with("invalid args `depth`")) << refused.text;
    }
  }
}

TEST(FindDuplicates, OneHundredPairsWithoutALimit) {
  EditTree t;
  for (int i = 0; i < 16; ++i) t.person("Karl", "Hansen");  // 120 possible pairs
  auto pairs = [&](std::string_view payload) {
    const auto answer = t.run("main", "find_duplicates", payload);
    EXPECT_TRUE(answer.ok) << answer.text;
    return kvr_core::json::parse(answer.text)->items().size();
  };
  EXPECT_EQ(pairs("{}"), 100u);
  EXPECT_EQ(pairs(R"({"limit":null})"), 100u);
  EXPECT_EQ(pairs(R"({"limit":3})"), 3u);
  EXPECT_EQ(pairs(R"({"limit":500})"), 120u);
}

TEST(MergePersons, PreviewThenMergeAsOneEdit) {
  EditTree t;
  const auto keep = t.person("Karl", "Hansen");
  const auto duplicate = t.person("Karl", "Hansen");
  t.store([&](kvr_store::Store& s) {
    kvr_store::FactInput birth;
    birth.owner = {kvr_core::model::LinkTargetKind::Person, duplicate};
    birth.tag = "BIRT";
    birth.date_text = "1850";
    ASSERT_TRUE(kvr_store::editing::add_fact(s, birth));
  });
  t.app.clear();
  const auto depth = t.undoable();
  const std::string pair = fmt::format(R"({{"keep":{},"duplicate":{}}})", keep, duplicate);
  const auto preview = t.run("main", "merge_preview", pair);
  ASSERT_TRUE(preview.ok) << preview.text;
  EXPECT_NE(preview.text.find(R"("duplicate_facts":1)"), std::string::npos) << preview.text;
  EXPECT_EQ(t.undoable(), depth);

  const auto same = fmt::format(R"({{"keep":{},"duplicate":{}}})", keep, keep);
  EXPECT_FALSE(t.run("main", "merge_persons", same).ok);
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 0u);

  const auto merged = t.run("main", "merge_persons", pair);
  ASSERT_TRUE(merged.ok) << merged.text;
  EXPECT_NE(merged.text.find(R"("moved_facts":1)"), std::string::npos) << merged.text;
  EXPECT_EQ(t.count("SELECT count(*) FROM person"), 1);
  EXPECT_EQ(t.count(fmt::format("SELECT count(*) FROM fact WHERE target_id={}", keep)), 1);
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  t.undo_redo_round("SELECT count(*) FROM person", 2, 1);
}

TEST(PersonViews, ThroughTheDispatcher) {
  EditTree t;
  const auto ann = t.person("Ann", "Lee");
  const auto request = fmt::format(
      R"({{"request":{{"person_id":{},"role":"spouse","first":{{"name":"Bo Lee","sex":"M"}},)"
      R"("nature":"birth","status":"married"}}}})",
      ann);
  const auto attached = t.run("main", "attach_relative", request);
  ASSERT_TRUE(attached.ok) << attached.text;
  const auto bo = std::stoll(attached.text);
  EXPECT_EQ(t.tree_changes(), 1u);
  EXPECT_EQ(t.count("SELECT count(*) FROM relationship"), 1);

  const auto group = t.run("main", "family_group", fmt::format(R"({{"personId":{}}})", ann));
  ASSERT_TRUE(group.ok) << group.text;
  EXPECT_NE(group.text.find(fmt::format(R"("id":{})", bo)), std::string::npos) << group.text;
  const auto tooltip = t.run("main", "person_tooltip", fmt::format(R"({{"personId":{}}})", ann));
  ASSERT_TRUE(tooltip.ok) << tooltip.text;
  EXPECT_TRUE(tooltip.text.starts_with(R"({"name":"Ann Lee")")) << tooltip.text;
  EXPECT_EQ(t.run("main", "person_portraits", fmt::format(R"({{"personIds":[{},{}]}})", ann, bo)),
            (Answer{true, "[]"}));
  const auto candidates = t.run("main", "find_individual_candidates", R"({"property":"NAME"})");
  ASSERT_TRUE(candidates.ok) << candidates.text;
  EXPECT_EQ(kvr_core::json::parse(candidates.text)->items().size(), 2u);
  EXPECT_FALSE(t.run("main", "attach_relative", R"({"request":{"role":"spouse"}})").ok);
}

}  // namespace
