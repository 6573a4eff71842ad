/*
 * Runs filters against a small family and compares the ids they select. The fixture builds the
 * couples and children through the store, and each test passes a list of conditions to evaluate,
 * which applies them in order to one running set. Further tests cover the colours that saved
 * filters give to people, read from the smart_filters setting, and the JSON form of the replies.
 * The ids are compared as ordered lists, so expected ids are sorted first.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "filter_fixture.hpp"
#include "kvr_store/families/family_graph.hpp"
#include "kvr_store/filters/filters.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using filters::FilterCondition;
using test::criterion;
using test::error_text;
using test::ok;
using Ids = std::vector<std::int64_t>;

// The defaults ask for all spouses and no descendants, so a case spells out only the options it is
// about.
FilterCondition ancestors(std::int64_t person, std::uint32_t generations, bool preferred_parents,
                          bool preferred_spouses = false,
                          std::optional<std::uint32_t> descendant_generations = std::nullopt) {
  FilterCondition::Ancestors a;
  a.person_id = person;
  a.generations = generations;
  a.preferred_parents = preferred_parents;
  a.preferred_spouses = preferred_spouses;
  a.descendant_generations = descendant_generations;
  return {a};
}

FilterCondition everybody(bool include = true) { return {FilterCondition::All{include}}; }
FilterCondition person(std::int64_t id, bool include) {
  return {FilterCondition::Person{include, id}};
}

// Three generations built through the store:
//   gp1 + gp2 -> f; gp3 + gp4 -> m; f + m -> p, s; f + x -> h; a1 + a2 adopt p (a second,
//   non-preferred parent set); p + w1 (first), p + w2 (second) -> c with w1; c + cs -> g;
//   s + ss; cp alone -> cs (a parent-in-law of c).
class FilterEvaluation : public test::TreeTest {
 protected:
  // The order of the calls matters. The couple f and m takes p as a child before a1 and a2 do, and
  // p is joined to w1 before w2; the tests that expect the first parents or the first spouse rest
  // on this.
  void SetUp() override {
    for (auto* id : {&gp1, &gp2, &gp3, &gp4, &f, &m, &x, &p, &s, &h, &a1, &a2, &w1, &w2, &c, &cs,
                     &g, &ss, &cp}) {
      *id = add_person("P", std::to_string(next_name++));
    }
    children(gp1, gp2, {f});
    children(gp3, gp4, {m});
    children(f, m, {p, s});
    children(f, x, {h});
    children(a1, a2, {p});
    children(p, w1, {c});
    ok(store.find_or_create_relationship(p, w2));
    children(c, cs, {g});
    ok(store.find_or_create_relationship(s, ss));
    children(cp, std::nullopt, {cs});
  }
  // Each link is made with the nature "birth", also the one to a1 and a2, so the tests cannot tell
  // parent sets apart by nature. Without a second parent the couple holds one person, as with cp.
  void children(std::int64_t first, std::optional<std::int64_t> second, const Ids& kids) {
    const auto couple = ok(store.find_or_create_relationship(first, second));
    for (auto kid : kids) ok(store.add_child_to_relationship(couple, kid, "birth"));
  }
  Ids selected(const std::vector<FilterCondition>& conditions) {
    return ok(filters::evaluate(store, conditions)).ids;
  }
  static Ids sorted(Ids ids) {
    std::ranges::sort(ids);
    return ids;
  }

  int next_name = 0;
  std::int64_t gp1 = 0, gp2 = 0, gp3 = 0, gp4 = 0, f = 0, m = 0, x = 0, p = 0, s = 0, h = 0, a1 = 0,
               a2 = 0, w1 = 0, w2 = 0, c = 0, cs = 0, g = 0, ss = 0, cp = 0;
};

TEST_F(FilterEvaluation, AncestorGroupsFollowTheirOptions) {
  struct Case {
    FilterCondition condition;
    Ids ids;
  };
  // With 0 generations p still brings the spouses w1 and w2. One generation adds both parent sets
  // and x, the other spouse of f; preferred parents drop a1 and a2, and preferred spouses drop w2
  // and x. Descendants are counted from the ancestors reached and not from p: one generation down
  // from f and m adds s, h and ss, and c with cs appear only at two.
  const std::vector<Case> cases = {
      {ancestors(p, 0, false), {p, w1, w2}},
      {ancestors(p, 1, false), {p, f, m, a1, a2, w1, w2, x}},
      {ancestors(p, 1, true), {p, f, m, w1, w2, x}},
      {ancestors(p, 1, true, true), {p, f, m, w1}},
      {ancestors(p, 2, true, true), {p, f, m, w1, gp1, gp2, gp3, gp4}},
      {ancestors(p, 1, true, false, 1), {p, f, m, w1, w2, x, s, h, ss}},
      {ancestors(p, 1, true, false, 0), {p, f, m, w1, w2, x}},
      {ancestors(p, 1, true, false, 2), {p, f, m, w1, w2, x, s, h, ss, c, cs}},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(selected({one.condition}), sorted(one.ids))
        << filters::describe(store, one.condition);
  }
}

TEST_F(FilterEvaluation, PreferredParentsAreThePreferredSetElseTheFirst) {
  // The comparison yields 1 for the link to a1 and a2 and 0 for the other.
  // find_or_create_relationship has to return the couple made in SetUp, because a new id would
  // match no link of p and leave none preferred.
  ok(connection(store).execute(
      "UPDATE child_link SET preferred = (relationship_id = ?1) WHERE child_id=?2",
      {ok(store.find_or_create_relationship(a1, a2)), p}));
  EXPECT_EQ(selected({ancestors(p, 1, true, true)}), sorted({p, a1, a2, w1}));
  // With no link marked, the choice falls back to the first parent set, f and m.
  ok(connection(store).execute("UPDATE child_link SET preferred = 0 WHERE child_id=?1", {p}));
  EXPECT_EQ(selected({ancestors(p, 1, true, true)}), sorted({p, f, m, w1}));
}

TEST_F(FilterEvaluation, DescendantsWithTheirSpousesButNotTheirInLaws) {
  // The start person f is included, as are both partners m and x and the childless spouse w2. The
  // parent of cs, cp, stays out: a spouse is added without the spouse's own parents.
  EXPECT_EQ(selected({{FilterCondition::Descendants{f}}}),
            sorted({f, m, x, p, s, h, w1, w2, ss, c, cs, g}));
  EXPECT_EQ(selected({{FilterCondition::Descendants{g}}}), Ids{g});
}

TEST_F(FilterEvaluation, ACycleInTheDataEnds) {
  const auto y = add_person("Y", "Loop");
  const auto z = add_person("Z", "Loop");
  // Person y is a child of relationship 900, whose parent is z, and z is a child of 901, whose
  // parent is y. Each is thus the other's ancestor and descendant, and a walk that did not
  // remember whom it had met would go round for all 999 generations and, among descendants,
  // without end.
  ok(connection(store).execute_batch(
      "INSERT INTO relationship(id, person1_id) VALUES(900, " + std::to_string(z) + "), (901, " +
      std::to_string(y) + "); INSERT INTO child_link(child_id, relationship_id) " + "VALUES(" +
      std::to_string(y) + ", 900), (" + std::to_string(z) + ", 901)"));
  EXPECT_EQ(selected({ancestors(y, 999, false, false, 999)}), sorted({y, z}));
  EXPECT_EQ(selected({{FilterCondition::Descendants{y}}}), sorted({y, z}));
}

TEST_F(FilterEvaluation, ConditionsApplyInOrderToARunningSet) {
  const Ids all = selected({everybody()});
  // SetUp creates 19 people; adding one to the fixture changes this number.
  EXPECT_EQ(all.size(), 19u);
  Ids all_but_p = all;
  std::erase(all_but_p, p);
  EXPECT_EQ(selected({everybody(), person(p, false)}), all_but_p);
  // Excluding p from a set that is still empty does nothing, and the later condition brings p in.
  // The same two conditions in the other order leave p out.
  EXPECT_EQ(selected({person(p, false), everybody()}), all);
  EXPECT_EQ(selected({person(999, true)}), Ids{});
  EXPECT_EQ(selected({person(g, true), person(c, true)}), sorted({c, g}));

  // A condition that selects nobody still has its description, whereas an empty list of conditions
  // gives neither ids nor descriptions.
  const auto none = ok(filters::evaluate(store, {everybody(false)}));
  EXPECT_TRUE(none.ids.empty());
  EXPECT_EQ(none.descriptions, std::vector<std::string>{"Exclude all persons"});
  EXPECT_EQ(ok(filters::evaluate(store, {})), filters::FilterEvaluation{});

  // A criterion tests everybody, not only the running set.
  ok(connection(store).execute("UPDATE person SET sex='F' WHERE id IN (?1, ?2)", {m, w1}));
  const FilterCondition women = {FilterCondition::Criteria{true, criterion("sex", "equals", "f")}};
  EXPECT_EQ(selected({person(p, true), women}), sorted({p, m, w1}));
  const FilterCondition not_women = {
      FilterCondition::Criteria{false, criterion("sex", "equals", "f")}};
  // The exclusion matches m and w1. Only m is in the running set, so p is what remains.
  EXPECT_EQ(selected({person(p, true), person(m, true), not_women}), Ids{p});

  const FilterCondition broken = {FilterCondition::Criteria{true, criterion("nickname", "exists")}};
  // A criterion that fails makes the whole evaluation fail; the people gathered by the condition
  // before it are not returned.
  EXPECT_EQ(error_text(filters::evaluate(store, {everybody(), broken})),
            "Unknown filter subject: nickname");
}

TEST_F(FilterEvaluation, ColouredFiltersColourTheirPeopleInListOrder) {
  EXPECT_TRUE(ok(filters::smart_filter_colors(store)).empty());
  const auto one = [](const std::string& name, std::optional<std::string> color,
                      std::vector<FilterCondition> conditions) {
    filters::SmartFilter filter;
    filter.name = name;
    filter.color = std::move(color);
    filter.conditions = std::move(conditions);
    return filter;
  };
  const FilterCondition bad_date = {
      FilterCondition::Criteria{true, criterion("fact:BIRT", "before", "soon")}};
  // Person c is selected by "red", "blue" and "red again" but gets red once, at its first place.
  // The filter without a colour selects everybody and adds nothing. The one that fails on its date
  // is passed over, so nobody turns green and the other colours still arrive.
  const std::vector<filters::SmartFilter> saved = {
      one("red", "red", {person(g, true), person(c, true)}),
      one("plain", std::nullopt, {everybody()}),
      one("blue", "blue", {person(c, true)}),
      one("red again", "red", {person(c, true)}),
      one("broken", "green", {everybody(), bad_date}),
  };
  // Saved by hand: saving would refuse the broken filter.
  ok(store.set_setting("smart_filters", filters::smart_filters_json(saved)));
  EXPECT_EQ(ok(filters::smart_filter_colors(store)),
            (std::vector<filters::PersonColors>{{c, {"red", "blue"}}, {g, {"red"}}}));

  // Text that cannot be read as filters fails the whole call, unlike a readable filter whose
  // evaluation fails.
  ok(store.set_setting("smart_filters", "[{}]"));
  EXPECT_EQ(error_text(filters::smart_filter_colors(store)),
            "Saved filters are unreadable: missing field `name` at line 1 column 3");
}

TEST(FilterReplies, JsonFormsAreCompactInKeyOrder) {
  std::string out;
  // The replies are appended to one string, which shows that append_json keeps what is already
  // there and adds no separator.
  filters::append_json(out, filters::FilterEvaluation{{2, 5}, {"Include \"all\""}});
  filters::append_json(out, filters::PersonColors{5, {"red", "lightBlue"}});
  filters::append_json(out, filters::FilterEvaluation{});
  EXPECT_EQ(out, R"({"ids":[2,5],"descriptions":["Include \"all\""]})"
                 R"({"id":5,"colors":["red","lightBlue"]}{"ids":[],"descriptions":[]})");
}

TEST(FilterGraphSteps, ColoursOfAMapAndParentIds) {
  EXPECT_EQ(filters::colors_from_map({{4, {"red"}}}),
            (std::vector<filters::PersonColors>{{4, {"red"}}}));
  // The first link has no parents and yields nothing. The second gives 5 and 6, and the third
  // gives its one parent, 6, again: repeats are kept.
  const std::vector<filters::ParentPair> links = {
      {1, false, std::nullopt, std::nullopt}, {2, true, 5, 6}, {3, false, std::nullopt, 6}};
  EXPECT_TRUE(filters::graph_collect(std::span(links).first(1)).empty());
  EXPECT_EQ(filters::graph_collect(links), (Ids{5, 6, 6}));
}

}  // namespace
}  // namespace kvr_store
