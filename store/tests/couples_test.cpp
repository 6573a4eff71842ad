// Couples and parent links: numbering, finding, attaching children, spouse order, and the
// guarded writes.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "history/history_db.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;

// The four people are inserted in the order a, b, c, d. In these tests a takes the person1 place
// over d and over the male b, whatever the order of the call, so neither argument order nor sex
// decides the places.
class CouplesTest : public test::EditTest {
 protected:
  std::int64_t a = add_person("Ann", "Ash", test::Sex::Female);
  std::int64_t b = add_person("Bob", "Birch", test::Sex::Male);
  std::int64_t c = add_person("Cid", "Cedar", test::Sex::Male);
  std::int64_t d = add_person("Dee", "Dale", test::Sex::Female);

  // Gives the couple's number on the person1 side, then on the person2 side: "3/1" is the third
  // couple of person1 and the first of person2.
  std::string order_of(std::int64_t id) {
    auto couple = ok(store.get_relationship(id));
    return std::to_string(couple.order1) + "/" + std::to_string(couple.order2);
  }
  // Lists the children as "id:order " with a trailing space, which the expected strings must
  // include. Passing true keeps private links in the list.
  std::string child_orders(std::int64_t couple) {
    std::string text;
    for (const auto& child : ok(store.published_children_of_relationship(couple, true)))
      text += std::to_string(child.child_id) + ":" + std::to_string(child.child_order) + " ";
    return text;
  }
  std::int64_t logs(const std::string& action) {
    return count_of("SELECT COUNT(*) FROM change_log WHERE action='" + action + "'");
  }
};

TEST_F(CouplesTest, FindOrCreateOrdersPartnersNumbersBothSidesAndFindsEitherOrder) {
  // Asked for as (d, a) but stored as (a, d); the later calls in both orders must come back to
  // this same row.
  const auto id = ok(store.find_or_create_relationship(d, a));
  auto couple = ok(store.get_relationship(id));
  EXPECT_EQ(couple.person1_id, a);
  EXPECT_EQ(couple.person2_id, d);
  EXPECT_EQ(order_of(id), "1/1");
  EXPECT_EQ(ok(store.find_or_create_relationship(a, d)), id);
  EXPECT_EQ(ok(store.find_or_create_relationship(d, a)), id);
  // Finding an existing couple writes no log row, so three calls leave only the one from the
  // creation.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity='relationship'"), 1);

  // a is person1 numbered 1 and 3, person2 numbered 2: next is 4, whatever was deleted.
  const auto second = ok(store.find_or_create_relationship(std::nullopt, a));
  // The empty place is numbered 0, and a gets 2 because her numbers run on across both sides: she
  // already has 1 as person1 of the first couple.
  EXPECT_EQ(order_of(second), "0/2");
  EXPECT_EQ(ok(store.find_or_create_relationship(a, std::nullopt)), second);
  const auto third = ok(store.find_or_create_relationship(a, b));
  EXPECT_EQ(order_of(third), "3/1");
  ok(store.delete_relationship_row(second));  // a number below the highest stays unused
  EXPECT_EQ(ok(store.next_spouse_order(a)), 4);
  // A person without couples starts at 1.
  EXPECT_EQ(ok(store.next_spouse_order(c)), 1);
  // The same person may fill both places at this level; link_spouse is the call that refuses it.
  const auto self = ok(store.find_or_create_relationship(c, c));
  EXPECT_EQ(order_of(self), "1/1");
  EXPECT_EQ(error_text(store.get_relationship(999)), "relationship not found");
  EXPECT_EQ(error_text(store.delete_relationship_row(second)), "relationship not found");
}

