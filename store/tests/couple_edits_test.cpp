/*
 * Exercises the couple and parent-link edits of the editing namespace against a test store.
 * Successful edits mostly run inside undoable, after which last_label or last_entry shows what the
 * journal recorded and SQL reads show what the tables hold. Refusals are matched by their error
 * text, and two tests compare records_and_journal before and after to prove that a refused edit
 * wrote nothing. Some starting states, such as a couple with one empty place, are written straight
 * into the tables so that the edit meets them exactly as given.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using test::error_text;
using test::ok;

// Ann and Bo are added by member initialisers, which run after the EditTest base is constructed
// and before the test body, so a test can use both ids at once.
class CoupleEdits : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t bo = add_person("Bo", "Lee");

  // The column name is spliced into the SQL, so it must be a real child_link column. The result
  // lists the couple's links in id order as child:value, for example "5:adopted".
  std::string column_of_links(const std::string& column, std::int64_t couple_id) {
    return text_of("SELECT group_concat(child_id || ':' || " + column +
                   ") FROM (SELECT * FROM child_link WHERE relationship_id=" +
                   std::to_string(couple_id) + " ORDER BY id)");
  }
  // Gives one digit for each link of the child, in link id order: "010" means three links with the
  // second one preferred.
  std::string preferred_of(std::int64_t child_id) {
    return text_of(
        "SELECT group_concat(preferred, '') FROM (SELECT * FROM child_link WHERE "
        "child_id=" +
        std::to_string(child_id) + " ORDER BY id)");
  }
};

TEST_F(CoupleEdits, LinkingASpouseIsRefusedWhenTheCoupleExists) {
  std::int64_t id = 0;
  undoable([&] { id = ok(editing::link_spouse(store, ann, bo, "married")); });
  EXPECT_EQ(last_label(),
            "link_spouse|Link spouse|[" + std::to_string(ann) + "," + std::to_string(bo) + "]");
  const std::string before = records_and_journal();
  // The couple was made as (ann, bo) and is asked for as (bo, ann): the match ignores the order,
  // while the message names the partners in the order of the call.
  EXPECT_EQ(error_text(editing::link_spouse(store, bo, ann, "")),
            "Bo Lee and Ann Lee already have couple #" + std::to_string(id) +
                ". Edit that relationship instead of attaching it again.");
  EXPECT_EQ(records_and_journal(), before);
  // An empty second place is a couple of its own, so Ann alone is accepted beside Ann and Bo. Only
  // the second request for it is refused.
  const std::int64_t alone = ok(editing::link_spouse(store, ann, std::nullopt, ""));
  EXPECT_EQ(error_text(editing::link_spouse(store, ann, std::nullopt, "")),
            "Ann Lee and [No Spouse Entered] already have couple #" + std::to_string(alone) +
                ". Edit that relationship instead of attaching it again.");
}

TEST_F(CoupleEdits, SettingParentsAndAddingChildren) {
  const std::int64_t kid = add_person("Cy", "Lee");
  const std::int64_t other = add_person("Di", "Lee");
  // The couple is made as (bo, ann) while set_parents below receives (ann, bo), so finding it must
  // not depend on the order.
  const std::int64_t parents = couple(bo, ann);
  child(other, parents);
  child(kid, parents);
  EXPECT_NE(error_text(editing::set_parents(store, kid, ann, bo, "birth"))
                .find("already attached to the parent set"),
            std::string::npos);

  const std::int64_t third = add_person("Ed", "Ray");
  std::int64_t used = 0;
  // A new child with the same parents joins the existing couple instead of creating another, hence
  // used equals parents.
  undoable([&] { used = ok(editing::set_parents(store, third, ann, bo, "birth")); });
  EXPECT_EQ(used, parents);
  EXPECT_EQ(last_label(), "set_parents|Set parents|[" + std::to_string(third) + "]");
  // The journal's after state holds the couple once and three links, those of Di, Cy and Ed, not
  // just the link that was added.
  const auto after = last_entry("after_json");
  EXPECT_EQ(after["relationship"].size(), 1u);
  EXPECT_EQ(after["child_link"].size(), 3u);

  EXPECT_EQ(error_text(editing::add_child(store, 999, third, "birth")), "relationship not found");
  // Inserted by SQL with no person2, to show that a child can be added to a couple that has only
  // one partner.
  const std::int64_t lone =
      exec_id("INSERT INTO relationship(person1_id) VALUES(" + std::to_string(ann) + ")");
  const std::int64_t fourth = add_person("Flo", "Lee");
  undoable([&] { ok(editing::add_child(store, lone, fourth, "adopted")); });
  EXPECT_EQ(column_of_links("father_nature", lone), std::to_string(fourth) + ":adopted");
}

TEST_F(CoupleEdits, RemovingThePreferredLinkPassesTheFlagOn) {
  const std::int64_t kid = add_person("Cy", "Lee");
  const std::int64_t first = couple(ann, bo);
  const std::int64_t second = couple(ann, add_person("Di", "Ray"));
  const std::int64_t third = couple(bo, add_person("Ed", "Ray"));
  for (std::int64_t c : {first, second, third})
    ok(store.add_child_to_relationship(c, kid, "birth"));
  // Three links exist, so passing true for the second one must leave exactly that one flagged.
  ok(store.update_child_link_row(kid, second, std::nullopt, std::nullopt, std::nullopt, true));
  EXPECT_EQ(preferred_of(kid), "010");

  undoable([&] { ok(editing::remove_child_link(store, kid, second)); });
  // The links left are first and third; the flag goes to the lower id, giving "10".
  EXPECT_EQ(preferred_of(kid), "10");
  EXPECT_EQ(last_label(), "remove_child|Remove child link|[" + std::to_string(kid) + "]");
  // The third link is not the preferred one, so its removal leaves the flag where it is.
  ok(editing::remove_child_link(store, kid, third));
  EXPECT_EQ(preferred_of(kid), "1");
  ok(editing::remove_child_link(store, kid, first));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM child_link"), 0);
  EXPECT_FALSE(editing::remove_child_link(store, kid, first));
}

TEST_F(CoupleEdits, ChildOrderEditsRenumberTheCouplesChildren) {
  const std::int64_t parents = couple(ann, bo);
  const std::int64_t a = add_person("A", "Lee");
  const std::int64_t b = add_person("B", "Lee");
  const std::int64_t c = add_person("C", "Lee");
  // Writes the places directly, bypassing the renumbering under test, so that a case can start
  // from gaps such as 1, 4, 7.
  const auto numbered = [&](int oa, int ob, int oc) {
    for (auto [kid, order] : {std::pair{a, oa}, {b, ob}, {c, oc}})
      ok(connection(store).execute(
          "UPDATE child_link SET child_order=?3 WHERE child_id=?1 AND relationship_id=?2",
          {kid, parents, order}));
  };
  // The links must exist before numbered runs, because its UPDATE only changes rows that are
  // already there.
  for (std::int64_t kid : {a, b, c}) ok(store.add_child_to_relationship(parents, kid, "birth"));
  struct Case {
    std::int64_t moved;
    std::int64_t order;
    int start[3];
    std::string expected;  // orders of A, B, C
  };
  // Moving C to 1 gives the sequence C, A, B, so A, B, C hold 2, 3, 1. Moving A to 9 is cut back
  // to the last place: B, C, A, so 3, 1, 2. Putting B at 2 in 1, 4, 7 changes no sequence but
  // closes the gaps to 1, 2, 3.
  const Case cases[] = {
      {c, 1, {1, 2, 3}, "2,3,1"},
      {a, 9, {1, 2, 3}, "3,1,2"},
      {b, 2, {1, 4, 7}, "1,2,3"},
  };
  for (const Case& k : cases) {
    numbered(k.start[0], k.start[1], k.start[2]);
    undoable([&] {
      ok(editing::update_child_link(store, k.moved, parents, std::nullopt, std::nullopt, k.order,
                                    std::nullopt));
    });
    // No filter on the couple is needed, since this is the only one with children here.
    EXPECT_EQ(text_of("SELECT group_concat(child_order) FROM (SELECT * FROM child_link ORDER BY "
                      "child_id)"),
              k.expected);
  }
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(editing::update_child_link(store, b, parents, std::nullopt, std::nullopt, 0,
                                                  std::nullopt)),
            "Child order must be a whole number of 1 or greater.");
  // Relationship types are matched with case: "birth" is accepted elsewhere, "Birth" is not.
  EXPECT_NE(error_text(editing::update_child_link(store, b, parents, "Birth", std::nullopt,
                                                  std::nullopt, std::nullopt))
                .find("Unknown parent relationship type"),
            std::string::npos);
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(CoupleEdits, PreferringALinkClearsTheOthersAndClearingLeavesNone) {
  const std::int64_t kid = add_person("Cy", "Lee");
  const std::int64_t first = couple(ann, bo);
  const std::int64_t second = couple(ann, add_person("Di", "Ray"));
  ok(store.add_child_to_relationship(first, kid, "birth"));
  ok(store.add_child_to_relationship(second, kid, "step"));
  undoable([&] {
    // Setting the flag on the second link takes it from the first, and the mother's nature changes
    // to "foster" in the same call.
    ok(editing::update_child_link(store, kid, second, std::nullopt, "foster", std::nullopt, true));
  });
  EXPECT_EQ(preferred_of(kid), "01");
  EXPECT_EQ(column_of_links("mother_nature", second), std::to_string(kid) + ":foster");
  // Passing false clears the flag without handing it to another link, unlike the removal of a
  // preferred link.
  ok(editing::update_child_link(store, kid, second, std::nullopt, std::nullopt, std::nullopt,
                                false));
  EXPECT_EQ(preferred_of(kid), "00");
}

TEST_F(CoupleEdits, DeletingACoupleIsUndoneWithEverythingItHeld) {
  const std::int64_t parents = couple(ann, bo);
  child(add_person("Cy", "Lee"), parents);
  const LinkTarget target{LinkTargetKind::Relationship, parents};
  // The citation and one of the extra settings hang on this fact rather than on the couple, so the
  // deletion has to reach two levels down.
  const std::int64_t marriage = add_fact(target, "MARR", "1920");
  add_fact(target, "DIV", "1930");
  attach("note", "relationship", parents, ", text", ",'wed in June'");
  const std::int64_t source = ok(store.create_master_source(test::titled("Register")));
  ok(store.create_citation(
      {source, "p. 2", std::nullopt, std::nullopt, LinkTarget{LinkTargetKind::Fact, marriage}, 1}));
  set_extra("relationship", parents, "1 _X couple");
  set_extra("fact", marriage, "1 _X fact");

  undoable([&] { ok(editing::delete_relationship(store, parents)); });
  EXPECT_EQ(last_label(), "delete_relationship|Remove spouse link|[]");
  // Each table held at least one row before the deletion; the table name is streamed so that a
  // failure tells which one kept rows.
  for (const char* table : {"relationship", "child_link", "fact", "note", "citation_link"})
    EXPECT_EQ(count_of(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM setting WHERE name LIKE 'gedcom-extra:%'"), 0);
  EXPECT_EQ(error_text(editing::delete_relationship(store, parents)), "relationship not found");
}

TEST_F(CoupleEdits, EditingACoupleNamesBothPlaces) {
  // With person1 empty, the journal label below has to show 0 in that place to keep both
  // positions.
  const std::int64_t lone =
      exec_id("INSERT INTO relationship(person2_id) VALUES(" + std::to_string(bo) + ")");
  undoable([&] {
    ok(editing::update_relationship(store, lone, "divorced", std::nullopt, std::nullopt, 3));
  });
  EXPECT_EQ(last_label(), "update_relationship|Edit relationship|[0," + std::to_string(bo) + "]");
  EXPECT_EQ(error_text(editing::update_relationship(store, 999, "divorced", std::nullopt,
                                                    std::nullopt, std::nullopt)),
            "relationship not found");
}

}  // namespace
}  // namespace kvr_store
