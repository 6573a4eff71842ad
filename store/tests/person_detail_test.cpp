// The person view and the ancestor tree on small family trees.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/people/references.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using test::Sex;

// The two ids overloads reduce a result list to person ids, so one comparison covers its length,
// order and repeats.
class PersonDetailTest : public test::EditTest {
 protected:
  std::vector<std::int64_t> ids(const std::vector<kvr_core::model::Relative>& list) {
    std::vector<std::int64_t> out;
    for (const auto& relative : list) out.push_back(relative.person.id);
    return out;
  }
  std::vector<std::int64_t> ids(const std::vector<kvr_core::model::PersonSummary>& list) {
    std::vector<std::int64_t> out;
    for (const auto& summary : list) out.push_back(summary.id);
    return out;
  }
};

// Gives me two parent couples and two couples of her own, then checks the whole view. full shares
// only the birth couple with her, while half is linked to both.
TEST_F(PersonDetailTest, ParentsSiblingsCouplesAndChildren) {
  const auto mum = add_person("Meg", "Moss", Sex::Female);
  const auto dad = add_person("Dan", "Moss", Sex::Male);
  const auto step = add_person("Sal", "Step", Sex::Female);
  const auto me = add_person("Ivy", "Moss", Sex::Female);
  const auto full = add_person("Tom", "Moss", Sex::Male);
  const auto half = add_person("Hal", "Step", Sex::Male);
  // mum (lower id) is person1 of the birth couple: a female person1.
  const auto birth = ok(store.set_parents(full, mum, dad, ""));
  ok(store.set_parents(me, mum, dad, "birth"));
  const auto second = ok(store.set_parents(half, dad, step, ""));
  ok(store.set_parents(me, dad, step, "step"));
  // Replaces the mother nature and leaves the father nature alone: foster is later read from step,
  // who is person2. The final true makes this the preferred link, which puts the second couple
  // ahead of the birth couple.
  ok(store.update_child_link_row(me, second, std::nullopt, std::string("foster"), std::nullopt,
                                 true));
  ok(store.set_parents(half, mum, dad, ""));  // a second link to the birth couple

  const auto husband = add_person("Hugh", "Hay", Sex::Male);
  const auto kid = add_person("Kay", "Hay", Sex::Female);
  const auto marriage = ok(store.link_spouse(me, husband, ""));  // me is person1
  // A couple with nobody on the other side can hold children but adds no entry to the spouses.
  const auto lone = ok(store.link_spouse(me, std::nullopt, ""));
  const auto junior = ok(store.set_parents(kid, me, husband, "adopted"));
  ASSERT_EQ(junior, marriage);
  ok(store.add_child_to_relationship(lone, add_person("Lou", "Moss"), ""));

  auto detail = ok(store.load_person(me, true));
  EXPECT_EQ(detail.sex, Sex::Female);
  EXPECT_EQ(detail.names.size(), 1u);
  // The preferred link (to the second couple) first, person1 before person2.
  EXPECT_EQ(ids(detail.parents), (std::vector<std::int64_t>{dad, step, mum, dad}));
  EXPECT_EQ(detail.parents[1].nature, "foster");
  EXPECT_EQ(detail.parents[1].link_side, "mother");
  EXPECT_TRUE(detail.parents[0].preferred);
  // side follows the person's sex, link_side the place in the couple. mum is a woman stored as
  // person1, so the two differ here.
  EXPECT_EQ(detail.parents[2].side, "mother");
  EXPECT_EQ(detail.parents[2].link_side, "father");
  EXPECT_EQ(detail.parents[2].nature, "birth");
  EXPECT_EQ(detail.parents[2].relationship_id, birth);
  // half hangs on both couples but is listed once, at the place of the preferred couple, and me is
  // not her own sibling.
  EXPECT_EQ(ids(detail.siblings), (std::vector<std::int64_t>{half, full}));
  EXPECT_EQ(ids(detail.spouses), (std::vector<std::int64_t>{husband}));
  ASSERT_EQ(detail.children.size(), 2u);
  EXPECT_EQ(detail.children[0].person.id, kid);
  EXPECT_EQ(detail.children[0].nature, "adopted");
  EXPECT_EQ(detail.children[0].link_side, "father");
  EXPECT_EQ(detail.children[1].relationship_id, lone);
  EXPECT_EQ(detail.auto_reference, std::nullopt);

  // The flag drops only the sibling list. Copying the siblings over from the full result lets a
  // single equality check cover all the other fields.
  auto without = ok(store.load_person(me, false));
  EXPECT_TRUE(without.siblings.empty());
  without.siblings = detail.siblings;
  EXPECT_EQ(without, detail);

  // As person2 the children carry their mother nature.
  auto his = ok(store.load_person(husband, true));
  EXPECT_EQ(his.children[0].link_side, "mother");
  EXPECT_EQ(ids(his.spouses), (std::vector<std::int64_t>{me}));
  EXPECT_EQ(error_text(store.load_person(999, true)), "person not found");
}

