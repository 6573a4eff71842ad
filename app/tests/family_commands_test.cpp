#include "kivora_app/family_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/relationships.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;

std::int64_t id_of(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.text;
  return answer.ok ? std::stoll(answer.text) : 0;
}

TEST(SetParents, LinksTheChildByBirthAsOneEdit) {
  EditTree t;
  const auto father = t.person("Hans", "Berg");
  const auto mother = t.person("Else", "Berg");
  const auto child = t.person("Ida", "Berg");
  const auto before = t.undoable();
  const auto couple = id_of(
      t.run("main", "set_parents",
            fmt::format(R"({{"childId":{},"fatherId":{},"motherId":{}}})", child, father, mother)));
  EXPECT_EQ(t.count(fmt::format("SELECT count(*) FROM child_link WHERE relationship_id={} AND "
                                "father_nature='birth' AND mother_nature='birth'",
                                couple)),
            1);
  EXPECT_EQ(t.undoable(), before + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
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
  t.store(
      [](kvr_store::Store& s) { ASSERT_TRUE(s.db().execute("UPDATE child_link SET private=1")); });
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
  EXPECT_EQ(t.run("main", "delete_relationship", arg), (Answer{true, "null"}));
  EXPECT_EQ(t.count("SELECT count(*) FROM relationship"), 0);
  EXPECT_EQ(t.tree_changes(), 2u);
  t.undo_redo_round("SELECT count(*) FROM relationship", 1, 0);
}

TEST(SetSpouseOrder, AnUnchangedOrderSendsNothing) {
  EditTree t;
  const auto p = t.person("Hans", "Berg");
  const auto first = id_of(t.run(
      "main", "link_spouse",
      fmt::format(R"({{"personId":{},"spouseId":{},"status":""}})", p, t.person("Else", "Berg"))));
  id_of(t.run(
      "main", "link_spouse",
      fmt::format(R"({{"personId":{},"spouseId":{},"status":""}})", p, t.person("Maja", "Berg"))));
  std::vector<std::int64_t> stored;
  t.store([&](kvr_store::Store& s) {
    const auto rows = kvr_store::relationships::spouse_order(s, p);
    ASSERT_TRUE(rows);
    for (const auto& row : *rows) {
      stored.push_back(row.relationship_id);
    }
  });
  ASSERT_EQ(stored.size(), 2u);
  t.app.clear();
  const auto depth = t.undoable();
  auto order = [&](std::int64_t x, std::int64_t y) {
    return t.run("main", "set_spouse_order",
                 fmt::format(R"({{"personId":{},"relationshipIds":[{},{}]}})", p, x, y));
  };
  EXPECT_EQ(order(stored[0], stored[1]), (Answer{true, "0"}));
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 0u);
  const auto swapped = order(stored[1], stored[0]);
  ASSERT_TRUE(swapped.ok) << swapped.text;
  EXPECT_NE(swapped.text, "0");
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  EXPECT_EQ(order(first, first).ok, false);  // not a reordering of the couples
}

}  // namespace
