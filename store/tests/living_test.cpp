/*
 * Tests the rule that decides who is treated as living and the name shown in place of a living
 * person's. The fixture writes facts, couples and child links directly with their sort keys, then
 * is_living asks living_people for the whole set as of a fixed day. A person's own facts are tried
 * first; if they leave the matter open, the first spouse or the preferred parents can settle it.
 * The cutoff key and the replacement name are tested without a store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store/people/privacy.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store::test {
namespace {

using privacy::cutoff_key;
using privacy::living_name;
using privacy::living_people;
using ::testing::IsEmpty;

// Passing the day in keeps the results independent of the clock. Less 120 years it gives
// 1906-06-15, the birth cutoff used below.
constexpr const char* TODAY = "2026-06-15";
constexpr const char* RECENT = "0000019800101";
constexpr const char* CUTOFF = "0000019060615";  // born on it: too old to tell
constexpr const char* OLD = "0000018500101";

// An empty sort key is stored as NULL, meaning the fact has no date there; it is different from
// having no fact.
struct FactRow {
  std::string tag;
  std::optional<std::string> sort1;
  std::optional<std::string> sort2 = std::nullopt;
  bool place = false;
  bool preferred = false;
};

class LivingTest : public EditTest {
 protected:
  // Facts are inserted in list order, so for several facts with the same tag the list decides
  // which comes first unless one is marked preferred.
  std::int64_t person(const std::vector<FactRow>& facts = {}) {
    const auto id = add_person("P", "Q");
    for (const auto& f : facts) add(LinkTargetKind::Person, id, f);
    return id;
  }
  void add(LinkTargetKind kind, std::int64_t owner, const FactRow& f) {
    const auto place = f.place ? std::optional(ok(store.find_or_create_place("Leeds")).value())
                               : std::optional<std::int64_t>();
    ok(connection(store).execute(
        "INSERT INTO fact(target_kind, target_id, tag, date_sort1, date_sort2, place_id, "
        "preferred) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {kvr_core::model::link_target_kind_code(kind), owner, f.tag, f.sort1, f.sort2, place,
         f.preferred ? 1 : 0}));
  }
  // `order_a` ranks this couple among those of `a`, while `b` always gets rank 1. Without a date
  // no MARR fact is written at all.
  std::int64_t married(std::int64_t a, std::int64_t b, std::optional<std::string> date,
                       int order_a = 1) {
    const auto id = exec_id(
        "INSERT INTO relationship(person1_id, person2_id, order1, order2) "
        "VALUES(" +
        std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(order_a) + ",1)");
    if (date) add(LinkTargetKind::Relationship, id, {"MARR", date});
    return id;
  }
  void child_link(std::int64_t child_id, std::int64_t relationship_id, bool preferred) {
    ok(connection(store).execute(
        "INSERT INTO child_link(child_id, relationship_id, preferred) VALUES(?1, ?2, ?3)",
        {child_id, relationship_id, preferred ? 1 : 0}));
  }
  bool is_living(std::int64_t id) { return ok(living_people(store, TODAY)).contains(id); }
};

// The parts are taken from fixed positions. "x1-2026-06-15" has "x1-2" where the year belongs,
// which falls back to 2000, then "26" and "06" as month and day, giving 0000020002606 without a
// range check. "abc" becomes 2000 less 120, or 1880, with month and day 01. "+202" is read as 202,
// and less 120 leaves year 82.
TEST(CutoffKey, TodayLessTheYearsWithFallbacks) {
  struct Case {
    const char* today;
    int years;
    const char* key;
  };
  const Case cases[] = {
      {"2026-06-15", 120, "0000019060615"},  {"2026-06-15", 100, "0000019260615"},
      {"2026", 100, "0000019260101"},        {"abc", 120, "0000018800101"},
      {"x1-2026-06-15", 0, "0000020002606"}, {"+202-01-02", 120, "0000000820102"},
  };
  for (const auto& c : cases) EXPECT_EQ(cutoff_key(c.today, c.years), c.key) << c.today;
}

TEST_F(LivingTest, EmptyTreeHasNobodyLiving) {
  EXPECT_THAT(ok(living_people(store, TODAY)), IsEmpty());
}

TEST_F(LivingTest, OwnFactsDecide) {
  struct Case {
    const char* what;
    std::vector<FactRow> facts;
    bool living;
  };
  // Being living takes a birth key after the cutoff and no accepted sign of death. The key for a
  // date before the common era starts with 1 and sorts as text after the cutoff, so comparison
  // alone would call that person living. A death counts when it has a date or a place, and only
  // the preferred one is looked at: the bare preferred death hides the dated one after it. Burial,
  // cremation and funeral count without either.
  const std::vector<Case> cases = {
      {"no facts", {}, false},
      {"born a day after the cutoff", {{"BIRT", "0000019060616"}}, true},
      {"born on the cutoff", {{"BIRT", CUTOFF}}, false},
      {"born before the common era", {{"BIRT", "1000000100101"}}, false},
      {"only the second key recent", {{"BIRT", std::nullopt, RECENT}}, true},
      {"birth without date", {{"BIRT", std::nullopt}}, false},
      {"dated death",
       {{"BIRT", RECENT}, {"DEAT", "0000020200101", std::nullopt, false, true}},
       false},
      {"death with a place only",
       {{"BIRT", RECENT}, {"DEAT", std::nullopt, std::nullopt, true}},
       false},
      {"first death bare, a later one dated",
       {{"BIRT", RECENT}, {"DEAT", std::nullopt, std::nullopt, false, true}, {"DEAT", RECENT}},
       true},
      {"lower-case death tag", {{"BIRT", RECENT}, {"deat", RECENT}}, true},
      {"burial without date", {{"BIRT", RECENT}, {"BURI", std::nullopt}}, false},
      {"cremation", {{"BIRT", RECENT}, {"CREM", std::nullopt}}, false},
      {"funeral", {{"BIRT", RECENT}, {"_FUN", std::nullopt}}, false},
      {"preferred old birth wins over a later recent one",
       {{"BIRT", RECENT}, {"BIRT", OLD, std::nullopt, false, true}},
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_living(person(c.facts)), c.living) << c.what;
}

TEST_F(LivingTest, OnlyTheFirstCoupleGivesTheMarriage) {
  const auto old_marriage = person({{"BIRT", RECENT}});
  // The marriage is exactly 100 years before TODAY, which is already too old and outweighs the
  // 1980 birth.
  married(old_marriage, person(), "0000019260615");
  EXPECT_FALSE(is_living(old_marriage));

  const auto twice = person({{"BIRT", RECENT}});
  married(twice, person(), std::nullopt, 1);     // first couple, no marriage fact
  married(twice, person(), "0000019000101", 2);  // a later, old marriage plays no part
  EXPECT_TRUE(is_living(twice));
}

TEST_F(LivingTest, FirstSpouseOrPreferredParentsMakeUndecidedPeopleLiving) {
  // Young people are living by their own birth fact, so they can pass that on to others.
  const auto young = [&] { return person({{"BIRT", RECENT}}); };
  const auto undated = person();
  married(undated, young(), std::nullopt);
  // A birth on the cutoff leaves the person undecided and not dead, so a living spouse can still
  // tip the result.
  const auto too_old = person({{"BIRT", CUTOFF}});
  married(too_old, young(), std::nullopt);
  const auto second_spouse_only = person();
  married(second_spouse_only, person(), std::nullopt, 1);
  married(second_spouse_only, young(), std::nullopt, 2);
  // A dated death settles the matter, and the living spouse must not override it.
  const auto dead = person({{"DEAT", OLD}});
  married(dead, young(), std::nullopt);

  const auto child = person();
  const auto other_child = person();
  const auto living_parents = married(young(), person(), std::nullopt);
  const auto undecided_parents = married(person(), person(), std::nullopt);
  // The undecided parents are linked first for this child, so the preferred flag and not the
  // insertion order must choose the couple. The other child has the flags the other way round.
  child_link(child, undecided_parents, false);
  child_link(child, living_parents, true);
  child_link(other_child, undecided_parents, true);
  child_link(other_child, living_parents, false);

  EXPECT_TRUE(is_living(undated));
  EXPECT_TRUE(is_living(too_old));
  EXPECT_FALSE(is_living(second_spouse_only));
  EXPECT_FALSE(is_living(dead));
  EXPECT_TRUE(is_living(child));
  EXPECT_FALSE(is_living(other_child));
}

// The grandparent is living by birth and makes the undecided parent living. The parent's status
// was itself borrowed, so it must not be passed on to the grandchild.
TEST_F(LivingTest, TheRuleReachesOneStepOnly) {
  const auto grandparent = person({{"BIRT", RECENT}});
  const auto parent = person();
  const auto grandchild = person();
  child_link(parent, married(grandparent, person(), std::nullopt), true);
  child_link(grandchild, married(parent, person(), std::nullopt), true);
  // One call supplies all three answers, so the result cannot depend on separate runs.
  const auto living = ok(living_people(store, TODAY));
  EXPECT_TRUE(living.contains(grandparent));
  EXPECT_TRUE(living.contains(parent));
  EXPECT_FALSE(living.contains(grandchild));
}

TEST(LivingName, SurnameOfThePreferredElseTheFirstName) {
  // The second name is an alternate one but marked preferred, so its surname is used; the result
  // is still a primary name.
  const std::vector<PersonName> names = {name_of("Ann", "First"),
                                         name_of("Ann", "Second", NameKind::Alternate, true)};
  const auto living = living_name(names);
  EXPECT_EQ(living.given, kvr_core::OptionalText("Living"));
  EXPECT_EQ(living.surname, kvr_core::OptionalText("Second"));
  EXPECT_EQ(living.kind, NameKind::Primary);
  EXPECT_TRUE(living.preferred);
  // The id and the other name parts must stay empty, or details of the real name would show
  // through.
  EXPECT_FALSE(living.id || living.prefix || living.suffix || living.nickname);

  EXPECT_EQ(living_name({name_of("Ann", "First"), name_of("Bo", "Other")}).surname,
            kvr_core::OptionalText("First"));
  // Without any names the given name is still filled in, and only the surname stays empty.
  const auto nameless = living_name({});
  EXPECT_EQ(nameless.given, kvr_core::OptionalText("Living"));
  EXPECT_FALSE(nameless.surname);
}

}  // namespace
}  // namespace kvr_store::test
