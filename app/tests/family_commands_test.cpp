/*
 * Runs the family commands as a window labelled main would and checks four things: the answer's
 * text, the rows left in the tree, the undo depth and the number of tree changes. EditTree
 * supplies the persons, the command runner and the counters. The tests that check for a quiet
 * command first build their couples, then clear the app's record and note the depth, so that the
 * later numbers belong to the command in question. The rule they hold is that an edit adds one
 * undo step and one tree change, while a refused edit or one that alters nothing adds neither.
 */
#include "commands/family_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;

// Takes an answer whose whole text is a number. A failed answer is reported with its sentence and
// gives 0, so stoll is not handed an error message. EXPECT is used because a gtest ASSERT cannot
// stand in a function that returns a value.
std::int64_t id_of(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.text;
  return answer.ok ? std::stoll(answer.text) : 0;
}

TEST(SetParents, LinksTheChildByBirthAsOneEdit) {
  EditTree t;
  const auto father = t.person("Hans", "Berg");
  const auto mother = t.person("Else", "Berg");
  const auto child = t.person("Ida", "Berg");
  // Read once the three persons exist, so the step counted below is set_parents alone, although it
  // makes both the couple and the child link.
  const auto before = t.undoable();
  const auto couple = id_of(
      t.run("main", "set_parents",
            fmt::format(R"({{"childId":{},"fatherId":{},"motherId":{}}})", child, father, mother)));
  // The answer is the id of the couple, and the link under it says birth for both parents though
  // the payload names no nature.
  EXPECT_EQ(t.count(fmt::format("SELECT count(*) FROM child_link WHERE relationship_id={} AND "
                                "father_nature='birth' AND mother_nature='birth'",
                                couple)),
            1);
  EXPECT_EQ(t.undoable(), before + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  // The two numbers are the counts expected after the undo and after the redo: no link, then one.
  t.undo_redo_round("SELECT count(*) FROM child_link", 0, 1);
}

TEST(DeleteRelationship, RefusedWhileAChildLinkRemainsPrivateOnesIncluded) {
  EditTree t;
  const auto a = t.person("Hans", "Berg");
  const auto b = t.person("Else", "Berg");
  const auto child = t.person("Ida", "Berg");
  const auto couple =
      id_of(t.run("main", "link_spouse",
                  fmt::format(R"({{"personId":{},"spouseId":{},"status":"married"}})", a, b)));
  ASSERT_TRUE(t.run("main", "add_child_to_relationship",
                    fmt::format(R"({{"relationshipId":{},"childId":{}}})", couple, child))
                  .ok);
  // Written straight to the table to mark the link private. If the delete counted only public
  // links, it would see none here and take the couple away with a link still attached.
  t.store([](kvr_store::Store& s) {
    ASSERT_TRUE(connection(s).execute("UPDATE child_link SET private=1"));
  });
  // Drops what the linking commands sent, so the 0 below speaks only of the refused delete.
  t.app.clear();
  const auto depth = t.undoable();
  const std::string arg = fmt::format(R"({{"id":{}}})", couple);
  EXPECT_EQ(
      t.run("main", "delete_relationship", arg),
      (Answer{false,
              "relationship has 1 child links; removing it detaches them — confirm in the UI"}));
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 0u);

  ASSERT_TRUE(t.run("main", "remove_child_link",
                    fmt::format(R"({{"childId":{},"relationshipId":{}}})", child, couple))
                  .ok);
  // The same payload now passes, because the last child link is gone.
  EXPECT_EQ(t.run("main", "delete_relationship", arg), (Answer{true, "null"}));
  EXPECT_EQ(t.count("SELECT count(*) FROM relationship"), 0);
  // One change for the removed link and one for the deleted couple; the refusal before them added
  // nothing.
  EXPECT_EQ(t.tree_changes(), 2u);
  // The undo takes back the delete alone, so the couple returns (1), and the redo removes it again
  // (0).
  t.undo_redo_round("SELECT count(*) FROM relationship", 1, 0);
}

