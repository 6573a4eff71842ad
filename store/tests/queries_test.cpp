/*
 * Exercises three read queries on a freshly built tree: the usage counts of a person, the family
 * group and the recursive descendant tree. The tests record people first, then couples, then child
 * links, because a couple takes two person ids and a child link takes the couple's id. Raw SQL
 * then sets private flags or removes a row underneath existing links. Results are compared as ids,
 * counts or a compact text shape, so the order of lists is checked too. An unknown person gives
 * default counts from the first query and an error from the other two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::test {
namespace {

class PersonUsageTest : public EditTest {};

TEST_F(PersonUsageTest, CountsOnlyWhatHangsOnThePersonDirectly) {
  const auto mother = add_person("Ann", "Lee");
  const auto father = add_person("Bob", "Lee");
  const auto kid = add_person("Cy", "Lee");
  const auto parents = couple(father, mother);
  child(kid, parents);
  // The fact's id is kept because a note is hung on the fact itself below.
  const auto fact = attach("fact", "person", mother, ", tag", ", 'BIRT'");
  attach("note", "person", mother, ", text", ", 'n'");
  // This note belongs to the fact, not to the mother, so the expected note count stays 1 although
  // two notes exist.
  attach("note", "fact", fact, ", text", ", 'on the fact'");
  attach("task", "person", mother, ", text", ", 't'");
  attach("web_link", "person", mother, ", url", ", 'https://example.org'");

  // Fields left unset keep their defaults, so the comparison also fails if citations, media or
  // parents are counted for the mother.
  queries::PersonUsage expected;
  expected.facts = 1;
  expected.notes = 1;
  expected.spouse_links = 1;
  expected.children = 1;
  expected.tasks = 1;
  expected.web_links = 1;
  EXPECT_EQ(ok(queries::person_usage(store, mother)), expected);
  // One link to a couple counts as one, although the couple holds two people.
  EXPECT_EQ(ok(queries::person_usage(store, kid)).parents, 1);
  EXPECT_EQ(ok(queries::person_usage(store, 999)), queries::PersonUsage{});
}

class FamilyGroupTest : public EditTest {
 protected:
  // Facts given this target belong to the couple, so they feed the marriage text and stay out of
  // the person's own facts.
  LinkTarget couple_target(std::int64_t id) { return {LinkTargetKind::Relationship, id}; }
};

// Keeps the order of the list, so comparing the ids also checks how the query sorted the people.
std::vector<std::int64_t> ids_of(const std::vector<kvr_core::model::PersonSummary>& people) {
  std::vector<std::int64_t> ids;
  for (const auto& person : people) ids.push_back(person.id);
  return ids;
}

TEST_F(FamilyGroupTest, GathersParentsCouplesMarriagesAndChildren) {
  const auto dad = add_person("Tom", "Ash", Sex::Male);
  const auto mum = add_person("Eve", "Ash", Sex::Female);
  const auto me = add_person("Ann", "Ash", Sex::Female);
  const auto sister = add_person("Bea", "Ash", Sex::Female);
  const auto first_husband = add_person("Carl", "Birch", Sex::Male);
  const auto second_husband = add_person("Dan", "Cole", Sex::Male);
  const auto kid = add_person("Ed", "Birch");
  const auto hidden_kid = add_person("Flo", "Birch");
  const auto parents = couple(dad, mum);
  child(me, parents);
  child(sister, parents);
  // The person stands second in this couple and first in the next, so the query has to find the
  // spouse from either side.
  const auto first = couple(first_husband, me);
  const auto second = couple(me, second_husband);
  // The stored order reverses the order of creation, which lets the test tell the two apart.
  ok(store.write_spouse_order(me, {second, first}));
  ok(store.set_relationship_status(first, "divorced"));
  child(kid, first);
  child(hidden_kid, first);
  // The private flag on the link must not drop the child: both children are expected in the group
  // below.
  ok(connection(store).execute("UPDATE child_link SET private=1 WHERE child_id=?1", {hidden_kid}));
  // The first couple gets an undated marriage, then 1875, then 12 MAR 1870. The expected answer is
  // the last one recorded, so neither insertion order nor the preferred flag, which the undated
  // fact carries by default, may decide.
  add_fact(couple_target(first), "MARR", std::nullopt, "Boston");
  add_fact(couple_target(first), "MARR", "1875", std::nullopt, false);
  add_fact(couple_target(first), "MARR", "12 MAR 1870", std::nullopt, false);
  add_fact(couple_target(second), "MARR", std::nullopt, "York");
  add_fact(person_target(me), "BIRT", "1850");
  attach("note", "person", me, ", text", ", 'remembered'");

  const auto group = ok(queries::family_group(store, me));
  EXPECT_EQ(group.person, ok(store.person_summary(me)));
  // A fatal check, since the indexing that follows would read past the end of a shorter list.
  ASSERT_EQ(group.parents.size(), 2u);
  EXPECT_EQ(group.parents[0].person.id, dad);
  // The person shares these parents too but must not appear among her own siblings.
  EXPECT_EQ(ids_of(group.siblings), std::vector<std::int64_t>{sister});
  ASSERT_EQ(group.spouses.size(), 2u);
  EXPECT_EQ(group.spouses[0].spouse.id, second_husband);
  EXPECT_EQ(group.spouses[0].relationship_id, second);
  EXPECT_EQ(group.spouses[0].marriage, std::nullopt);  // a marriage without a date
  EXPECT_TRUE(group.spouses[0].children.empty());
  EXPECT_EQ(group.spouses[1].spouse.id, first_husband);
  EXPECT_EQ(group.spouses[1].status, "divorced");
  EXPECT_EQ(group.spouses[1].marriage, "12 MAR 1870");  // the earliest dated one
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ids_of(group.spouses[1].children), (std::vector<std::int64_t>{kid, hidden_kid}));
  ASSERT_EQ(group.facts.size(), 1u);
  EXPECT_EQ(group.facts[0].tag, "BIRT");
  ASSERT_EQ(group.notes.size(), 1u);
  EXPECT_EQ(group.notes[0].text, "remembered");

  const auto single = ok(queries::family_group(store, sister));
  EXPECT_TRUE(single.spouses.empty());
  EXPECT_EQ(single.parents.size(), 2u);
  EXPECT_EQ(ids_of(single.siblings), std::vector<std::int64_t>{me});

  EXPECT_EQ(error_text(queries::family_group(store, 999)), "person not found");
}

class DescendantTreeTest : public EditTest {};

// Each node as "id(children...)".
std::string shape(const queries::DescendantNode& node) {
  // Children follow in the order the node holds them: person 1 with children 6 and 5, where 6 has
  // child 7, becomes 1(6(7) 5). A leaf is a bare id.
  std::string text = std::to_string(node.person.id);
  if (node.children.empty()) return text;
  text += "(";
  for (std::size_t i = 0; i < node.children.size(); ++i)
    text += (i ? " " : "") + shape(node.children[i]);
  return text + ")";
}

TEST_F(DescendantTreeTest, FollowsCouplesInSpouseOrderToTheDepth) {
  const auto root = add_person("Ann", "Ash");
  const auto first = add_person("Bob", "Birch");
  const auto second = add_person("Cy", "Cole");
  const auto a = add_person("Dee", "Birch");
  const auto b = add_person("Eli", "Cole");
  const auto grandchild = add_person("Fay", "Cole");
  const auto gone = add_person("Gus", "Cole");
  const auto early = couple(root, first);
  const auto late = couple(second, root);
  // The later couple is put first, so its child b must come before a in the shapes below.
  ok(store.write_spouse_order(root, {late, early}));
  child(a, early);
  child(b, late);
  ok(connection(store).execute("UPDATE child_link SET private=1 WHERE child_id=?1", {b}));
  child(grandchild, couple(b, gone));
  // With enforcement on, deleting a person whom links still refer to would be refused or would
  // reach into those links. Off, the couple and child rows outlive the person.
  ok(connection(store).execute("PRAGMA foreign_keys=OFF"));
  ok(connection(store).execute("DELETE FROM person WHERE id=?1", {gone}));
  child(gone, couple(b, a));  // a link to a person who no longer exists
  // SQLite does not recheck existing rows when enforcement returns, so the dangling links stay for
  // the query to meet.
  ok(connection(store).execute("PRAGMA foreign_keys=ON"));

  struct Case {
    // Depth counts generations below the root: 0 gives the root alone, 1 adds the children, and 4
    // goes past the last generation without adding anything.
    unsigned depth;
    std::string shape;
  };
  const auto id = [](std::int64_t n) { return std::to_string(n); };
  // At depth 4 the grandchild is still listed although the other parent's row is gone, while the
  // missing person is left out as a child.
  const std::vector<Case> cases = {
      {0, id(root)},
      {1, id(root) + "(" + id(b) + " " + id(a) + ")"},
      {4, id(root) + "(" + id(b) + "(" + id(grandchild) + ") " + id(a) + ")"},
  };
  for (const auto& c : cases) {
    // The caller places the root on the path, and the query must hand the vector back as it
    // received it, also when it fails.
    std::vector<std::int64_t> path{root};
    EXPECT_EQ(shape(ok(queries::descendant_tree(store, root, c.depth, path))), c.shape) << c.depth;
    EXPECT_EQ(path, std::vector<std::int64_t>{root});
  }
  std::vector<std::int64_t> path;
  EXPECT_EQ(error_text(queries::descendant_tree(store, 999, 3, path)), "person not found");
  EXPECT_TRUE(path.empty());
}

// The root leads to the son, the son to the grandson, and the grandson back to the root. The
// repeat is judged along the current line of descent, not over the whole tree, which is why the
// grandson may appear both under the son and directly under the root.
TEST_F(DescendantTreeTest, ACycleStopsAtTheRepeatedPersonAndTwoLinesListTwice) {
  const auto root = add_person("Ann", "Ash");
  const auto spouse = add_person("Bob", "Ash");
  const auto son = add_person("Cy", "Ash");
  const auto grandson = add_person("Dan", "Ash");
  const auto family = couple(root, spouse);
  child(son, family);
  child(grandson, couple(son, spouse));
  child(grandson, family);                // also recorded as the root's own child
  child(root, couple(grandson, spouse));  // the root as its own descendant

  std::vector<std::int64_t> path{root};
  // Depth 8 is more than the three generations need, so the depth limit is not what ends the
  // cycle.
  const auto tree = ok(queries::descendant_tree(store, root, 8, path));
  const auto id = [](std::int64_t n) { return std::to_string(n); };
  EXPECT_EQ(shape(tree), id(root) + "(" + id(son) + "(" + id(grandson) + ") " + id(grandson) + ")");
  EXPECT_EQ(path, std::vector<std::int64_t>{root});
}

}  // namespace
}  // namespace kvr_store::test
