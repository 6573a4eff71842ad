/*
 * Tests attaching a spouse, child or parents to a person, by new name or existing id. Requests
 * start from Ann, and the results are read back with SQL as short strings. Successful attachments
 * are checked for the couple and child link they leave, some of them inside undoable; refused ones
 * are checked for their message and, in most cases, for unchanged records and journal.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using relationships::AttachRelative;
using relationships::RelativePerson;
using test::error_text;
using test::ok;

class AttachRelativeTest : public test::EditTest {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own Ann.
  std::int64_t ann = add_person("Ann", "Lee");

  // The couple comes third in the braces but fourth in the parameters, because the braces follow
  // the members of AttachRelative.
  AttachRelative request(const std::string& role, std::optional<RelativePerson> first,
                         std::optional<RelativePerson> second = std::nullopt,
                         std::optional<std::int64_t> couple = std::nullopt,
                         const std::string& nature = "birth") {
    return {ann, role, couple, std::move(first), std::move(second), nature, ""};
  }
  static RelativePerson existing(std::int64_t id) { return {id, "", ""}; }
  // The sex is "M" for any new person, also for one used as the second parent.
  static RelativePerson named(const std::string& name) { return {std::nullopt, name, "M"}; }
  // COALESCE is needed because one NULL would make the whole joined text NULL. A set with only
  // person 5 in the second place reads "-,5,0,1".
  std::string couple_row(std::int64_t id) {
    return text_of(
        "SELECT COALESCE(person1_id,'-') || ',' || COALESCE(person2_id,'-') || ',' || "
        "order1 || ',' || order2 FROM relationship WHERE id=" +
        std::to_string(id));
  }
  std::string link_of(std::int64_t child_id, std::int64_t couple_id) {
    return text_of(
        "SELECT father_nature || ',' || mother_nature || ',' || preferred FROM "
        "child_link WHERE child_id=" +
        std::to_string(child_id) + " AND relationship_id=" + std::to_string(couple_id));
  }
};

// The last word becomes the surname and runs of blanks shrink to one space, while a single word is
// a given name only. The label holds Ann's id and the returned one, which is the first relative's.
TEST_F(AttachRelativeTest, NewRelativesAreNamedFromTheirWordsAndUndoneWithTheLinks) {
  std::int64_t father = 0;
  undoable([&] {
    father = ok(relationships::attach_relative(
        store, request("parents", named("  Jon \t Paul   Lee "), named("Cher"))));
  });
  EXPECT_EQ(last_label(), "attach_relative|Add or attach relative|[" + std::to_string(ann) + "," +
                              std::to_string(father) + "]");
  EXPECT_EQ(
      text_of("SELECT group_concat(given || '/' || COALESCE(surname, ''), ';') FROM (SELECT * FROM "
              "person_name ORDER BY id)"),
      "Ann/Lee;Jon Paul/Lee;Cher/");
  EXPECT_EQ(text_of("SELECT sex FROM person WHERE id=" + std::to_string(father)), "M");
  // One link covers both parents, since it points to their couple and not to each of them.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM child_link WHERE preferred=1"), 1);
}

TEST_F(AttachRelativeTest, RefusalsCreateNothing) {
  const std::int64_t bo = add_person("Bo", "Ray");
  const std::int64_t shared = couple(ann, bo);
  // This couple holds Bo but not Ann, for the case of a child added to a couple that lacks the
  // selected parent.
  const std::int64_t other = couple(bo, add_person("Cy", "Ray"));
  struct Case {
    AttachRelative request;
    std::string message;
  };
  // Each case has one fault. "Birth" is refused for its capital letter, and for a spouse too,
  // although the nature concerns children.
  const Case cases[] = {
      {request("spouse", named("Di Ray"), std::nullopt, std::nullopt, "Birth"),
       "Choose a parent relationship type from the list."},
      {request("spouse", named("  ")), "Enter a spouse name or choose an existing person."},
      {request("child", std::nullopt), "Enter a child name or choose an existing person."},
      {request("cousin", named("Di Ray")), "Choose spouse, child or parents."},
      {request("spouse", existing(bo)), "Ann Lee and Bo Ray already have couple #" +
                                            std::to_string(shared) +
                                            ". Edit that relationship instead."},
      {request("child", named("Di Ray"), std::nullopt, other),
       "Choose a couple containing the selected parent."},
      {request("spouse", existing(999)), "Person #999 no longer exists. Choose another person."},
      {request("parents", std::nullopt), "Choose at least one parent or partner."},
  };
  const std::string before = records_and_journal();
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(relationships::attach_relative(store, c.request)), c.message);
    // Comparing after each case, not once at the end, ties a stray write to the request that made
    // it.
    EXPECT_EQ(records_and_journal(), before) << c.message;
  }
  // This one stands apart because request() fills in Ann, and here the selected person has to be
  // missing.
  auto gone = request("spouse", named("Di Ray"));
  gone.person_id = 999;
  EXPECT_EQ(error_text(relationships::attach_relative(store, gone)),
            "The selected person no longer exists. Reopen People.");
}

TEST_F(AttachRelativeTest, ChildrenWithoutACoupleShareThePersonsOneParentCouple) {
  // Ann's couple with Bo is there to show that a child without a named couple does not join it.
  couple(ann, add_person("Bo", "Ray"));
  const std::int64_t first =
      ok(relationships::attach_relative(store, request("child", named("Cy"))));
  const std::int64_t second =
      ok(relationships::attach_relative(store, request("child", named("Di"))));
  // Had the second child got a set of its own, the left side would be two ids with a comma and
  // would not match.
  EXPECT_EQ(text_of("SELECT group_concat(DISTINCT relationship_id) FROM child_link WHERE child_id "
                    "IN (" +
                    std::to_string(first) + "," + std::to_string(second) + ")"),
            text_of("SELECT CAST(id AS TEXT) FROM relationship WHERE person2_id IS NULL"));
}

TEST_F(AttachRelativeTest, ParentsCompleteAOneParentSet) {
  const std::int64_t mother = add_person("Meg", "Lee");
  // Builds the starting point anew for each case: Ann as birth child of a set holding only Meg, in
  // the first or second place. People are kept, so the father made in the first case serves the
  // later ones. Child links are deleted before the relationships they refer to.
  const auto one_parent = [&](bool mother_first) {
    ok(connection(store).execute("DELETE FROM child_link"));
    ok(connection(store).execute("DELETE FROM relationship"));
    const std::int64_t id = exec_id(
        std::string("INSERT INTO relationship(person1_id, person2_id, order1, order2) VALUES(") +
        (mother_first ? std::to_string(mother) + ",NULL,1,0)"
                      : "NULL," + std::to_string(mother) + ",0,1)"));
    ok(store.add_child_to_relationship(id, ann, "birth"));
    return id;
  };

  // The new father fills the empty place; its spouse order number stays 0.
  std::int64_t set = one_parent(false);
  std::int64_t father = 0;
  // No couple is named here, so the attachment has to find Meg's set by itself.
  undoable([&] {
    father = ok(relationships::attach_relative(
        store, request("parents", named("Jon Lee"), existing(mother), std::nullopt, "birth")));
  });
  EXPECT_EQ(couple_row(set), std::to_string(father) + "," + std::to_string(mother) + ",0,1");
  EXPECT_EQ(link_of(ann, set), "birth,birth,1");

  // With the mother in the first place, the father takes the second and its nature side.
  set = one_parent(true);
  undoable([&] {
    ok(relationships::attach_relative(
        store, request("parents", existing(father), existing(mother), set, "adopted")));
  });
  EXPECT_EQ(couple_row(set), std::to_string(mother) + "," + std::to_string(father) + ",1,0");
  // The first nature belongs to Meg's place and stays "birth"; only the place that was filled
  // takes "adopted".
  EXPECT_EQ(link_of(ann, set), "birth,adopted,1");

  // Another nature than the child's toward the parent makes a new set instead.
  set = one_parent(false);
  // Unlike the adopted case, no couple is named, so "step" is compared with Ann's birth link to
  // Meg and the set is not used.
  ok(relationships::attach_relative(
      store, request("parents", existing(father), existing(mother), std::nullopt, "step")));
  EXPECT_EQ(couple_row(set), "-," + std::to_string(mother) + ",0,1");
  // Ann keeps the link to the old set and gains one to the new.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM child_link WHERE child_id=" + std::to_string(ann)), 2);

  // Parents who already have a couple of their own are not joined a second time.
  set = one_parent(false);
  couple(father, mother);
  // Taken after the set and the second couple are made, so that only the refused request is
  // measured.
  const std::string before = records_and_journal();
  EXPECT_EQ(error_text(relationships::attach_relative(
                store, request("parents", existing(father), existing(mother)))),
            "These parents already have another couple. Review the existing parent sets before "
            "completing this one.");
  EXPECT_EQ(records_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
