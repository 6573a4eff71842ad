/*
 * Checks the list of records that use a citation or a media item, in which a row leads from the
 * link to a person and, for a fact, to its name, date and place. The tests insert a small tree row
 * by row, ask for the usage of one item and compare whole lists, so the order of the rows counts
 * too.
 */
#include <gtest/gtest.h>

#include "source_fixture.hpp"
#include "trees/workspaces.hpp"

namespace {

using namespace kivora_app;
using workspaces::LinkTable;
using workspaces::UsageRow;

struct LinkUsage : testing::Test, test_calls::SourceTree {
  std::vector<UsageRow> usage(LinkTable table, std::int64_t id) {
    std::vector<UsageRow> rows;
    store([&](kvr_store::Store& s) {
      // A failed assertion leaves just this callback, so usage() then returns an empty list with
      // the failure recorded.
      auto found = workspaces::link_usage(s, table, id);
      ASSERT_TRUE(found) << found.error();
      rows = std::move(*found);
    });
    return rows;
  }
};

TEST_F(LinkUsage, NamesThePersonAndTheFactOfEveryLink) {
  const auto ann = person("Ann", "Lee");
  const auto bob = person("Bob", "");
  // With no first person, the second one has to name the relationship, so the marriage below is
  // listed under Bob.
  const auto lone =
      insert("INSERT INTO relationship(person1_id, person2_id) VALUES(NULL,?1)", {bob});
  const auto pair =
      insert("INSERT INTO relationship(person1_id, person2_id) VALUES(?1,?2)", {ann, bob});
  const auto place =
      insert("INSERT INTO place(name, display_name) VALUES('Boston', 'Boston, MA')", {});
  const auto marriage = insert(
      "INSERT INTO fact(target_kind, target_id, tag, date_text, place_id) "
      "VALUES('relationship',?1,'MARR','1 May 1900',?2)",
      {lone, place});
  // Nothing cites this birth, so it must not appear in the result.
  insert("INSERT INTO fact(target_kind, target_id, tag) VALUES('person',?1,'BIRT')", {ann});
  const auto custom =
      insert("INSERT INTO fact(target_kind, target_id, tag) VALUES('person',?1,'_ZZZ')", {ann});
  const auto cited = citation(source("Census"));
  link("citation_link", cited, "person", ann, 2);
  link("citation_link", cited, "fact", marriage, 3);
  link("citation_link", cited, "relationship", pair, 1);
  link("citation_link", cited, "fact", custom, 0);
  link("citation_link", cited, "fact", 9999, 0);  // a fact deleted without its link

  // The order does not follow the last field: "Bob" would precede "Lee, Ann" there, yet Ann's rows
  // come first. The row without a person leads the list.
  const std::vector<UsageRow> want{
      {"fact", 9999, {}, {}, {}, 0, {}, {}, {}},
      {"person", ann, ann, "Ann Lee", {}, 2, {}, {}, "Lee, Ann"},
      {"relationship", pair, ann, "Ann Lee", {}, 1, {}, {}, "Lee, Ann"},
      {"fact", custom, ann, "Ann Lee", "_ZZZ", 0, {}, {}, "Lee, Ann"},  // no fact type
      {"fact", marriage, bob, "Bob", "Marriage", 3, "1 May 1900", "Boston", "Bob"},
  };
  EXPECT_EQ(usage(LinkTable::citation, cited), want);
  EXPECT_TRUE(usage(LinkTable::citation, citation(source("Empty"))).empty());
}

TEST_F(LinkUsage, MediaLinksCarryNoCertainty) {
  const auto ann = person("Ann", "Lee");
  const auto item = insert("INSERT INTO media_item(file_name, guid) VALUES('a.jpg','g1')", {});
  link("media_link", item, "person", ann);
  // The certainty is empty here, not 0, which is a value that a citation link can hold.
  const std::vector<UsageRow> want{{"person", ann, ann, "Ann Lee", {}, {}, {}, {}, "Lee, Ann"}};
  EXPECT_EQ(usage(LinkTable::media, item), want);
}

}  // namespace
