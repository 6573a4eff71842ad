/*
 * Tests which people a single criterion matches, subject by subject. SetUp writes a family whose
 * names, facts, notes, media, citations and relationships differ just enough to tell the subjects
 * apart, and matches passes all six people to criterion_matches. Rows that hang on a fact or a
 * couple count for the people behind them, which are looked up in an OwnerIndex. The last test
 * fills such an index by hand and checks the lookup and the storing of values without a database.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "filter_fixture.hpp"
#include "filters/filter_steps.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store::filters {
namespace {

using test::alternate;
using test::criterion;
using test::error_text;
using test::ok;

// A small family with one of each kind of row that criteria read:
//   john + mary (married 1850, a note on the marriage, a citation of it), john + nobody,
//   john + dr; children ann (adopted by john and mary) and tom (step, john's only);
//   alt is known by an alternate name only.
class FilterSubjects : public test::EditTest {
 protected:
  void SetUp() override {
    john = add_person("John", "Smith", test::Sex::Male);
    mary = add_person("Mary", "Jones", test::Sex::Female);
    // Jonas occurs only in the alternate name, so a search for it finds mary only when alternate
    // names count.
    ok(store.replace_names(mary, {test::name_of("Mary", "Jones"),
                                  test::name_of("Maria", "Jonas", test::NameKind::Alternate)}));
    // There is no given name, and the surname has spaces around it. The name must still equal "dr
    // who", so the parts are trimmed before they are joined and case is ignored.
    kvr_core::model::PersonName title;
    title.prefix = "Dr";
    title.surname = "  Who  ";
    dr = ok(store.create_person({{title}, test::Sex::Unknown, false}));
    alt = ok(store.create_person(
        {{test::name_of("Al", "Ternate", test::NameKind::Alternate)}, test::Sex::Unknown, false}));
    ann = add_person("Ann", "Smith", test::Sex::Female);
    tom = add_person("Tom", "Smith");

    // John's two births differ in the last argument. The search for a date before 1850 finds
    // nobody until alternate facts count, so by default the 1850 fact passed with true stands for
    // him and the 1849 one does not.
    add_fact(test::person_target(john), "BIRT", "1849", "Oslo", false);
    add_fact(test::person_target(john), "BIRT", "1850", std::nullopt, true);
    // A birth without date or place: it exists, yet its date is blank, so mary appears under both
    // conditions.
    add_fact(test::person_target(mary), "BIRT");
    // Neither of ann's births is passed with true, and "after 1880" must still find her through
    // 1881.
    add_fact(test::person_target(ann), "BIRT", "1880", std::nullopt, false);
    add_fact(test::person_target(ann), "BIRT", "1881", std::nullopt, false);

    const auto marriage = couple(john, mary);
    // This relationship has john and no second person, so it must not raise his spouse count,
    // which stays at 2 for mary and dr.
    const auto single = exec_id("INSERT INTO relationship(person1_id, status) VALUES(" +
                                std::to_string(john) + ", 'divorced')");
    ok(connection(store).execute(
        "UPDATE relationship SET status='Divorced', nature='friend' WHERE id=?1",
        {couple(john, dr)}));
    const auto married = add_fact({test::LinkTargetKind::Relationship, marriage}, "MARR", "1850");
    attach("note", "fact", married, ", text", ", 'a quiet wedding'");
    // The mother's nature is a single space, which counts as birth. Ann therefore matches
    // "adopted" through one parent and "birth" through the other, and the capital in "Adopted"
    // makes no difference.
    ok(connection(store).execute(
        "INSERT INTO child_link(child_id, relationship_id, father_nature, mother_nature) "
        "VALUES(?1, ?2, 'Adopted', ' ')",
        {ann, marriage}));
    // The couple has no second person, so the "foster" of the missing parent must match nobody.
    ok(connection(store).execute(
        "INSERT INTO child_link(child_id, relationship_id, father_nature, mother_nature) "
        "VALUES(?1, ?2, 'step', 'foster')",
        {tom, single}));

    const auto portrait = media("mary.jpg");
    ok(connection(store).execute("UPDATE media_item SET caption='Portrait' WHERE id=?1",
                                 {portrait}));
    attach("media_link", "person", mary, ", media_item_id", ", " + std::to_string(portrait));
    attach("record_note", "media_item", portrait, ", text", ", 'taken in Bergen'");
    const auto source = ok(store.create_master_source(test::titled("Census 1881")));
    const auto census = media("census.png");
    // This picture hangs on the source itself and not on a person, couple or fact, so it gives
    // john and mary no media, although both are reached by the citation of that source.
    attach("media_link", "master_source", source, ", media_item_id", ", " + std::to_string(census));
    CitationInput cited;
    cited.master_source_id = source;
    cited.comment = "page torn";
    cited.target = kvr_core::model::LinkTarget{test::LinkTargetKind::Fact, married};
    const auto citation = ok(store.create_citation(cited));
    attach("record_note", "citation", citation, ", text", ", 'transcribed'");
  }

  // These are the candidates that criteria choose from. A person added to SetUp has to be added
  // here too, or no case can match them.
  IdSet everybody() { return {john, mary, dr, alt, ann, tom}; }
  Result<IdSet> matches(const Criterion& c) {
    // Each call starts without an index, so no case depends on one that an earlier case built.
    std::optional<OwnerIndex> owners;
    return criterion_matches(store, owners, everybody(), c);
  }

  std::int64_t john = 0, mary = 0, dr = 0, alt = 0, ann = 0, tom = 0;
};

TEST_F(FilterSubjects, EachSubjectGathersItsValuesForTheRightPeople) {
  struct Case {
    Criterion criterion;
    IdSet matched;
  };
  // The tag after "fact:" is compared with its case, so "Marr" finds nothing where "MARR" finds
  // the couple, while values ignore case, as "MARY.jpg" shows. The name of alt is blank because an
  // alternate name does not count by default. A person with several unions can match different
  // values: john is under both "divorced" and "ongoing".
  const std::vector<Case> cases = {
      {criterion("name", "equals", "dr who"), {dr}},
      {criterion("name", "contains", "mar"), {mary}},
      {alternate(criterion("name", "contains", "mar")), {mary}},
      {alternate(criterion("name", "contains", "jonas")), {mary}},
      {criterion("name", "blank"), {alt}},
      {alternate(criterion("fact:NAME", "exists", "")), everybody()},
      {criterion("sex", "equals", "female"), {mary, ann}},
      {criterion("fact:SEX", "equals", "u"), {dr, alt, tom}},
      {criterion("fact:BIRT", "before", "1850"), {}},
      {alternate(criterion("fact:BIRT", "before", "1850", "date")), {john}},
      {criterion("fact:BIRT", "blank"), {mary, dr, alt, tom}},
      {criterion("fact:BIRT", "exists"), {john, mary, ann}},
      {criterion("fact:BIRT", "after", "1880"), {ann}},
      {alternate(criterion("fact:BIRT", "contains", "oslo", "place")), {john}},
      {criterion("fact:BIRT", "exists", "", "any"), {john, mary, ann}},
      {criterion("fact:MARR", "equals", "1850"), {john, mary}},
      {criterion("fact:Marr", "exists"), {}},
      {criterion("anyFact", "exists"), {john, mary, ann}},
      {criterion("anyFactDate", "equals", "1850"), {john, mary}},
      {alternate(criterion("anyFactPlace", "contains", "oslo")), {john}},
      {alternate(criterion("anyFactPlaceDescription", "notBlank", "")), {john}},
      {criterion("notes", "contains", "wedding"), {john, mary}},
      {criterion("media", "exists"), {mary}},
      {criterion("mediaInfo", "contains", "portrait"), {mary}},
      {criterion("mediaInfo", "equals", "MARY.jpg"), {mary}},
      {criterion("mediaNotes", "contains", "bergen"), {mary}},
      {criterion("sourceInfo", "contains", "census"), {john, mary}},
      {criterion("citationNotes", "contains", "torn"), {john, mary}},
      {criterion("citationNotes", "contains", "transcribed"), {john, mary}},
      {criterion("spouseCount", "equals", "2"), {john}},
      {criterion("spouseCount", "equals", "0"), {alt, ann, tom}},
      {criterion("childType", "equals", "adopted"), {ann}},
      {criterion("childType", "equals", "birth"), {ann}},
      {criterion("childType", "equals", "foster"), {}},
      {criterion("unionStatus", "equals", "divorced"), {john, dr}},
      {criterion("unionStatus", "equals", "ongoing"), {john, mary}},
      {criterion("unionType", "equals", "friend"), {john, dr}},
      {criterion("unionType", "equals", "spouse"), {john, mary}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ok(matches(c.criterion)), c.matched)
        << c.criterion.subject << " " << c.criterion.condition << " " << c.criterion.value;
  }
}

TEST_F(FilterSubjects, BadSubjectsAndFieldsFailAfterTheCondition) {
  EXPECT_EQ(error_text(matches(criterion("Fact:BIRT", "exists"))),
            "Unknown filter subject: Fact:BIRT");
  EXPECT_EQ(error_text(matches(criterion("fact:BIRT", "exists", "", "year"))),
            "Unknown fact field: year");
  // The subject is unknown as well, but the condition is reported, so conditions are checked
  // before subjects.
  EXPECT_EQ(error_text(matches(criterion("nosuch", "before", "1850"))),
            "Unknown filter condition: before");
  std::optional<OwnerIndex> owners;
  // With nobody to test the result is empty, yet the index has still been built and left in owners
  // for the next criterion.
  EXPECT_TRUE(ok(criterion_matches(store, owners, {}, criterion("notes", "exists"))).empty());
  EXPECT_TRUE(owners.has_value());
}

TEST(FilterOwners, RowsBelongToPeopleCouplesAndFacts) {
  OwnerIndex index;
  Owners couple;
  couple.add(1);
  couple.add(2);
  Owners one;
  one.add(3);
  index.relationships.add(10, couple);
  index.facts.add(21, one);
  // Fact 21 goes in before 20, and both must be found. The finish calls come after the last add
  // and before the first lookup.
  index.facts.add(20, couple);
  index.relationships.finish();
  index.facts.finish();
  // A person row belongs to the person with that id. Nobody with id 7 was added, so the answer
  // does not come from the index.
  EXPECT_EQ(owners_of(index, "person", 7).ids[0], 7);
  EXPECT_EQ(owners_of(index, "relationship", 10), couple);
  EXPECT_EQ(owners_of(index, "fact", 20), couple);
  EXPECT_EQ(owners_of(index, "fact", 21), one);
  // An unknown id gives no owners. So does a kind of row without an owner, such as master_source,
  // even though 10 is a key among the relationships.
  EXPECT_EQ(owners_of(index, "fact", 22).count, 0);
  EXPECT_EQ(owners_of(index, "master_source", 10).count, 0);
  PersonValues values;
  push_value(values, 1, "  a  ");
  push_value(values, 1, " ");
  push_value(values, 1, std::nullopt);
  // The text is trimmed, and blank and missing values are both stored as nullopt. They keep their
  // place in the list, so a person with a blank value differs from one with no value at all.
  EXPECT_EQ(values[1], (std::vector<std::optional<std::string>>{"a", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace kvr_store::filters