TEST_F(CouplesTest, AddChildNaturesPlacesAndPreferredLink) {
  const auto parents = ok(store.find_or_create_relationship(a, b));
  const auto other = ok(store.find_or_create_relationship(a, c));
  // A blank nature becomes "birth", and the next call shows a given one being trimmed. Either way
  // the single value fills both the father's and the mother's column.
  ok(store.add_child_to_relationship(parents, c, "  "));
  ok(store.add_child_to_relationship(parents, d, " adopted "));
  EXPECT_EQ(text_of("SELECT father_nature||mother_nature FROM child_link WHERE child_id=" +
                    std::to_string(c)),
            "birthbirth");
  EXPECT_EQ(text_of("SELECT father_nature||mother_nature FROM child_link WHERE child_id=" +
                    std::to_string(d)),
            "adoptedadopted");
  EXPECT_EQ(child_orders(parents), std::to_string(c) + ":1 " + std::to_string(d) + ":2 ");
  ok(store.add_child_to_relationship(parents, d, "step"));  // already linked: unchanged
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM child_link"), 2);
  // Two links but three log rows, one for each call so far, including the one that changed
  // nothing.
  EXPECT_EQ(logs("add"), 3);
  ok(store.add_child_to_relationship(other, d, ""));
  // The child now has two links and still exactly one preferred.
  EXPECT_EQ(count_of("SELECT SUM(preferred) FROM child_link WHERE child_id=" + std::to_string(d)),
            1);
  // The highest place freed is taken again.
  ok(connection(store).execute("DELETE FROM child_link WHERE child_id=?1 AND relationship_id=?2",
                               {d, parents}));
  // The next place is one above the highest in use: with only c at 1 left, b gets 2.
  ok(store.add_child_to_relationship(parents, b, ""));
  EXPECT_EQ(child_orders(parents), std::to_string(c) + ":1 " + std::to_string(b) + ":2 ");
  // The links of c and b are their only ones and carry the flag. The raw DELETE took d's preferred
  // link without passing the flag on, so d is not counted.
  EXPECT_EQ(ok(store.preferred_child_ids(a)).size(), 2u);
}

TEST_F(CouplesTest, WriteSpouseOrderNumbersOwnSideAndKeepsTheRest) {
  // Before any reordering, a numbers these three couples 1, 2 and 3 in the order they are made, as
  // person1 in each of them.
  const auto ca = ok(store.find_or_create_relationship(a, b));
  const auto cb = ok(store.find_or_create_relationship(a, c));
  const auto cc = ok(store.find_or_create_relationship(d, a));
  // The repeated cc counts once, so cc gets 1 and ca gets 2, and the unlisted cb follows with 3.
  // All three numbers differ from before (3, 1, 2), which is the returned count. The same call
  // again changes nothing and returns 0.
  EXPECT_EQ(ok(store.write_spouse_order(a, {cc, cc, ca})), 3);
  EXPECT_EQ(order_of(cc), "1/1");
  EXPECT_EQ(order_of(ca), "2/1");
  EXPECT_EQ(order_of(cb), "3/1");
  EXPECT_EQ(ok(store.write_spouse_order(a, {cc, cc, ca})), 0);
  const auto foreign = ok(store.find_or_create_relationship(b, c));
  // The foreign couple does not include a, so it is not written, yet it uses up place 1. Then cb
  // gets 2, and the unlisted couples follow in their former order, cc with 3 and ca with 4.
  EXPECT_EQ(ok(store.write_spouse_order(a, {foreign, cb})), 3);
  EXPECT_EQ(order_of(cb), "2/1");
  EXPECT_EQ(order_of(cc), "3/1");
  EXPECT_EQ(order_of(ca), "4/1");
  EXPECT_EQ(order_of(foreign), "2/2");
  std::vector<std::int64_t> ids;
  // The couples come back in a's own order, not by id.
  for (const auto& couple : ok(store.relationships_of(a))) ids.push_back(couple.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{cb, cc, ca}));
}