TEST_F(PersonDetailTest, OneParentCouplesAndTheReferenceNumber) {
  const auto mum = add_person("Meg", "Moss", Sex::Female);
  const auto me = add_person("Ivy", "Moss");
  ok(store.set_parents(me, std::nullopt, mum, ""));
  auto detail = ok(store.get_person(me));
  ASSERT_EQ(detail.parents.size(), 1u);
  EXPECT_EQ(detail.parents[0].link_side, "mother");
  EXPECT_EQ(detail.parents[0].side, "mother");
  EXPECT_EQ(detail.auto_reference, std::nullopt);
  references::ReferenceOptions options;
  options.individual = {true, references::RefFormat::Prefix, "I"};
  ok(references::set_options(store, options));
  EXPECT_EQ(ok(store.get_person(me)).auto_reference, "I2");
  // A parent who no longer exists is left out, not a failure.
  ok(connection(store).execute_batch("PRAGMA foreign_keys=OFF; DELETE FROM person WHERE id=" +
                                     std::to_string(mum) + "; PRAGMA foreign_keys=ON;"));
  // Foreign keys were off during the delete, so nothing cascaded and the couple still names mum's
  // id. The view has to skip that dangling id.
  EXPECT_TRUE(ok(store.get_person(me)).parents.empty());
}

// A chain of `depth` generations above `root`, each couple with a father and a mother.
TEST_F(PersonDetailTest, AncestorTreeToEightGenerations) {
  const auto root = add_person("Root", "R");
  std::vector<std::int64_t> line = {root};
  std::int64_t child_id = root;
  // Stores nine couples, one more than the tree is asked for. line[0] is root and line[g] the
  // father g steps up, so line[9] exists but must not show.
  for (int g = 0; g < 9; ++g) {
    const auto father = add_person("F" + std::to_string(g), "R", Sex::Male);
    const auto mother = add_person("M" + std::to_string(g), "R", Sex::Female);
    ok(store.set_parents(child_id, father, mother, ""));
    child_id = father;
    line.push_back(father);
  }
  const auto wife = add_person("Wendy", "W");
  ok(store.link_spouse(root, wife, ""));

  auto tree = ok(store.ancestor_node(root, 8, std::nullopt));
  EXPECT_EQ(tree.slot, std::nullopt);
  EXPECT_EQ(ids(tree.spouses), (std::vector<std::int64_t>{wife}));
  const AncestorNode* node = &tree;
  // Climbs from root's father at line[1] to line[8]. The ASSERT ends the test before parents[0]
  // could be read from an empty list.
  for (int g = 1; g <= 8; ++g) {
    ASSERT_EQ(node->parents.size(), 2u) << g;
    node = &node->parents[0];
    EXPECT_EQ(node->person.id, line[g]);
    EXPECT_EQ(node->slot, "father");
  }
  // line[8] has stored parents, but the depth is used up, so neither they nor the id of their
  // couple is given.
  EXPECT_TRUE(node->parents.empty());
  EXPECT_EQ(node->parent_relationship_id, std::nullopt);
  EXPECT_EQ(ids(node->spouses).size(), 1u);  // the last generation keeps its spouse

  auto flat = ok(store.ancestor_node(root, 0, std::nullopt));
  EXPECT_TRUE(flat.parents.empty());
  EXPECT_EQ(flat.parent_relationship_id, std::nullopt);
  EXPECT_EQ(error_text(store.ancestor_node(999, 3, std::nullopt)), "person not found");
}

TEST_F(PersonDetailTest, AncestorSlotsArePositionalAndEmptyCouplesArePassedOver) {
  const auto mum = add_person("Meg", "Moss", Sex::Female);
  const auto dad = add_person("Dan", "Moss", Sex::Male);
  const auto me = add_person("Ivy", "Moss");
  const auto empty = exec_id("INSERT INTO relationship(person1_id, person2_id) VALUES(NULL,NULL)");
  child(me, empty);
  // The couple without partners is made the preferred link before the real parents are added. A
  // tree that simply took the preferred link would show no parents.
  ok(connection(store).execute("UPDATE child_link SET preferred=1 WHERE child_id=?1", {me}));
  // dad is passed first, but mum was added earlier and has the lower id, so she becomes person1.
  const auto parents = ok(store.set_parents(me, dad, mum, ""));
  auto tree = ok(store.ancestor_node(me, 2, std::nullopt));
  EXPECT_EQ(tree.parent_relationship_id, parents);
  ASSERT_EQ(tree.parents.size(), 2u);
  EXPECT_EQ(tree.parents[0].person.id, mum);  // person1, a woman, in the "father" slot
  EXPECT_EQ(tree.parents[0].slot, "father");
  EXPECT_EQ(tree.parents[1].slot, "mother");

  // Plain SQL writes a couple with dad on both sides. The tree must show him once, as one parent
  // node.
  const auto self_pair = exec_id("INSERT INTO relationship(person1_id, person2_id) VALUES(" +
                                 std::to_string(dad) + "," + std::to_string(dad) + ")");
  const auto other = add_person("Oz", "Moss");
  child(other, self_pair);
  EXPECT_EQ(ok(store.ancestor_node(other, 1, std::nullopt)).parents.size(), 1u);
}

}  // namespace
}  // namespace kvr_store
