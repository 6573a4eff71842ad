/*
 * Couples and child links are written as rows, loaded by load_family_graph into three maps
 * (spouses, children and parent links), and then queried. parents_of reads the parent links of one
 * child, while walk_generations follows any id-to-ids map and needs no store. Since the graph is
 * built from rows at the moment of loading, each test finishes its writes and deletions before it
 * loads. Some tests delete rows with foreign keys off to see how dangling references are treated.
 */
#include "kvr_store/families/family_graph.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store::test {
namespace {

using filters::IdLists;
using filters::load_family_graph;
using filters::ParentPair;
using filters::parents_of;
using filters::walk_generations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// With the largest possible bound a walk ends because it finds nobody new, not because of the
// limit.
constexpr std::uint32_t EVERY_GENERATION = std::numeric_limits<std::uint32_t>::max();

class FamilyGraphTest : public EditTest {
 protected:
  std::int64_t person() { return add_person("P", "Q"); }
  // order1 ranks this couple among the first person's couples and order2 among the second
  // person's, so the two partners can disagree.
  std::int64_t ordered_couple(std::int64_t p1, std::int64_t p2, int order1, int order2) {
    return exec_id("INSERT INTO relationship(person1_id, person2_id, order1, order2) VALUES(" +
                   std::to_string(p1) + "," + std::to_string(p2) + "," + std::to_string(order1) +
                   "," + std::to_string(order2) + ")");
  }
  void link(std::int64_t child_id, std::int64_t relationship_id, bool preferred,
            int child_order = 0) {
    exec_id("INSERT INTO child_link(child_id, relationship_id, preferred, child_order) VALUES(" +
            std::to_string(child_id) + "," + std::to_string(relationship_id) + "," +
            (preferred ? "1" : "0") + "," + std::to_string(child_order) + ")");
  }
  // Bad data the foreign keys would otherwise prevent.
  void remove_row(const std::string& table, std::int64_t id) {
    ok(connection(store).execute_batch("PRAGMA foreign_keys = OFF; DELETE FROM " + table +
                                       " WHERE id = " + std::to_string(id) +
                                       "; PRAGMA foreign_keys = ON"));
  }
};

TEST_F(FamilyGraphTest, EmptyTreeGivesEmptyMapsAndWalks) {
  const auto graph = ok(load_family_graph(store));
  EXPECT_TRUE(graph.parent_links.empty());
  EXPECT_TRUE(graph.spouses.empty());
  EXPECT_TRUE(graph.children.empty());
  EXPECT_THAT(walk_generations(graph.children, 7, EVERY_GENERATION), IsEmpty());
  EXPECT_THAT(parents_of(graph, 7, true), IsEmpty());
}

TEST_F(FamilyGraphTest, SpousesFollowOwnOrderThenCoupleThenSpouseEachOnce) {
  const auto a = person(), b = person(), c = person(), d = person();
  ordered_couple(a, b, 2, 1);
  ordered_couple(c, a, 1, 1);  // a is person2 here: order2 counts for a
  ordered_couple(a, b, 1, 5);  // the couple entered twice: b keeps its earlier place
  ordered_couple(d, a, 0, 2);
  const auto graph = ok(load_family_graph(store));
  // Person a's own ranks are 2, 1, 1 and 2 in the order of entry. Sorting by rank and then couple
  // gives c, b, b, d, and dropping the repeated b leaves c, b, d.
  EXPECT_THAT(graph.spouses.at(a), ElementsAre(c, b, d));
  EXPECT_THAT(graph.spouses.at(b), ElementsAre(a));
  EXPECT_THAT(graph.spouses.at(d), ElementsAre(a));
}

TEST_F(FamilyGraphTest, MissingPartnerLeavesOneParentAndNoSpouses) {
  const auto father = person(), mother = person(), kid = person();
  const auto couple_id = ordered_couple(father, mother, 1, 1);
  link(kid, couple_id, true);
  remove_row("person", mother);
  const auto graph = ok(load_family_graph(store));
  // A person without a known spouse has no entry in the map, so readers must check for the key
  // before using at().
  EXPECT_FALSE(graph.spouses.contains(father));
  EXPECT_FALSE(graph.spouses.contains(mother));
  EXPECT_THAT(graph.children.at(father), ElementsAre(kid));
  EXPECT_FALSE(graph.children.contains(mother));
  // The couple id and the preferred flag survive; just the missing partner becomes an empty slot.
  EXPECT_THAT(graph.parent_links.at(kid),
              ElementsAre(ParentPair{couple_id, true, father, std::nullopt}));
  EXPECT_THAT(parents_of(graph, kid, false), ElementsAre(father));
}

TEST_F(FamilyGraphTest, ChildOfMissingPersonOrMissingCoupleIsNotLoaded) {
  // "gone" plays two parts: a child of an intact couple and a partner in a couple that is deleted
  // as well.
  const auto a = person(), b = person(), gone = person(), orphan = person();
  const auto couple_id = couple(a, b);
  const auto lost_couple = couple(a, gone);
  link(gone, couple_id, false);
  link(orphan, lost_couple, false);
  remove_row("person", gone);
  remove_row("relationship", lost_couple);
  const auto graph = ok(load_family_graph(store));
  EXPECT_TRUE(graph.parent_links.empty());
  // The sole child of a and b was the deleted person, so neither of them gets an entry.
  EXPECT_TRUE(graph.children.empty());
}

TEST_F(FamilyGraphTest, ParentsOfPrefersTheFlaggedLinkElseTheLowestCouple) {
  const auto mother = person(), father1 = person(), father2 = person();
  const auto kid = person(), other = person();
  const auto first = couple(father1, mother);
  const auto second = couple(father2, mother);
  // The later couple is linked first and flagged, so neither insertion order nor the lowest couple
  // id would give the preferred answer by chance.
  link(kid, second, true);
  link(kid, first, false);
  link(other, second, false);
  link(other, first, false);
  const auto graph = ok(load_family_graph(store));
  EXPECT_THAT(parents_of(graph, kid, true), ElementsAre(father2, mother));
  // Without the preferred restriction each link adds its parents in couple order, and repeats
  // stay: the mother appears once per couple.
  EXPECT_THAT(parents_of(graph, kid, false), ElementsAre(father1, mother, father2, mother));
  EXPECT_THAT(parents_of(graph, other, true), ElementsAre(father1, mother));
  // The common parent lists each child once, at its first link in couple order.
  EXPECT_THAT(graph.children.at(mother), ElementsAre(kid, other));
  EXPECT_THAT(graph.children.at(father2), ElementsAre(kid, other));
}

TEST_F(FamilyGraphTest, ChildrenFollowChildOrderWithinACouple) {
  const auto a = person(), b = person(), older = person(), younger = person();
  const auto couple_id = couple(a, b);
  // The younger child is inserted first with the higher child_order, so the expected order must
  // come from that column.
  link(younger, couple_id, true, 2);
  link(older, couple_id, true, 1);
  const auto graph = ok(load_family_graph(store));
  EXPECT_THAT(graph.children.at(a), ElementsAre(older, younger));
}

TEST(WalkGenerations, BoundsAndCycles) {
  // 1 -> 2, 3; 2 -> 4; 4 -> 1 (a person who is their own ancestor); 3 -> 5; 5 -> 3
  const IdLists children = {{1, {2, 3}}, {2, {4}}, {4, {1}}, {3, {5}}, {5, {3, 2}}};
  struct Case {
    std::uint32_t bound;
    std::vector<std::int64_t> reached;
  };
  // Bound 1 reaches 2 and 3, and bound 2 adds 4 and 5. Going further finds nobody new: 4 leads
  // back to the start, which is never reported, and 5 leads to people already reached. This is
  // also what ends the walk in a cycle.
  const Case cases[] = {{0, {}}, {1, {2, 3}}, {2, {2, 3, 4, 5}}, {EVERY_GENERATION, {2, 3, 4, 5}}};
  for (const auto& c : cases)
    EXPECT_EQ(walk_generations(children, 1, c.bound), c.reached) << "bound " << c.bound;
  // Started inside the cycle, the walk reports 1 as a descendant and leaves out 4 itself.
  EXPECT_EQ(walk_generations(children, 4, EVERY_GENERATION),
            (std::vector<std::int64_t>{1, 2, 3, 5}));
  EXPECT_THAT(walk_generations(children, 99, EVERY_GENERATION), IsEmpty());
}

}  // namespace
}  // namespace kvr_store::test
