/*
 * Checks the tool commands for sound codes, relationships and date arithmetic, both by direct
 * calls and through the dispatcher that takes and returns JSON. Where both routes are tried, the
 * dispatcher's text is compared with reply_json of the direct result, so the JSON layout need not
 * be spelled out here. Tests that need people build a tree first, and Family adds ten linked
 * persons for the relationship tests. Without an open tree the tools differ: the sound code and
 * the dates still answer, while relationships are refused.
 */
#include "commands/tool_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "commands/reply_json.hpp"
#include "edit_fixture.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using kivora_app::commands::reply_json;
using kivora_app::test_calls::EditTree;
using kvr_core::model::PersonSummary;

// A successful creation answers with the bare id as text. A failed one is recorded and gives 0,
// because std::stoll would throw on an error message.
std::int64_t id_of(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.text;
  return answer.ok ? std::stoll(answer.text) : 0;
}

// Keeps the order of the list, so comparing ids checks the sorting as well.
std::vector<std::int64_t> ids(const std::vector<PersonSummary>& people) {
  std::vector<std::int64_t> out;
  for (const auto& p : people) out.push_back(p.id);
  return out;
}

TEST(ToolsSoundex, CodeAlwaysMatchesWhenThereIsATree) {
  EditTree t;
  // Robert and rupert share a code: R, then b or p as 1, r as 6 and t as 3, giving R163. Rubin has
  // b as 1 and n as 5, giving R150, and must not match.
  const auto robert = t.person("Ann", "Robert");
  const auto rupert = t.person("Bob", "rupert");
  t.person("Cy", "Rubin");
  const auto reply = tools::tools_soundex("Rupert", t.state);
  EXPECT_EQ(reply.code, "R163");
  EXPECT_EQ(ids(reply.matches), (std::vector<std::int64_t>{robert, rupert}));
  // Through the dispatcher, JSON in and out.
  const auto answer = t.run("main", "tools_soundex", R"({"name":"Robert"})");
  EXPECT_EQ(answer, (Answer{true, reply_json(reply)}));

  // Digits and signs hold no letter to code, so both the code and the list are empty.
  EXPECT_EQ(tools::tools_soundex("1850 -", t.state), (tools::SoundexMatches{"", {}}));
  // An empty code runs no query, so a tree whose person table cannot be read still answers.
  t.store([](kvr_store::Store& s) {
    // Renaming the table makes a query on person fail. The empty name below still answers, and
    // "Robert" keeps its code with no matches instead of turning into an error.
    ASSERT_TRUE(connection(s).execute("ALTER TABLE person RENAME TO p"));
  });
  EXPECT_EQ(tools::tools_soundex("", t.state), (tools::SoundexMatches{"", {}}));
  EXPECT_EQ(tools::tools_soundex("Robert", t.state), (tools::SoundexMatches{"R163", {}}));
}

TEST(ToolsSoundex, NoTreeGivesTheCodeAndNoMatches) {
  test_calls::TreeApp t;
  EXPECT_EQ(t.run("main", "tools_soundex", R"({"name":"Rupert"})"),
            (Answer{true, R"({"code":"R163","matches":[]})"}));
}

