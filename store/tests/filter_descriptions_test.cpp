/*
 * Checks the readable texts made for filter conditions and single criteria. Conditions go through
 * describe or describe_all, and criteria through describe_criterion, which puts "In" or "Out"
 * before the subject. The texts depend on rows in the store as well as on the condition, so the
 * tests first change a person's display name or a fact type's name over the raw connection and
 * then compare whole strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_fixture.hpp"
#include "kvr_store/filters/filters.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using filters::Criterion;
using filters::FilterCondition;
using test::criterion;
using test::ok;

class FilterDescriptions : public test::TreeTest {};

TEST_F(FilterDescriptions, ConditionsReadAsTheListShowsThem) {
  const auto john = add_person("John", "Smith");
  const auto blank = add_person("Blank", "Name");
  // The display name becomes three spaces, which must read as unnamed and not leave a gap after
  // "Ancestors of".
  ok(connection(store).execute("UPDATE person SET display_name='   ' WHERE id=?1", {blank}));
  FilterCondition::Ancestors ancestors;
  ancestors.person_id = blank;
  struct Case {
    FilterCondition condition;
    std::string text;
  };
  // Id 999 belongs to nobody and reads as a deleted person, whereas a person who exists with a
  // blank name reads as unnamed. The value "x" of the blank criterion is left out, since that
  // condition compares with nothing.
  const std::vector<Case> cases = {
      {{FilterCondition::All{false}}, "Exclude all persons"},
      {{FilterCondition::All{true}}, "Include all persons"},
      {{FilterCondition::Person{true, john}}, "Include John Smith"},
      {{FilterCondition::Person{false, 999}}, "Exclude (deleted person)"},
      {{ancestors}, "Ancestors of (unnamed)"},
      {{FilterCondition::Descendants{john}}, "Descendants of John Smith"},
      {{FilterCondition::Criteria{false, criterion("mediaNotes", "blank", "x")}},
       "Out: Media Notes is blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(filters::describe(store, c.condition), c.text);
  EXPECT_TRUE(filters::describe_all(store, {}).empty());
  // The texts come back one for each condition and in the order given.
  EXPECT_EQ(filters::describe_all(store, {cases[0].condition, cases[2].condition}),
            (std::vector<std::string>{"Exclude all persons", "Include John Smith"}));
}

TEST_F(FilterDescriptions, CriteriaNameSubjectConditionAndValue) {
  // The new name proves that the label is read from the fact_type row: BIRT must now read as
  // "Born" in the cases below.
  ok(connection(store).execute("UPDATE fact_type SET name='Born' WHERE tag='BIRT'"));
  struct Case {
    Criterion criterion;
    std::string text;
  };
  // Known values are shown by their label whatever their case, so "f" gives "Female" and "MALE"
  // gives "Male", while an unknown "x" stands as sent. Values are trimmed, and one of spaces only
  // leaves no space after "equals". A fact criterion without a field reads as its date, except for
  // SEX and NAME, which show no field. Unknown tags, subjects and conditions appear as they were
  // spelled.
  const std::vector<Case> cases = {
      {criterion("sex", "equals", "f"), "In: Sex equals Female"},
      {criterion("sex", "equals", "x"), "In: Sex equals x"},
      {criterion("fact:SEX", "notEquals", "MALE"), "In: Sex does not equal Male"},
      {criterion("fact:BIRT", "before", "1900"), "In: Born date is before 1900"},
      {criterion("fact:BIRT", "contains", "  Oslo ", "any"), "In: Born any data contains Oslo"},
      {criterion("fact:DEAT", "blank", "1900", "place"), "In: Death place is blank"},
      {criterion("fact:_XYZ", "equals", "a"), "In: _XYZ date equals a"},
      {criterion("fact:NAME", "equals", "Ann"), "In: Name equals Ann"},
      {criterion("name", "equals", "   "), "In: Name equals"},
      {criterion("notes", "notBlank", "ignored"), "In: Any People / Fact Notes is not blank"},
      {criterion("childType", "equals", "birth"), "In: Child Relationship Types equals Biological"},
      {criterion("unionType", "notEquals", "Spouse"),
       "In: Union Relationship Types does not equal Spouse"},
      {criterion("unionStatus", "equals", "none"), "In: Union Relationship Status equals None"},
      {criterion("spouseCount", "greaterThan", "1"), "In: Spouse Count greater than 1"},
      {criterion("oddSubject", "oddCondition", "v"), "In: oddSubject oddCondition v"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filters::describe_criterion(store, true, c.criterion), c.text);
  }
  EXPECT_EQ(filters::fact_type_label(store, "SEX"), "Sex");
  EXPECT_EQ(filters::fact_type_label(store, "DEAT"), "Death");
}

}  // namespace
}  // namespace kvr_store
