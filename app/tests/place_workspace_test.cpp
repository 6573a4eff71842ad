/*
 * Drives the place commands by name with JSON arguments and checks the reply text, the rows
 * returned and the table counts left behind. PlaceTree supplies the data: places are made through
 * the real command, while facts and relationships are inserted with plain SQL. The ids returned by
 * those steps feed the later commands, so the set-up order matters. The offline search is tested
 * apart from this, with no tree open.
 */
#include "commands/place_workspace.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;

struct PlaceTree : EditTree {
  // The reply to create_place is the bare id, which is parsed as a number. The name goes into the
  // JSON unescaped, so it must hold no quotes or backslashes.
  std::int64_t place(std::string_view name) {
    const auto made = run("main", "create_place", fmt::format(R"({{"name":"{}"}})", name));
    EXPECT_TRUE(made.ok) << made.text;
    return std::stoll(made.text);
  }
  void sql(const std::string& statement) {
    // ASSERT leaves only the lambda, so a failed statement is reported but the calling test goes
    // on.
    store([&](kvr_store::Store& s) { ASSERT_TRUE(connection(s).execute(statement)) << statement; });
  }
};

TEST(PlaceUsage, OrdersByPersonThenDateWithACouplesFirstPartner) {
  PlaceTree t;
  const auto zoe = t.person("Zoe", "Berg");
  const auto ann = t.person("Ann", "Lee");
  const auto bergen = t.place("Bergen, Norway");
  const auto unused = t.place("Oslo");
  // The marriage fact below names this row as relationship 1, so it must be the first one inserted
  // into the tree.
  t.sql(fmt::format("INSERT INTO relationship(person1_id, person2_id) VALUES({}, NULL)", ann));
  // Zoe is created first, has the earliest date and the surname that sorts first, so none of those
  // orders alone gives the expected rows: Ann 1920, Ann 1950, Zoe 1900.
  t.sql(fmt::format(
      "INSERT INTO fact(target_kind,target_id,tag,date_text,date_sort1,place_id) VALUES"
      "('person',{0},'BIRT','1900','1900',{1}),('relationship',1,'MARR','1920','1920',{1}),"
      "('person',{2},'DEAT','1950','1950',{1})",
      zoe, bergen, ann));
  EXPECT_EQ(t.run("main", "place_usage", fmt::format(R"({{"id":{}}})", unused)).text, "[]");
  const auto rows = workspaces::place_usage(bergen, t.state);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  // The marriage belongs to a relationship, not a person, so its row carries the id of person1,
  // Ann.
  EXPECT_EQ((*rows)[0].person_id, ann);
  EXPECT_EQ((*rows)[0].fact_date, "1920");
  EXPECT_EQ((*rows)[1].fact_date, "1950");
  EXPECT_EQ((*rows)[2].person_id, zoe);
  EXPECT_EQ((*rows)[0].kind, "fact");
  EXPECT_EQ((*rows)[0].fact_place, "Bergen, Norway");
}

TEST(PlaceAuthority, UnresolvedAndDeleted) {
  PlaceTree t;
  const auto oslo = t.place("Oslo");
  // With no authority resolved, the command answers an empty name, not null.
  EXPECT_EQ(t.run("main", "place_authority", fmt::format(R"({{"id":{}}})", oslo)).text,
            R"({"standardized_name":"","locality_verified":false})");
  EXPECT_EQ(t.run("main", "place_authority", R"({"id":99})").text, "Query returned no rows");
}

TEST(DeletePlace, RefusedInUseElseDeletedWithItsLinksAndUndone) {
  PlaceTree t;
  const auto used = t.place("Bergen");
  const auto free = t.place("Oslo");
  t.sql(fmt::format(
      "INSERT INTO fact(target_kind,target_id,tag,place_id) VALUES('person',{},'BIRT',{})",
      t.person("Ann", "Lee"), used));
  // The link gives the unused place something that must go with it when it is deleted.
  ASSERT_TRUE(
      t.run("main", "save_web_link",
            fmt::format(
                R"({{"target":{{"kind":"place","id":{}}},"title":"T","url":"https://a.b"}})", free))
          .ok);
  EXPECT_EQ(t.run("main", "delete_place", fmt::format(R"({{"id":{}}})", used)).text,
            "This place is in use. Move its facts to another place before deleting it.");
  EXPECT_EQ(t.count("SELECT count(*) FROM place"), 2);
  ASSERT_TRUE(t.run("main", "delete_place", fmt::format(R"({{"id":{}}})", free)).ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM place"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM web_link"), 0);
  // The counts are those with the place back and with it gone. The round has to end with the
  // deletion applied, because the single undo after it is expected to bring the link back.
  t.undo_redo_round("SELECT count(*) FROM place", 2, 1);
  ASSERT_TRUE(t.run("main", "undo").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM web_link"), 1);
  EXPECT_EQ(t.run("main", "merge_places", R"({"keep":1,"duplicate":1})").text,
            "Select two different places");
}

TEST(LocalPlaceSearch, WorksWithoutATreeAndMarksOnlyALoneExactMatch) {
  AppState no_tree;
  const auto answer = test_calls::call(no_tree, "local_place_search", R"({"query":"Copenhagen"})");
  ASSERT_TRUE(answer.ok);
  const auto hits = place_media::local_place_search("Copenhagen");
  ASSERT_FALSE(hits.empty());
  EXPECT_LE(hits.size(), 20u);
  std::size_t exact = 0;
  for (const auto& hit : hits) exact += hit.exact;
  EXPECT_LE(exact, 1u);
  // The first part is an invented name, so a hit can rest only on the country and must be marked
  // approximate. Without a country, the next search finds nothing.
  for (const auto& hit : place_media::local_place_search("Qqqqzzzx, Denmark"))
    EXPECT_TRUE(hit.approximate);
  EXPECT_TRUE(place_media::local_place_search("Qqqqzzzx Wwwwyyyy").empty());
}

}  // namespace
