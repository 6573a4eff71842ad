/*
 * Checks the tool that sorts the children of families by birth, both as a preview and as an
 * applied edit. The fixture makes one couple, adds children with a forced stored order and reads
 * that order back. The tests cover the sorting rule, which families are reported, the new numbers
 * written, and that an applied sort can be undone or fails as a whole.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "families/child_order_db.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using Names = std::vector<std::string>;

class ChildOrder : public test::EditTest {
 protected:
  // Members are initialised in the order they are declared, so both people must stand above the
  // couple that uses their ids.
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t bob = add_person("Bob", "Lee");
  std::int64_t family = couple(ann, bob);

  // A child of `relationship` at `order`, born on the date when one is given.
  std::int64_t kid(std::int64_t relationship, const std::string& given, std::int64_t order,
                   std::optional<std::string> born = std::nullopt) {
    const std::int64_t person = add_person(given, "Lee");
    // Without a date no birth fact is added at all, which is what makes a child undated in these
    // tests.
    if (born) add_fact(test::person_target(person), "BIRT", born);
    const std::int64_t link = child(person, relationship);
    // The order is written straight into the table after linking, so a test can set up gaps and
    // duplicates. The id returned is that of the link, not of the person.
    ok(connection(store).execute("UPDATE child_link SET child_order=?2 WHERE id=?1",
                                 {link, order}));
    return link;
  }
  std::vector<std::int64_t> orders(std::int64_t relationship) {
    std::vector<std::int64_t> values;
    // Rows come back by link id, not by child order, so the n-th value belongs to the n-th child
    // added even after a sort.
    ok(connection(store).query(
        "SELECT child_order FROM child_link WHERE relationship_id=?1 ORDER BY id", {relationship},
        [&](const sqlite::Row& row) -> Result<void> {
          values.push_back(ok(row.get_int64(0)));
          return {};
        }));
    return values;
  }
};

TEST_F(ChildOrder, PreviewSortsStablyWithUndatedLast) {
  kid(family, "Cy", 0);
  kid(family, "Dee", 1, "1990");
  kid(family, "Eve", 2);
  kid(family, "Fay", 3, "12 MAR 1985");
  kid(family, "Gus", 4, "1990");
  const auto changes = ok(tools::sort_children_preview(store));
  ASSERT_EQ(changes.size(), 1u);
  const auto& change = changes[0];
  EXPECT_EQ(change.relationship_id, family);
  // Either partner may be named first, so both forms are accepted.
  EXPECT_TRUE(change.parents == "Ann Lee & Bob Lee" || change.parents == "Bob Lee & Ann Lee");
  EXPECT_EQ(change.before, (Names{"Cy Lee", "Dee Lee", "Eve Lee", "Fay Lee", "Gus Lee"}));
  // Fay (1985) comes before Dee and Gus (both 1990), who keep their order between them. Cy and Eve
  // have no date and follow last, also in their old order.
  EXPECT_EQ(change.after, (Names{"Fay Lee", "Dee Lee", "Gus Lee", "Cy Lee", "Eve Lee"}));
  ASSERT_EQ(change.new_order.size(), 5u);
  // New orders count from 1, so five children end at 5, although the stored orders began at 0.
  EXPECT_EQ(change.new_order[0].second, 1);
  EXPECT_EQ(change.new_order[4].second, 5);
}

TEST_F(ChildOrder, FamiliesInOrderOrWithOneChildAreLeftOut) {
  // Orders 0, 7 and 9 have gaps but already put 1980 before 1981 before the undated child. Only
  // the sequence matters, so the family is not renumbered to 1, 2, 3.
  kid(family, "Cy", 0, "1980");
  kid(family, "Dee", 7, "1981");
  kid(family, "Eve", 9);
  const std::int64_t single = couple(ann, add_person("Hal", "Roe"));
  kid(single, "Ida", 5, "1970");
  EXPECT_TRUE(ok(tools::sort_children_preview(store)).empty());
  // The journal is part of the comparison, so an apply with nothing to do must not leave an undo
  // step either.
  const std::string before = records_and_journal();
  EXPECT_EQ(ok(tools::sort_children_apply(store)), 0u);
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(ChildOrder, ParentsNamesFollowThePartnersPresent) {
  // These rows are inserted directly to leave partners NULL. Each family then gets its younger
  // child first, since a family already in order would not be reported.
  const std::int64_t one_parent =
      exec_id("INSERT INTO relationship(person1_id) VALUES(" + std::to_string(ann) + ")");
  const std::int64_t no_parent = exec_id("INSERT INTO relationship(person1_id) VALUES(NULL)");
  for (std::int64_t relationship : {one_parent, no_parent}) {
    kid(relationship, "Young", 0, "2000");
    kid(relationship, "Old", 1, "1990");
  }
  const auto changes = ok(tools::sort_children_preview(store));
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].parents, "Ann Lee");
  EXPECT_EQ(changes[1].parents, "");
}

TEST_F(ChildOrder, ApplyRenumbersAndUndoRestores) {
  kid(family, "Cy", 0, "1990");
  // Cy and Dee share order 0, so the sort also has to separate duplicates: births 1990, 1980, 1995
  // become orders 2, 1, 3.
  kid(family, "Dee", 0, "1980");
  kid(family, "Eve", 3, "1995");
  const std::int64_t other = couple(ann, add_person("Hal", "Roe"));
  kid(other, "Ida", 2, "1970");
  kid(other, "Jo", 2, "1960");
  const std::string before = records();
  // The result counts changed families, here 2, not the five children in them.
  EXPECT_EQ(ok(tools::sort_children_apply(store)), 2u);
  EXPECT_EQ(orders(family), (std::vector<std::int64_t>{2, 1, 3}));
  EXPECT_EQ(orders(other), (std::vector<std::int64_t>{2, 1}));
  EXPECT_TRUE(ok(tools::sort_children_preview(store)).empty());
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Sort all children by birth");
  // A single undo brings back both families, so the whole sort is one step for the user.
  ok(history::undo(connection(store)));
  EXPECT_EQ(records(), before);
}

TEST_F(ChildOrder, AFailingWriteChangesNothing) {
  kid(family, "Cy", 0, "1990");
  kid(family, "Dee", 1, "1980");
  const std::string before = records_and_journal();
  // Refusal starts only after the children exist, because the kid helper itself updates this
  // table.
  refuse_writes("child_link", "UPDATE");
  EXPECT_EQ(error_text(tools::sort_children_apply(store)), "database: refused");
  EXPECT_EQ(records_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
