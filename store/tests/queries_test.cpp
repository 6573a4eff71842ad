#include "kvr_store/queries.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"

namespace kvr_store::test {
namespace {

class PersonUsageTest : public EditTest {};

TEST_F(PersonUsageTest, CountsOnlyWhatHangsOnThePersonDirectly) {
  const auto mother = add_person("Ann", "Lee");
  const auto father = add_person("Bob", "Lee");
  const auto kid = add_person("Cy", "Lee");
  const auto parents = couple(father, mother);
  child(kid, parents);
  const auto fact = attach("fact", "person", mother, ", tag", ", 'BIRT'");
  attach("note", "person", mother, ", text", ", 'n'");
  attach("note", "fact", fact, ", text", ", 'on the fact'");
  attach("task", "person", mother, ", text", ", 't'");
  attach("web_link", "person", mother, ", url", ", 'https://example.org'");

  queries::PersonUsage expected;
  expected.facts = 1;
  expected.notes = 1;
  expected.spouse_links = 1;
  expected.children = 1;
  expected.tasks = 1;
  expected.web_links = 1;
  EXPECT_EQ(ok(queries::person_usage(store, mother)), expected);
  EXPECT_EQ(ok(queries::person_usage(store, kid)).parents, 1);
  EXPECT_EQ(ok(queries::person_usage(store, 999)), queries::PersonUsage{});
}

}  // namespace
}  // namespace kvr_store::test
