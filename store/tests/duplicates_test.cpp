#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::test {
namespace {

using Pair = std::pair<std::int64_t, std::int64_t>;

class DuplicatesTest : public EditTest {
 protected:
  std::int64_t born(const std::string& given, const std::string& surname,
                    std::optional<std::string> year) {
    const auto id = add_person(given, surname);
    if (year) add_fact(person_target(id), "BIRT", *year);
    return id;
  }
  std::vector<Pair> pairs(std::int64_t limit = 1000) {
    std::vector<Pair> found;
    for (const auto& pair : ok(queries::duplicate_candidates(store, limit)))
      found.emplace_back(pair.a.id, pair.b.id);
    return found;
  }
};

TEST_F(DuplicatesTest, BirthYearsDecideWhichLookAlikesPair) {
  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> second;
    bool paired;
    std::optional<bool> same_birth_year;
  };
  const std::vector<Case> cases = {
      {"1850", "1850", true, true},
      {"1850", "1851", true, false},
      {"1851", "1850", true, false},
      {"1850", "1852", false, std::nullopt},
      {"1850", std::nullopt, true, std::nullopt},
      {std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    ok(connection(store).execute_batch("DELETE FROM person"));
    const auto a = born("John", "Smith", c.first);
    const auto b = born("Jack", "Smyth", c.second);  // same soundex, same initial
    const auto found = ok(queries::duplicate_candidates(store, 10));
    ASSERT_EQ(found.size(), c.paired ? 1u : 0u) << c.first.value_or("-");
    if (!c.paired) continue;
    EXPECT_EQ(found[0].a.id, a);
    EXPECT_EQ(found[0].b.id, b);
    EXPECT_EQ(found[0].a.display_name, "John Smith");
    EXPECT_EQ(found[0].same_birth_year, c.same_birth_year) << c.first.value_or("-");
  }
}

TEST_F(DuplicatesTest, GroupsNeedTheSameSoundexAndInitial) {
  const auto p3 = born("Ann", "Lee", "1900");
  born("Bea", "Lee", "1900");  // another initial
  const auto p5 = born("Amy", "Ley", "1900");
  born("Ann", "Moore", "1900");  // another soundex
  born("Ann", "", "1900");       // no surname: never paired
  born("Ann", "", "1900");
  const auto p9 = born("Alice", "Lea", std::nullopt);
  EXPECT_EQ(pairs(), (std::vector<Pair>{{p3, p5}, {p3, p9}, {p5, p9}}));
  // The limit stops in the middle of a group, and is at least one.
  EXPECT_EQ(pairs(2), (std::vector<Pair>{{p3, p5}, {p3, p9}}));
  EXPECT_EQ(pairs(0), (std::vector<Pair>{{p3, p5}}));
  EXPECT_EQ(pairs(-5), (std::vector<Pair>{{p3, p5}}));
}

TEST_F(DuplicatesTest, OnlyTheHundredLowestIdsOfAGroupArePaired) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 150; ++i) ids.push_back(born("Tom", "Twin", std::nullopt));
  const auto later = born("Zoe", "Zimmer", std::nullopt);
  const auto later_too = born("Zak", "Zimmer", std::nullopt);
  const auto found = pairs(100000);
  ASSERT_EQ(found.size(), 4950u + 1u);
  for (std::size_t k = 0; k < 4950; ++k) EXPECT_LE(found[k].second, ids[99]);
  EXPECT_EQ(found.back(), (Pair{later, later_too}));  // the next group still comes
}

TEST_F(DuplicatesTest, AnUnreadableRowIsAFailureNotAShorterList) {
  born("John", "Smith", "1850");
  const auto broken = born("Jack", "Smith", "1850");
  ok(connection(store).execute("UPDATE person SET birth_year='soon' WHERE id=?1", {broken}));
  EXPECT_FALSE(queries::duplicate_candidates(store, 10));
}

class IndividualCandidatesTest : public EditTest {};

TEST_F(IndividualCandidatesTest, NamesListEveryNameAndNickname) {
  auto full = PersonName::simple("John", "Smith");
  full.prefix = "Dr.";
  full.suffix = "Jr";
  full.nickname = "  Jack ";
  full.preferred = true;
  auto other = name_of("John", "Smith", NameKind::Alternate);
  const auto john = ok(store.create_person({{full, other}, Sex::Male, false}));
  const auto plain = add_person("Mary", "Lee");
  const auto nameless = add_person("Temp", "Name");
  ok(connection(store).execute(
      "UPDATE person_name SET given=NULL, surname=NULL, nickname='   ' WHERE person_id=?1",
      {nameless}));

  for (const std::string property : {"NAME", "Name", "name"}) {
    const auto found = ok(queries::find_individual_candidates(store, property));
    ASSERT_EQ(found.size(), 2u) << property;
    EXPECT_EQ(found[0].id, john);
    EXPECT_EQ(found[0].names,
              (std::vector<std::string>{"Dr. John Smith Jr", "Jack", "John Smith"}));
    EXPECT_TRUE(found[0].dates.empty());
    EXPECT_EQ(found[1].id, plain);
    EXPECT_EQ(found[1].display_name, "Mary Lee");
  }
}

TEST_F(IndividualCandidatesTest, FactsOfTheExactTagListDatesAndTexts) {
  const auto husband = add_person("Tom", "Ash");
  const auto wife = add_person("Ann", "Birch");
  const auto loner = add_person("Sam", "Oak");
  add_person("Kim", "Elm");  // no fact of the tag
  const auto marriage = couple(husband, wife);
  add_fact(LinkTarget{LinkTargetKind::Relationship, marriage}, "MARR", "1870", "Boston");
  FactInput described;
  described.owner = person_target(loner);
  described.tag = "MARR";
  described.description = "  by the river ";
  described.date_text = "   ";
  ok(store.upsert_fact(described));

  const auto found = ok(queries::find_individual_candidates(store, "MARR"));
  ASSERT_EQ(found.size(), 3u);
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(found[i].dates, std::vector<std::string>{"1870"});
    EXPECT_EQ(found[i].texts, std::vector<std::string>{"Boston"});
  }
  EXPECT_EQ(found[0].id, husband);
  EXPECT_EQ(found[1].id, wife);
  EXPECT_EQ(found[2].id, loner);
  EXPECT_TRUE(found[2].dates.empty());
  EXPECT_EQ(found[2].texts, std::vector<std::string>{"  by the river "});  // kept as stored

  EXPECT_TRUE(ok(queries::find_individual_candidates(store, "marr")).empty());
}

}  // namespace
}  // namespace kvr_store::test