TEST(SetSpouseOrder, AnUnchangedOrderSendsNothing) {
  EditTree t;
  const auto p = t.person("Hans", "Berg");
  const auto first = id_of(t.run(
      "main", "link_spouse",
      fmt::format(R"({{"personId":{},"spouseId":{},"status":""}})", p, t.person("Else", "Berg"))));
  // id_of serves only as a check that the link worked; the second id is not needed, since the
  // stored order is read back below.
  id_of(t.run(
      "main", "link_spouse",
      fmt::format(R"({{"personId":{},"spouseId":{},"status":""}})", p, t.person("Maja", "Berg"))));
  // The order is asked for rather than assumed from the order of linking, so the test knows for
  // certain which order counts as unchanged.
  std::vector<std::int64_t> stored;
  const auto rows = t.run("main", "spouse_order", fmt::format(R"({{"personId":{}}})", p));
  ASSERT_TRUE(rows.ok) << rows.text;
  const auto parsed = kvr_core::json::parse(rows.text);
  for (const auto& row : parsed->items()) {
    stored.push_back(static_cast<std::int64_t>(row.find("relationship_id")->unsigned_integer()));
  }
  // Must stop the test on failure, because both elements are indexed below.
  ASSERT_EQ(stored.size(), 2u);
  t.app.clear();
  const auto depth = t.undoable();
  auto order = [&](std::int64_t x, std::int64_t y) {
    return t.run("main", "set_spouse_order",
                 fmt::format(R"({{"personId":{},"relationshipIds":[{},{}]}})", p, x, y));
  };
  // Sending back the stored order answers 0, with no undo step and no tree change.
  EXPECT_EQ(order(stored[0], stored[1]), (Answer{true, "0"}));
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 0u);
  const auto swapped = order(stored[1], stored[0]);
  ASSERT_TRUE(swapped.ok) << swapped.text;
  // Only a nonzero answer is required; the exact number for a swap is left open.
  EXPECT_NE(swapped.text, "0");
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  // Two ids, just as many as there are couples, but one couple is named twice and the other is
  // missing, so a check of the length alone would let it through.
  EXPECT_EQ(order(first, first).ok, false);  // not a reordering of the couples
}

// Links two persons and gives the couple's id. The status goes into the JSON unescaped, so pass
// plain words; an empty one is sent as an empty string, not left out.
std::int64_t couple_of(EditTree& t, std::int64_t a, std::int64_t b, std::string_view status) {
  return id_of(
      t.run("main", "link_spouse",
            fmt::format(R"({{"personId":{},"spouseId":{},"status":"{}"}})", a, b, status)));
}

TEST(GetRelationship, TheCoupleWithItsFactsNotesAndCodes) {
  EditTree t;
  // C++ leaves open which of the two persons is created first, so nothing below may depend on
  // which has the lower id.
  const auto couple = couple_of(t, t.person("Hans", "Berg"), t.person("Else", "Berg"), "");
  ASSERT_TRUE(t.run("main", "add_fact",
                    fmt::format(R"({{"input":{{"owner":{{"kind":"relationship","id":{}}},)"
                                R"("tag":"MARR","date_text":"1890"}}}})",
                                couple))
                  .ok);
  ASSERT_TRUE(
      t.run("main", "add_note",
            fmt::format(R"({{"target":{{"kind":"relationship","id":{}}},"text":"Banns"}})", couple))
          .ok);
  const auto answer = t.run("main", "get_relationship", fmt::format(R"({{"id":{}}})", couple));
  ASSERT_TRUE(answer.ok) << answer.text;
  const auto detail = kvr_core::json::parse(answer.text);
  ASSERT_TRUE(detail);
  // Keys are gathered in the order they were sent, so the comparison fixes their order as well as
  // their names.
  std::vector<std::string> keys;
  for (const auto& m : detail->members()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"relationship", "facts", "auto_reference", "notes",
                                            "couple_type", "couple_status"}));
  EXPECT_NE(answer.text.find(R"("tag":"MARR")"), std::string::npos);
  EXPECT_NE(answer.text.find(R"("text":"Banns")"), std::string::npos);
  // The couple was linked with an empty status and reads back as ongoing. The search text spans
  // two members, so it also needs them side by side and without spaces.
  EXPECT_NE(answer.text.find(R"("couple_type":"spouse","couple_status":"ongoing")"),
            std::string::npos)
      << answer.text;
  EXPECT_FALSE(t.run("main", "get_relationship", R"({"id":999})").ok);
}