TEST_F(CouplesTest, UpdateRowAndPreferredParentSet) {
  const auto id = ok(store.find_or_create_relationship(a, b));
  // With no field to change the call succeeds without looking for the row. The same missing id is
  // an error below, once a field is given.
  ok(store.update_relationship_row(999, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  ok(store.update_relationship_row(id, std::string("divorced"), std::nullopt, std::nullopt, 7));
  auto couple = ok(store.get_relationship(id));
  EXPECT_EQ(couple.status, "divorced");
  EXPECT_EQ(couple.order2, 7);
  EXPECT_EQ(error_text(store.update_relationship_row(999, std::nullopt, std::string("x"),
                                                     std::nullopt, std::nullopt)),
            "relationship not found");

  // A preferred link to a couple of missing people is passed over for the next link.
  const auto ghosts =
      exec_id("INSERT INTO relationship(person1_id, person2_id) VALUES(NULL, NULL)");
  child(c, ghosts);
  // The flag is set by SQL so that the couple without partners is the preferred one when the real
  // parents are added.
  ok(connection(store).execute("UPDATE child_link SET preferred=1 WHERE relationship_id=?1",
                               {ghosts}));
  ok(store.add_child_to_relationship(id, c, ""));
  auto parents = ok(store.preferred_parent_set(c));
  ASSERT_TRUE(parents);
  EXPECT_EQ(*parents, (PreferredParentSet{a, b, id}));
  // A child without parent links gives an empty result, not a failure.
  EXPECT_FALSE(ok(store.preferred_parent_set(d)));
}

TEST_F(CouplesTest, DeleteRemovesLinksFactsAndAttachments) {
  const auto id = ok(store.find_or_create_relationship(a, b));
  ok(store.add_child_to_relationship(id, c, ""));
  ok(store.add_child_to_relationship(id, d, ""));
  const auto marriage = add_fact({test::LinkTargetKind::Relationship, id}, "MARR", "1900");
  // The note belongs to the marriage fact, so it only disappears if deleting the couple also
  // clears what its facts carry.
  ok(store.add_note_formatted({test::LinkTargetKind::Fact, marriage}, "", "note", false, "plain"));
  ok(store.delete_relationship_row(id));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM child_link"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact WHERE target_kind='relationship'"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note"), 0);
}

TEST_F(CouplesTest, PublishedChildrenLeaveOutPrivateLinks) {
  const auto id = ok(store.find_or_create_relationship(a, b));
  ok(store.add_child_to_relationship(id, c, ""));
  ok(store.add_child_to_relationship(id, d, ""));
  ok(connection(store).execute("UPDATE child_link SET private=1 WHERE child_id=?1", {c}));
  auto shown = ok(store.published_children_of_relationship(id, false));
  ASSERT_EQ(shown.size(), 1u);
  // The remaining child keeps its stored place 2; leaving out the private link does not renumber
  // the list. The two texts are the father's and the mother's nature.
  EXPECT_EQ(shown[0], (PublishedChild{d, "birth", "birth", 2}));
  EXPECT_EQ(ok(store.published_children_of_relationship(id, true)).size(), 2u);
}

TEST_F(CouplesTest, LinkSpouseKeepsStatusWhenEmptyAndLogsEachLink) {
  const auto id = ok(store.link_spouse(b, a, "divorced"));
  EXPECT_EQ(ok(store.get_relationship(id)).status, "divorced");
  // Linking an existing couple returns its id, where editing::link_spouse refuses it. The empty
  // status leaves "divorced" in place.
  EXPECT_EQ(ok(store.link_spouse(a, b, "")), id);
  EXPECT_EQ(ok(store.get_relationship(id)).status, "divorced");
  // The first call logs both the creation and the link, the second only a link with an empty
  // detail.
  EXPECT_EQ(text_of("SELECT group_concat(action||':'||detail, ',') FROM change_log WHERE "
                    "entity='relationship'"),
            "create:,spouse-link:divorced,spouse-link:");
  const auto before = records_and_journal();
  EXPECT_EQ(error_text(store.link_spouse(a, a, "")),
            "Ann Ash cannot occupy both places in a couple. Choose another person.");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(CouplesTest, SetParentsChecksAndLeavesNothingWhenTheLinkFails) {
  refuse_writes("child_link");
  const auto before = records();
  // The couple would be created before its child link, so a refused link must take the new couple
  // back too. The snapshot shows no trace of it.
  EXPECT_EQ(error_text(store.set_parents(c, a, b, "")), "database: refused");
  EXPECT_EQ(records(), before);
  // Only the insert trigger has to go for the next calls to add their links.
  ok(connection(store).execute_batch("DROP TRIGGER refuse_child_link_INSERT"));
  const auto id = ok(store.set_parents(c, b, a, "birth"));
  EXPECT_EQ(ok(store.get_relationship(id)).person1_id, a);
  ok(store.set_parents(d, c, std::nullopt, ""));
  // c is a child of a, and d is now a child of c. Making d a parent of a would close the ring a,
  // c, d, a.
  EXPECT_EQ(error_text(store.set_parents(a, d, std::nullopt, "")),
            "Cannot make Dee Dale a parent of Ann Ash: this would create an ancestor cycle. "
            "Remove or correct the conflicting parent link first.");
}

TEST_F(CouplesTest, ChildLinkUpdateRenumbersAndMovesThePreferredFlag) {
  const auto id = ok(store.find_or_create_relationship(a, b));
  const auto e = add_person("Eve", "Elm");
  for (auto kid : {c, d, e}) ok(store.add_child_to_relationship(id, kid, ""));
  // Builds the text that child_orders should give for the children in sequence: order(e, c, d)
  // numbers them 1, 2, 3. The fold over the comma operator runs from left to right, so the numbers
  // follow the arguments.
  const auto order = [&](auto... kids) {
    std::string text;
    std::int64_t k = 0;
    ((text += std::to_string(kids) + ":" + std::to_string(++k) + " "), ...);
    return text;
  };
  ok(store.update_child_link_row(e, id, std::nullopt, std::nullopt, 1, std::nullopt));
  EXPECT_EQ(child_orders(id), order(e, c, d));
  // A place beyond the end is cut back to the last one, so 9 becomes 3.
  ok(store.update_child_link_row(e, id, std::nullopt, std::nullopt, 9, std::nullopt));
  EXPECT_EQ(child_orders(id), order(c, d, e));
  // Turns 1, 2, 3 into 1, 4, 7. Asking for place 2 for d then keeps the sequence but closes the
  // gaps.
  ok(connection(store).execute(
      "UPDATE child_link SET child_order=child_order*3-2 WHERE relationship_id=?1", {id}));
  ok(store.update_child_link_row(d, id, std::nullopt, std::nullopt, 2, std::nullopt));
  EXPECT_EQ(child_orders(id), order(c, d, e));

  const auto other = ok(store.find_or_create_relationship(c, std::nullopt));
  ok(store.add_child_to_relationship(other, e, ""));
  // Flagging the link to the second couple also takes the flag off the first, while only the
  // changed link gets "adopted".
  ok(store.update_child_link_row(e, other, std::string("adopted"), std::nullopt, std::nullopt,
                                 true));
  EXPECT_EQ(text_of("SELECT group_concat(relationship_id||':'||preferred||father_nature) FROM "
                    "child_link WHERE child_id=" +
                    std::to_string(e)),
            std::to_string(id) + ":0birth," + std::to_string(other) + ":1adopted");
  ok(store.update_child_link_row(e, other, std::nullopt, std::nullopt, std::nullopt, false));
  EXPECT_EQ(count_of("SELECT SUM(preferred) FROM child_link WHERE child_id=" + std::to_string(e)),
            0);
  // a is a parent in this couple, not a child of it, so there is no link to update.
  EXPECT_EQ(
      error_text(store.update_child_link_row(a, id, std::nullopt, std::nullopt, 1, std::nullopt)),
      "Ann Ash has no parent link to couple #" + std::to_string(id) +
          ". Reopen Relationships and choose an existing link.");
}

// Inside an edit frame the bodies' savepoints nest: an inner failure rolls back only the
// inner writes, and the frame still commits what it did before.
TEST_F(CouplesTest, NestedSavepointInsideTheEditFrame) {
  // Opens the outer frame by hand, so that set_parents_savepoint runs inside it as it would within
  // an edit.
  ok(connection(store).savepoint("genealogy_edit"));
  ok(connection(store).execute("UPDATE person SET private=1 WHERE id=?1", {a}));
  refuse_writes("child_link");
  // The couple of c and d is written before its child link is refused, and the inner savepoint
  // must remove it again.
  EXPECT_FALSE(store.set_parents_savepoint(b, c, d, ""));
  // Releasing the frame keeps the person update made before the failure: the checks find private
  // still set and no couple.
  ok(connection(store).release("genealogy_edit"));
  EXPECT_EQ(count_of("SELECT private FROM person WHERE id=" + std::to_string(a)), 1);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM relationship"), 0);
}

}  // namespace
}  // namespace kvr_store
