/*
 * Checks how color codes set on people become the color marks painted over a family tree. The
 * fixture builds one small tree, its helpers store codes through set_color_code, and each reading
 * computes the marks afresh from the store, so a test can change codes, people or settings between
 * two readings. The expected strings pin the color, the wording and the person count of each
 * reason. The last tests call the steps beneath directly: filling the mark map, walking the family
 * graph and merging lists of ids.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_store/tools/color_coding.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"
#include "tools/color_steps.hpp"

namespace kvr_store {
namespace {

using color_coding::ColorReason;
using color_coding::PersonMarks;
using color_coding::Scheme;
using test::ok;

// A family over four generations with one pedigree collapse: the paternal great-grandfather is
// also the father of the maternal grandmother.
class ColorMarks : public test::TreeTest {
 protected:
  // Members are initialized in the order written here, after the base fixture, and painted() is
  // compared with lists in this same order, so moving one of these lines can break the
  // expectations.
  std::int64_t child = add_person("Cy", "Lee");
  std::int64_t father = add_person("Dan", "Lee", test::Sex::Male);
  std::int64_t mother = add_person("Eve", "Ash", test::Sex::Female);
  std::int64_t father_father = add_person("Fred", "Lee", test::Sex::Male);
  std::int64_t father_mother = add_person("Gail", "Day", test::Sex::Female);
  std::int64_t mother_father = add_person("Hal", "Ash", test::Sex::Male);
  std::int64_t mother_mother = add_person("Ida", "Lee", test::Sex::Female);
  std::int64_t patriarch = add_person("Jon", "Lee", test::Sex::Male);

  void SetUp() override {
    parents(child, father, mother);
    parents(father, father_father, father_mother);
    parents(mother, mother_father, mother_mother);
    // The patriarch is the recorded father of both father_father and mother_mother, so the child
    // reaches him by two routes but has only seven distinct ancestors.
    parents(father_father, patriarch, std::nullopt);
    parents(mother_mother, patriarch, std::nullopt);
  }

  // An unknown parent is passed as nullopt. The child link hangs on a couple, not on a person, so
  // a couple is needed even when only one parent is known.
  void parents(std::int64_t of, std::optional<std::int64_t> first,
               std::optional<std::int64_t> second) {
    const auto couple = ok(store.find_or_create_relationship(first, second));
    ok(store.add_child_to_relationship(couple, of, "birth"));
  }
  void code(std::int64_t person, Scheme scheme, std::vector<std::string> colors,
            bool include = false) {
    ok(color_coding::set_color_code(store, person, scheme, colors, include));
  }
  std::vector<PersonMarks> marks() { return ok(color_coding::color_marks(store)); }
  // "color:before name after/persons[own]" of each reason of one person, mark by mark.
  std::vector<std::string> reasons_of(std::int64_t person) {
    std::vector<std::string> lines;
    // A person without an entry yields an empty list, which is how a test asserts that someone is
    // unpainted.
    for (const auto& entry : marks()) {
      if (entry.id != person) continue;
      for (const auto& mark : entry.marks) {
        for (const auto& reason : mark.reasons) {
          lines.push_back(mark.color + ":" + reason.before + reason.name + reason.after + "/" +
                          std::to_string(reason.persons) + (reason.own ? " own" : ""));
        }
      }
    }
    return lines;
  }
  // Keeps the order in which color_marks returns its entries, so a comparison checks order as well
  // as membership.
  std::vector<std::int64_t> painted() {
    std::vector<std::int64_t> ids;
    for (const auto& entry : marks()) ids.push_back(entry.id);
    return ids;
  }
};

TEST_F(ColorMarks, NoCodesGiveNoMarks) { EXPECT_TRUE(marks().empty()); }

TEST_F(ColorMarks, FourLinesShareAColourAcrossAPedigreeCollapse) {
  // The colors go to the paternal father's, paternal mother's, maternal father's and maternal
  // mother's line, in that order. Red is given twice, so the patriarch, who is in the first and
  // last lines, collects both reasons under one color.
  code(child, Scheme::FourColor, {"red", "blue", "green", "red"});
  // Without descendants the coded person gets one reason, in the first color. It counts distinct
  // people: the lines have 3 + 1 + 2 + 2 = 8 places, but the patriarch fills two of them, which
  // leaves 7.
  EXPECT_EQ(
      reasons_of(child),
      (std::vector<std::string>{"red:Cy Lee (All ancestors of this person - 4 colors)/7 own"}));
  EXPECT_EQ(reasons_of(father),
            (std::vector<std::string>{"red:Paternal father's line of Cy Lee/3"}));
  EXPECT_EQ(reasons_of(father_mother),
            (std::vector<std::string>{"blue:Paternal mother's line of Cy Lee/1"}));
  // The mother opens this line herself, so with mother_father it counts 2.
  EXPECT_EQ(reasons_of(mother_father),
            (std::vector<std::string>{"green:Maternal father's line of Cy Lee/2"}));
  EXPECT_EQ(reasons_of(patriarch),
            (std::vector<std::string>{"red:Paternal father's line of Cy Lee/3",
                                      "red:Maternal mother's line of Cy Lee/2"}));
  EXPECT_EQ(painted(),
            (std::vector<std::int64_t>{child, father, mother, father_father, father_mother,
                                       mother_father, mother_mother, patriarch}));
}

TEST_F(ColorMarks, FourLinesWithDescendantsGiveThePersonEachLine) {
  // The last argument adds the descendants of each line's members. Red starts with father,
  // father_father and patriarch and gains mother_mother, mother and child, which makes 6; blue is
  // father_mother, father and child, 3. The child now belongs to every line and so gets four own
  // reasons instead of one.
  code(child, Scheme::FourColor, {"red", "blue", "green", "pink"}, true);
  EXPECT_EQ(reasons_of(child), (std::vector<std::string>{
                                   "red:Cy Lee (Paternal father's line of this person)/6 own",
                                   "blue:Cy Lee (Paternal mother's line of this person)/3 own",
                                   "green:Cy Lee (Maternal father's line of this person)/3 own",
                                   "pink:Cy Lee (Maternal mother's line of this person)/6 own"}));
}

TEST_F(ColorMarks, AnUnknownMotherLeavesTheMaternalLinesEmpty) {
  const auto half = add_person("Kit", "Lee");
  parents(half, father, std::nullopt);
  code(half, Scheme::FourColor, {"red", "blue", "green", "pink"});
  // The half-sibling was added last and comes last, although the code is set on that person.
  // Nobody stands in the green and pink lines, so the count below is 4, all on the father's side.
  EXPECT_EQ(painted(),
            (std::vector<std::int64_t>{father, father_father, father_mother, patriarch, half}));
  EXPECT_EQ(
      reasons_of(half),
      (std::vector<std::string>{"red:Kit Lee (All ancestors of this person - 4 colors)/4 own"}));
}

TEST_F(ColorMarks, AFirstPartnerRecordedFemaleIsTheMother) {
  const auto kid = add_person("Lou", "Ash");
  const auto woman = add_person("Nan", "Ash", test::Sex::Female);
  const auto man = add_person("Oz", "Ash", test::Sex::Male);
  // The woman takes the first place of the couple, yet the recorded sex decides who counts as
  // father, so the man gets red.
  parents(kid, woman, man);
  code(kid, Scheme::FourColor, {"red", "blue", "green", "pink"});
  EXPECT_EQ(reasons_of(man), (std::vector<std::string>{"red:Paternal father's line of Lou Ash/1"}));
  // A mother opens the maternal father's line, hence green and not pink.
  EXPECT_EQ(reasons_of(woman),
            (std::vector<std::string>{"green:Maternal father's line of Lou Ash/1"}));
}

TEST_F(ColorMarks, SchemesAndTheirReasons) {
  // Codes of different schemes on one person stand side by side: the later calls leave the earlier
  // ones in force, and the reasons come out in the order of the calls.
  code(mother, Scheme::Person, {"red", "blue"});
  code(mother, Scheme::Ancestors, {"green"});
  code(mother, Scheme::Descendants, {"green"});
  // Outside the Person scheme the coded person is not counted here: the 3 ancestors are
  // mother_father, mother_mother and patriarch, and the 1 descendant is the child.
  EXPECT_EQ(reasons_of(mother),
            (std::vector<std::string>{
                "red:Individual color for Eve Ash/1 own", "blue:Individual color for Eve Ash/1 own",
                "green:Eve Ash (All ancestors of this person - 1 color)/3 own",
                "green:Eve Ash (All descendants of this person - 1 color)/1 own"}));
  EXPECT_EQ(reasons_of(patriarch), (std::vector<std::string>{"green:Ancestors of Eve Ash/3"}));
  EXPECT_EQ(reasons_of(child), (std::vector<std::string>{"green:Descendants of Eve Ash/1"}));
}

TEST_F(ColorMarks, AncestorsWithDescendantsGiveTheOwnReasonOnce) {
  // Ida's only ancestor is the patriarch and she is his descendant, so the walk comes back to her.
  // She must still get only her own reason, not also the one given to the others. The 6 people
  // include her.
  code(mother_mother, Scheme::Ancestors, {"pink"}, true);
  // The patriarch's descendants: both grandparents' lines, the father, the mother and the child.
  EXPECT_EQ(
      reasons_of(mother_mother),
      (std::vector<std::string>{
          "pink:Ida Lee (All ancestors of this person and their descendants - 1 color)/6 own"}));
  EXPECT_EQ(reasons_of(child),
            (std::vector<std::string>{"pink:Ancestors of Ida Lee and their descendants/6"}));
  // She is a partner of someone in the patriarch's line but does not descend from him.
  EXPECT_TRUE(reasons_of(father_mother).empty());
}

TEST_F(ColorMarks, CodesOfDeletedPeopleAndBlankNamesAndHandEditedCodes) {
  const auto gone = add_person("Max", "Gone");
  code(gone, Scheme::Person, {"red"});
  code(child, Scheme::Person, {"blue"});
  // Plain SQL goes past the store's own edit methods, so the code set above may still name a
  // person who is gone; it must paint nobody.
  ok(connection(store).execute("DELETE FROM person WHERE id=?1", {gone}));
  ok(connection(store).execute("UPDATE person SET display_name='   ' WHERE id=?1", {child}));
  EXPECT_EQ(painted(), (std::vector<std::int64_t>{child}));
  EXPECT_EQ(reasons_of(child),
            (std::vector<std::string>{"blue:Individual color for (unnamed)/1 own"}));

  // Writing the setting replaces the whole list of codes, so the child's blue disappears as well.
  // For the father, red covers father_father and patriarch, blue is empty because father_father
  // has no recorded mother, and father_mother opens the third line, which has no color.
  ok(store.set_setting("color_coding",
                       R"([{"personId":)" + std::to_string(father) +
                           R"(,"scheme":"fourColor","colors":["red","blue"]},{"personId":)" +
                           std::to_string(mother) + R"(,"scheme":"ancestors","colors":[]}])"));
  // The third line has no colour and the empty code paints nothing.
  EXPECT_EQ(painted(), (std::vector<std::int64_t>{father, father_father, patriarch}));
}

TEST_F(ColorMarks, AMarkKeepsItsLastThreeReasons) {
  color_coding::MarksMap marks;
  // Five reasons with person ids 0 to 4 go to the same red mark of person 3. Beyond three the
  // oldest drop out, here 0 and 1.
  for (int k = 0; k < 5; ++k) {
    color_coding::add_mark(marks, 3, "red",
                           color_coding::make_reason(k, "n", "b", "", static_cast<unsigned>(k)));
  }
  // A repeat of a reason already held must not be added; otherwise the kept ids would be 3, 4, 4.
  color_coding::add_mark(marks, 3, "red", color_coding::make_reason(4, "n", "b", "", 4));
  ASSERT_EQ(marks[3].size(), 1u);
  std::vector<std::int64_t> kept;
  for (const auto& reason : marks[3][0].reasons) kept.push_back(reason.person_id);
  EXPECT_EQ(kept, (std::vector<std::int64_t>{2, 3, 4}));

  std::string json;
  color_coding::append_json(json, color_coding::marks_from_map(marks)[0]);
  // Comparing only the start is enough to fix the key order and to show that the oldest kept
  // reason is written first.
  EXPECT_TRUE(json.starts_with(
      R"({"id":3,"marks":[{"color":"red","reasons":[{"before":"b","personId":2,"name":"n",)"
      R"("after":"","own":false,"persons":2},)"))
      << json;
}

TEST_F(ColorMarks, WalksKeepEachPersonOnceInWalkOrder) {
  const auto graph = ok(filters::load_family_graph(store));
  // Each start is followed by its descendants before the next start is taken. The patriarch adds
  // only himself, father_father and father, since mother_mother, mother and child are already
  // listed; the third start, father, then adds nothing.
  EXPECT_EQ(
      color_coding::with_descendants(graph, std::vector{mother_mother, patriarch, father}),
      (std::vector<std::int64_t>{mother_mother, mother, child, patriarch, father_father, father}));
  // Nearer generations come first, the start itself is left out, and the patriarch appears once
  // despite his two routes.
  EXPECT_EQ(color_coding::all_ancestors(graph, child),
            (std::vector<std::int64_t>{father, mother, father_father, father_mother, mother_father,
                                       mother_mother, patriarch}));
}

TEST_F(ColorMarks, ListSteps) {
  std::unordered_set<std::int64_t> taken;
  const std::vector<std::vector<std::int64_t>> lists = {{3, 5}, {5, 7}};
  // The set is both input and output: ids already in it are skipped and new ones are added, so 5
  // is returned once though both lists hold it.
  EXPECT_EQ(color_coding::collect_unmarked_ids(lists, taken), (std::vector<std::int64_t>{3, 5, 7}));
  EXPECT_EQ(taken, (std::unordered_set<std::int64_t>{3, 5, 7}));
  taken = {5};
  EXPECT_EQ(color_coding::collect_unmarked_ids(lists, taken), (std::vector<std::int64_t>{3, 7}));
}

}  // namespace
}  // namespace kvr_store