TEST(ManageRelationships, ABulkChangeOfNothingSendsNothing) {
  EditTree t;
  const auto couple = couple_of(t, t.person("Hans", "Berg"), t.person("Else", "Berg"), "ongoing");
  const auto listed =
      t.run("main", "manage_relationships_list", R"({"group":"couple","relType":"spouse"})");
  ASSERT_TRUE(listed.ok) << listed.text;
  // A plain text search would also find id 1 inside id 12; with a single couple in the tree that
  // cannot mislead.
  EXPECT_NE(listed.text.find(fmt::format(R"("relationship_id":{})", couple)), std::string::npos)
      << listed.text;
  t.app.clear();
  const auto depth = t.undoable();
  // Sends one couple and a new status. The answer is the number of couples changed, not the number
  // of keys sent.
  const auto apply = [&](std::string_view status) {
    return t.run("main", "manage_relationships_apply",
                 fmt::format(R"({{"keys":[{{"kind":"couple","relationship_id":{}}}],)"
                             R"("status":"{}"}})",
                             couple, status));
  };
  // The couple is already ongoing, so the one key sent counts as 0 changes and leaves no step to
  // undo.
  EXPECT_EQ(apply("ongoing"), (Answer{true, "0"}));
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 0u);
  EXPECT_EQ(apply("divorced"), (Answer{true, "1"}));
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  t.undo_redo_round("SELECT count(*) FROM relationship WHERE status='divorced'", 0, 1);
  // A status outside the known ones is refused, not stored as it stands.
  EXPECT_FALSE(apply("feuding").ok);
}

TEST(ParentNatureAmbiguities, EveryChildOrOneAndGoneOnceReviewed) {
  EditTree t;
  const auto father = t.person("Hans", "Berg");
  const auto mother = t.person("Else", "Berg");
  // A braced list is evaluated from left to right, so Ida is created before Ole.
  std::vector<std::int64_t> children{t.person("Ida", "Berg"), t.person("Ole", "Berg")};
  std::int64_t couple = 0;
  // After the loop, couple holds the id answered for the last child. The review below names
  // children[1], that same child, so the pair fits whether or not both children share one couple.
  for (const auto child : children) {
    couple = id_of(t.run(
        "main", "set_parents",
        fmt::format(R"({{"childId":{},"fatherId":{},"motherId":{}}})", child, father, mother)));
  }
  t.links_to_review();
  // Gives the number of rows for a payload: an empty object asks about the whole tree, a childId
  // about one child.
  auto listed = [&](std::string_view payload) {
    const auto answer = t.run("main", "parent_nature_ambiguities", payload);
    EXPECT_TRUE(answer.ok) << answer.text;
    return kvr_core::json::parse(answer.text)->items().size();
  };
  EXPECT_EQ(listed("{}"), 2u);
  EXPECT_EQ(listed(fmt::format(R"({{"childId":{}}})", children[1])), 1u);
  ASSERT_TRUE(t.run("main", "mark_parent_nature_reviewed",
                    fmt::format(R"({{"childId":{},"relationshipId":{}}})", children[1], couple))
                  .ok);
  // Only the reviewed link leaves the list, so the other child's link is still there: 2 - 1 = 1.
  EXPECT_EQ(listed("{}"), 1u);
}

}  // namespace