TEST(ToolsSoundex, TheFirstTwoHundredByDisplayNameIgnoringCase) {
  EditTree t;
  std::vector<std::pair<std::string, std::int64_t>> people;
  t.store([&](kvr_store::Store& s) {
    // Ten more than the 200 that are returned. 37 shares no factor with 210, so i * 37 % 210
    // yields each number once, out of order: a037, B074, a111 and so on. Creation order therefore
    // cannot pass for name order.
    for (int i = 0; i < 210; ++i) {
      // Mixed case, so that a case-sensitive order would differ.
      std::string given = fmt::format("{}{:03}", i % 2 ? 'a' : 'B', (i * 37) % 210);
      kvr_store::PersonInput input;
      input.names.push_back(kvr_core::model::PersonName::simple(given, "Lee"));
      const auto id = *kvr_store::editing::create_person(s, input);
      people.emplace_back(s.person_summary(id)->display_name, id);
    }
  });
  auto folded = [](std::string text) {
    // Takes unsigned char because std::tolower is undefined for negative values, which a plain
    // char can hold.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  std::ranges::sort(people, {}, [&](const auto& p) { return folded(p.first); });
  std::vector<std::int64_t> expected;
  // Folded, the 105 names with a come first and 95 of those with B follow. A case-sensitive order
  // would put the B names first.
  for (std::size_t i = 0; i < 200; ++i) expected.push_back(people[i].second);
  EXPECT_EQ(ids(tools::tools_soundex("Lee", t.state).matches), expected);
}

// Grandparents G and H; their sons F and U; F and M have A; U alone has C; M alone has K by
// adoption; A married S; Z stands apart.
struct Family : EditTree {
  std::int64_t g, h, f, u, m, a, c, k, s, z;
  std::int64_t make(std::string_view given, std::string_view sex) {
    return id_of(run("main", "create_person_quick",
                     fmt::format(R"({{"given":"{}","surname":"Lee","sex":"{}"}})", given, sex)));
  }
  // A parent who is not given is left out of the JSON altogether. For child 7 with father 4 alone
  // the payload is {"childId":7,"fatherId":4}; doubled braces in the format strings stand for
  // single ones.
  void parents(std::int64_t child, std::optional<std::int64_t> father,
               std::optional<std::int64_t> mother) {
    std::string payload = fmt::format(R"({{"childId":{})", child);
    if (father) payload += fmt::format(R"(,"fatherId":{})", *father);
    if (mother) payload += fmt::format(R"(,"motherId":{})", *mother);
    ASSERT_TRUE(run("main", "set_parents", payload + "}").ok);
  }
  Family() {
    g = make("Gus", "M");
    h = make("Hilda", "F");
    f = make("Fred", "M");
    u = make("Ulf", "M");
    m = make("Mia", "F");
    a = make("Ann", "F");
    c = make("Cora", "F");
    k = make("Kim", "M");
    s = make("Sam", "M");
    z = make("Zed", "M");
    parents(f, g, h);
    parents(u, g, h);
    parents(a, f, m);
    parents(c, u, std::nullopt);
    parents(k, std::nullopt, m);
    // The second partner's link carries the mother nature, the first partner's the father's.
    store([&](kvr_store::Store& st) {
      EXPECT_TRUE(connection(st).execute(
          "UPDATE child_link SET father_nature='birth', mother_nature='adopted' WHERE child_id=?1",
          {k}));
    });
    EXPECT_TRUE(run("main", "link_spouse",
                    fmt::format(R"({{"personId":{},"spouseId":{},"status":"married"}})", a, s))
                    .ok);
  }
  // A refused request is recorded as a failure and replaced by an empty report, so the caller can
  // go on reading fields.
  tools::RelationshipReport relate(std::int64_t first, std::int64_t second) {
    auto report = tools::tools_relationship(first, second, state);
    EXPECT_TRUE(report) << report.error();
    return report.value_or(tools::RelationshipReport{});
  }
};

TEST(ToolsRelationship, FindingsOnARealTree) {
  Family t;
  struct Case {
    std::int64_t first, second;
    std::string term, kind;
    std::vector<std::int64_t> path;
    std::optional<std::string> nature;
  };
  // The term says what the second person is to the first: from F to A it is "daughter", from A to
  // F "father". The path runs from first to second with both included, so the son-in-law is
  // reached as F, A, S.
  const Case cases[] = {
      {t.f, t.a, "daughter", "blood", {t.f, t.a}, std::nullopt},
      {t.a, t.f, "father", "blood", {t.a, t.f}, std::nullopt},
      {t.c, t.u, "father", "blood", {t.c, t.u}, std::nullopt},
      {t.m, t.k, "son", "blood", {t.m, t.k}, "adopted"},
      {t.f, t.s, "son-in-law", "in-law", {t.f, t.a, t.s}, std::nullopt},
      {t.a, t.s, "husband", "spouse", {t.a, t.s}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto report = t.relate(c.first, c.second);
    ASSERT_FALSE(report.relationships.empty()) << c.term;
    const auto& found = report.relationships.front();
    EXPECT_EQ(found.term, c.term);
    EXPECT_EQ(found.kind, c.kind) << c.term;
    EXPECT_EQ(ids(found.path), c.path) << c.term;
    EXPECT_EQ(found.nature, c.nature) << c.term;
    EXPECT_EQ(report.first.id, c.first);
    EXPECT_EQ(report.second.id, c.second);
  }
  // Cousins through the one-partner couple share both grandparents of the full couple.
  const auto cousins = t.relate(t.a, t.c);
  ASSERT_EQ(cousins.relationships.size(), 1u);
  const auto& cousin = cousins.relationships.front();
  EXPECT_EQ(cousin.kind, "blood");
  // Each cousin is two generations below the shared couple: A through F, and C through U.
  EXPECT_EQ(cousin.generations, (std::array<std::uint32_t, 2>{2, 2}));
  auto common = ids(cousin.common_ancestors);
  // Sorted because the test does not fix which grandparent is named first.
  std::ranges::sort(common);
  EXPECT_EQ(common, (std::vector<std::int64_t>{t.g, t.h}));
  EXPECT_EQ(cousin.path.front().display_name, "Ann Lee");
  EXPECT_EQ(cousin.path.back().id, t.c);
  // U's one-partner couple is no couple: C has no step-mother or the like.
  for (const auto& r : t.relate(t.c, t.h).relationships) EXPECT_EQ(r.kind, "blood");
}

TEST(ToolsRelationship, SelfNoneUnknownAndNoTree) {
  Family t;
  const auto self = t.relate(t.a, t.a);
  ASSERT_EQ(self.relationships.size(), 1u);
  EXPECT_EQ(self.relationships[0].kind, "self");
  EXPECT_EQ(self.first, self.second);
  EXPECT_EQ(self.first.display_name, "Ann Lee");

  // Z has no links, yet this is a success: the list is empty and both people are still filled in.
  const auto none = t.relate(t.a, t.z);
  EXPECT_TRUE(none.relationships.empty());
  EXPECT_EQ(none.second.display_name, "Zed Lee");

  // 999 is higher than any id in this small tree. It is tried in each position, since either
  // person may be the unknown one.
  EXPECT_EQ(t.run("main", "tools_relationship", fmt::format(R"({{"first":{},"second":999}})", t.a)),
            (Answer{false, "person not found"}));
  EXPECT_EQ(t.run("main", "tools_relationship", fmt::format(R"({{"first":999,"second":{}}})", t.a)),
            (Answer{false, "person not found"}));
  const auto answer =
      t.run("main", "tools_relationship", fmt::format(R"({{"first":{},"second":{}}})", t.a, t.f));
  EXPECT_EQ(answer, (Answer{true, reply_json(t.relate(t.a, t.f))}));
  EXPECT_EQ(t.run("other", "tools_relationship", R"({"first":1,"second":2})"),
            (Answer{false, "no tree is open"}));
}

TEST(ToolsDateFromAge, AnswersWithoutATree) {
  test_calls::TreeApp t;
  namespace date_calc = kvr_core::date_calc;
  // The expected value comes from the library itself, so this checks how the command passes its
  // arguments on. The JSON leaves out days and monthFirst, which must then act as no value and
  // false.
  const auto expected = date_calc::date_from_age("12 Mar 1900", 30, 2, std::nullopt,
                                                 date_calc::AgeDirection::birth, false);
  ASSERT_TRUE(expected);
  EXPECT_EQ(t.run("main", "tools_date_from_age",
                  R"({"date":"12 Mar 1900","years":30,"months":2,"direction":"birth"})"),
            (Answer{true, reply_json(*expected)}));
  const auto refused = date_calc::date_from_age("soon", 1, std::nullopt, std::nullopt,
                                                date_calc::AgeDirection::event, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(t.run("main", "tools_date_from_age",
                  R"({"date":"soon","years":1,"direction":"event","monthFirst":true})"),
            (Answer{false, refused.error().message()}));
  // "death" is not an accepted direction. Only the refusal is checked, not its wording.
  EXPECT_FALSE(
      t.run("main", "tools_date_from_age", R"({"date":"1900","years":1,"direction":"death"})").ok);
  const auto difference = date_calc::date_difference("1900", "1950", false);
  ASSERT_TRUE(difference);
  EXPECT_EQ(t.run("main", "tools_date_difference", R"({"first":"1900","second":"1950"})"),
            (Answer{true, reply_json(*difference)}));
}

}  // namespace
