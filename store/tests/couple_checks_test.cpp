// The checks in front of couple and parent-link changes: their messages exactly, the order in
// which they look at two optional arguments, and the ancestor cycle on any tree shape.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;

// Ann and Bob are the parents of Kit, who is the only known parent of Gus. set_parents returns the
// id of the couple, so parents and kid_couple are couple ids, not person ids.
class CoupleChecksTest : public test::EditTest {
 protected:
  std::int64_t a = add_person("Ann", "Ash");
  std::int64_t b = add_person("Bob", "Birch");
  std::int64_t kid = add_person("Kit", "Birch");
  std::int64_t grandkid = add_person("Gus", "Birch");
  std::int64_t parents = ok(store.set_parents(kid, a, b, ""));
  std::int64_t kid_couple = ok(store.set_parents(grandkid, kid, std::nullopt, ""));
};

TEST_F(CoupleChecksTest, CouplePersonsMessagesAndOrder) {
  const auto blank = exec_id("INSERT INTO person(guid, display_name) VALUES('g', '  ')");
  // An empty couple is refused first, then the first person is looked up before the second: with
  // 97 and 98 both missing, only 97 is named. A person with a blank name is shown by a
  // placeholder.
  const struct {
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> second;
    std::string message;
  } cases[] = {
      {std::nullopt, std::nullopt, "Choose at least one parent or partner."},
      {std::nullopt, 98, "Person #98 no longer exists. Choose another person."},
      {97, 98, "Person #97 no longer exists. Choose another person."},
      {a, 98, "Person #98 no longer exists. Choose another person."},
      {a, a, "Ann Ash cannot occupy both places in a couple. Choose another person."},
      {blank, blank,
       "[No Spouse Entered] cannot occupy both places in a couple. Choose another person."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text(store.check_couple_persons(c.first, c.second)), c.message);
  ok(store.check_couple_persons(std::nullopt, a));
  ok(store.check_couple_persons(a, b));
}

TEST_F(CoupleChecksTest, FindCoupleMatchesEmptyPlacesWithIs) {
  // The order of the partners does not matter, and neither does the side on which the empty place
  // stands.
  EXPECT_EQ(ok(store.find_couple(b, a)), parents);
  EXPECT_EQ(ok(store.find_couple(std::nullopt, kid)), kid_couple);
  EXPECT_EQ(ok(store.find_couple(kid, std::nullopt)), kid_couple);
  // An empty place matches only an empty place, so Ann alone does not find her couple with Bob. A
  // plain SQL equality would never match NULL, and kid_couple could not be found.
  EXPECT_EQ(ok(store.find_couple(a, std::nullopt)), std::nullopt);
  EXPECT_EQ(ok(store.find_couple(std::nullopt, std::nullopt)), std::nullopt);
}

TEST_F(CoupleChecksTest, ChildLinkNaturesAndOrder) {
  // The rejected type is shown in quotes with its special characters escaped, so stray spaces and
  // control characters become visible.
  const auto unknown = [](const std::string& shown) {
    return "Unknown parent relationship type " + shown +
           ". Choose a type from the relationship list.";
  };
  const std::optional<std::string> none;
  const struct {
    std::optional<std::string> father;
    std::optional<std::string> mother;
    std::string message;
  } cases[] = {
      {"Birth", none, unknown("\"Birth\"")},
      {none, " birth", unknown("\" birth\"")},
      {"guardian", "x\"y\\z", unknown("\"x\\\"y\\\\z\"")},
      {"a\nb\r\t", none, unknown("\"a\\nb\\r\\t\"")},
      {std::string("n\0\x1b", 3), none, unknown("\"n\\0\\u{1b}\"")},
      {"step", "bad", unknown("\"bad\"")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_text(store.check_child_link(kid, parents, c.father, c.mother, std::nullopt)),
              c.message);
  ok(store.check_child_link(kid, parents, "guardian", "sealed", 0));
  EXPECT_EQ(error_text(store.check_child_link(kid, parents, none, none, -1)),
            "Child order must be zero or greater.");
  // Type and order are wrong as well, but the missing link is reported, so the link is checked
  // first.
  EXPECT_EQ(error_text(store.check_child_link(a, parents, "Bad", none, -1)),
            "Ann Ash has no parent link to couple #" + std::to_string(parents) +
                ". Reopen Relationships and choose an existing link.");
}

TEST_F(CoupleChecksTest, AncestorCycleMessagesAndAnyLinkNature) {
  EXPECT_EQ(error_text(store.check_no_ancestor_cycle(kid, kid, std::nullopt)),
            "Kit Birch cannot be their own parent: this would create an ancestor cycle. Choose "
            "another parent.");
  // Bob is harmless as a parent of Ann. The second candidate, Gus, descends from her through Kit,
  // so the message names him.
  EXPECT_EQ(error_text(store.check_no_ancestor_cycle(a, b, grandkid)),
            "Cannot make Gus Birch a parent of Ann Ash: this would create an ancestor cycle. "
            "Remove or correct the conflicting parent link first.");
  EXPECT_EQ(error_text(store.check_no_ancestor_cycle(99, a, std::nullopt)),
            "Child #99 no longer exists. Choose another person.");
  // Ann is already an ancestor of Gus; linking her directly as a parent adds a second route but no
  // cycle.
  ok(store.check_no_ancestor_cycle(grandkid, a, std::nullopt));
  ok(store.check_no_ancestor_cycle(a, std::nullopt, std::nullopt));
  // A step link counts like any other.
  const auto step = add_person("Sam", "Step");
  ok(store.set_parents(step, grandkid, std::nullopt, "step"));
  // Sam descends from Bob through Kit and Gus, and the last of these links is a step link. A
  // refused check converts to false.
  EXPECT_FALSE(store.check_no_ancestor_cycle(b, step, std::nullopt));
}

TEST_F(CoupleChecksTest, AncestorCycleEndsOnDataThatHoldsACycle) {
  // a -> kid -> grandkid -> a, written past the checks.
  const auto loop =
      exec_id("INSERT INTO relationship(person1_id) VALUES(" + std::to_string(grandkid) + ")");
  child(a, loop);
  const auto stranger = add_person("Stan", "Stone");
  // The walk up from Ann passes Gus and Kit and comes back to Ann, so it has to remember whom it
  // has seen in order to end. Stan is not among them, and the check passes.
  ok(store.check_no_ancestor_cycle(stranger, a, b));
  EXPECT_FALSE(store.check_no_ancestor_cycle(a, grandkid, std::nullopt));
  // Kit is already a parent of Gus, which alone would be no cycle. It is refused because the loop
  // makes Gus an ancestor of Kit, by way of Ann.
  EXPECT_FALSE(store.check_no_ancestor_cycle(grandkid, stranger, kid));
}

TEST_F(CoupleChecksTest, ParentSetUnique) {
  // The names follow the order of the call, Bob before Ann, although the couple was created the
  // other way round.
  const auto message =
      "Kit Birch is already attached to the parent set Bob Birch and Ann Ash "
      "through couple #" +
      std::to_string(parents) + ". Edit the existing parent set instead.";
  EXPECT_EQ(error_text(store.check_parent_set_unique(kid, b, a, std::nullopt)), message);
  // The last argument names a couple to leave out of the search, so an existing parent set does
  // not clash with itself.
  ok(store.check_parent_set_unique(kid, b, a, parents));
  // Ann alone is a different parent set from Ann with Bob.
  ok(store.check_parent_set_unique(kid, a, std::nullopt, std::nullopt));
  EXPECT_EQ(error_text(store.check_parent_set_unique(kid, a, 99, std::nullopt)),
            "Person #99 no longer exists. Choose another person.");
  // The cycle check runs as part of this one; the first 13 characters reach just to the G of Gus
  // and are enough to recognize its message.
  EXPECT_EQ(error_text(store.check_parent_set_unique(a, grandkid, std::nullopt, std::nullopt))
                .substr(0, 13),
            "Cannot make G");
}

}  // namespace
}  // namespace kvr_store
