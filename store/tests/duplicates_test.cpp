/*
 * Tests two read queries: the search for likely duplicate people and the listing of candidates for
 * a property. The duplicate tests build people through born and check which pairs come back, in
 * what order and under what limit. The candidate tests check NAME, which reads the name rows, and
 * fact tags, which read the facts of people and of their couples. The last test compares the query
 * with reference_candidates, a plain in-memory version, over rows chosen to be irregular.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::test {
namespace {

using Pair = std::pair<std::int64_t, std::int64_t>;

// Adds people with or without a birth year and reduces the duplicate query's answer to id pairs.
class DuplicatesTest : public EditTest {
 protected:
  // Without a year no BIRT fact is added, which is how the tests get a person whose birth year is
  // unknown.
  std::int64_t born(const std::string& given, const std::string& surname,
                    std::optional<std::string> year) {
    const auto id = add_person(given, surname);
    if (year) add_fact(person_target(id), "BIRT", *year);
    return id;
  }
  // Keeps the pairs in the order the query gave them, so comparing vectors also checks the
  // sorting.
  std::vector<Pair> pairs(std::int64_t limit = 1000) {
    std::vector<Pair> found;
    for (const auto& pair : ok(queries::duplicate_candidates(store, limit)))
      found.emplace_back(pair.a.id, pair.b.id);
    return found;
  }
};

TEST_F(DuplicatesTest, BirthYearsDecideWhichLookAlikesPair) {
  // same_birth_year has three states: true for equal years, false for years one apart, and empty
  // when either year is missing. For a case that does not pair it is not read.
  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> second;
    bool paired;
    std::optional<bool> same_birth_year;
  };
  // Years up to one apart still pair, in either direction, and two apart do not: 1850 and 1851
  // pair, 1850 and 1852 do not. A missing year rules nothing out.
  const std::vector<Case> cases = {
      {"1850", "1850", true, true},
      {"1850", "1851", true, false},
      {"1851", "1850", true, false},
      {"1850", "1852", false, std::nullopt},
      {"1850", std::nullopt, true, std::nullopt},
      {std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    // Empties the table between cases, so that people of an earlier case cannot add pairs to this
    // one.
    ok(connection(store).execute_batch("DELETE FROM person"));
    const auto a = born("John", "Smith", c.first);
    const auto b = born("Jack", "Smyth", c.second);  // same soundex, same initial
    const auto found = ok(queries::duplicate_candidates(store, 10));
    ASSERT_EQ(found.size(), c.paired ? 1u : 0u) << c.first.value_or("-");
    // An unpaired case has no first element to look at.
    if (!c.paired) continue;
    // The person added first, with the lower id, is side a of the pair.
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
  // The three share soundex L000 and the initial A, so three people give three pairs, sorted by
  // the first id and then the second. p9 has no year and therefore pairs with both others.
  EXPECT_EQ(pairs(), (std::vector<Pair>{{p3, p5}, {p3, p9}, {p5, p9}}));
  // The limit stops in the middle of a group, and is at least one.
  EXPECT_EQ(pairs(2), (std::vector<Pair>{{p3, p5}, {p3, p9}}));
  EXPECT_EQ(pairs(0), (std::vector<Pair>{{p3, p5}}));
  EXPECT_EQ(pairs(-5), (std::vector<Pair>{{p3, p5}}));
}

TEST_F(DuplicatesTest, OnlyTheHundredLowestIdsOfAGroupArePaired) {
  std::vector<std::int64_t> ids;
  // A group of 150 would give 11175 pairs. Cut to its first hundred members, it gives 100 * 99 / 2
  // = 4950.
  for (int i = 0; i < 150; ++i) ids.push_back(born("Tom", "Twin", std::nullopt));
  const auto later = born("Zoe", "Zimmer", std::nullopt);
  const auto later_too = born("Zak", "Zimmer", std::nullopt);
  // The limit is set far above the expected count, so it is the cap on the group that shortens the
  // list, not the limit.
  const auto found = pairs(100000);
  ASSERT_EQ(found.size(), 4950u + 1u);
  // ids[99] is the hundredth person. As the second id is the higher of a pair, checking it alone
  // covers both.
  for (std::size_t k = 0; k < 4950; ++k) EXPECT_LE(found[k].second, ids[99]);
  EXPECT_EQ(found.back(), (Pair{later, later_too}));  // the next group still comes
}

TEST_F(DuplicatesTest, AnUnreadableRowIsAFailureNotAShorterList) {
  born("John", "Smith", "1850");
  const auto broken = born("Jack", "Smith", "1850");
  // SQLite stores the text even in an integer column, because it cannot be converted to a number.
  // Reading the year then fails, and the query must report this instead of leaving the person out.
  ok(connection(store).execute("UPDATE person SET birth_year='soon' WHERE id=?1", {broken}));
  EXPECT_FALSE(queries::duplicate_candidates(store, 10));
}

// Adds nothing to EditTest; it only gives the candidate tests a suite name of their own.
class IndividualCandidatesTest : public EditTest {};

TEST_F(IndividualCandidatesTest, NamesListEveryNameAndNickname) {
  auto full = PersonName::simple("John", "Smith");
  full.prefix = "Dr.";
  full.suffix = "Jr";
  // The surrounding blanks must be trimmed in the result, where the nickname stands as an entry of
  // its own right after the name it belongs to.
  full.nickname = "  Jack ";
  full.preferred = true;
  auto other = name_of("John", "Smith", NameKind::Alternate);
  const auto john = ok(store.create_person({{full, other}, Sex::Male, false}));
  const auto plain = add_person("Mary", "Lee");
  const auto nameless = add_person("Temp", "Name");
  // Leaves a name row without any usable text. The person then has nothing to list and must be
  // missing from the result.
  ok(connection(store).execute(
      "UPDATE person_name SET given=NULL, surname=NULL, nickname='   ' WHERE person_id=?1",
      {nameless}));

  // The word NAME is recognised in any letter case, unlike the fact tags in the next test.
  for (const std::string property : {"NAME", "Name", "name"}) {
    const auto found = ok(queries::find_individual_candidates(store, property));
    ASSERT_EQ(found.size(), 2u) << property;
    EXPECT_EQ(found[0].id, john);
    // The preferred name comes first with its prefix and suffix, then its nickname, then the
    // alternate name.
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
  // A fact of a couple counts for both partners, so husband and wife each list this date and
  // place.
  add_fact(LinkTarget{LinkTargetKind::Relationship, marriage}, "MARR", "1870", "Boston");
  FactInput described;
  described.owner = person_target(loner);
  described.tag = "MARR";
  described.description = "  by the river ";
  // A blank date is dropped, while the description is listed with its blanks untouched.
  described.date_text = "   ";
  ok(store.upsert_fact(described));

  const auto found = ok(queries::find_individual_candidates(store, "MARR"));
  ASSERT_EQ(found.size(), 3u);
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(found[i].dates, std::vector<std::string>{"1870"});
    EXPECT_EQ(found[i].texts, std::vector<std::string>{"Boston"});
  }
  // Candidates come in ascending person id, whether their fact was their own or their couple's.
  EXPECT_EQ(found[0].id, husband);
  EXPECT_EQ(found[1].id, wife);
  EXPECT_EQ(found[2].id, loner);
  EXPECT_TRUE(found[2].dates.empty());
  EXPECT_EQ(found[2].texts, std::vector<std::string>{"  by the river "});  // kept as stored

  // Tags are compared exactly, so the lower-case form finds nothing.
  EXPECT_TRUE(ok(queries::find_individual_candidates(store, "marr")).empty());
}

// The candidates as the first form of the query found them, a whole table at a time: the
// reference the one-walk form must equal.
std::vector<queries::IndividualCandidate> reference_candidates(Store& store,
                                                               std::string_view property) {
  namespace unicode = kvr_core::unicode;
  // The map keeps the people in ascending id, which gives the final list its order without a sort.
  std::map<std::int64_t, queries::IndividualCandidate> people;
  auto& db = connection(store);
  ok(db.query("SELECT id, display_name, birth_display, death_display FROM person", {},
              [&](const sqlite::Row& row) -> Result<void> {
                queries::IndividualCandidate c;
                c.id = *row.get_int64(0);
                c.display_name = row.get_optional_text(1)->value_or("");
                c.birth = *row.get_optional_text(2);
                c.death = *row.get_optional_text(3);
                people.emplace(c.id, std::move(c));
                return {};
              }));
  // Drops missing and blank texts but stores the others untrimmed, so a description keeps its
  // outer blanks.
  const auto add = [](std::vector<std::string>& list, const std::optional<std::string>& text) {
    if (text && !unicode::is_blank(*text)) list.push_back(*text);
  };
  if (unicode::equals_ignore_ascii_case(property, "NAME")) {
    // Joining with || gives NULL when one side is NULL, so COALESCE drops an absent prefix
    // together with its space. Sorting by preferred first puts a flag of 3 before 2 and 1, and the
    // id settles ties.
    ok(db.query(
        "SELECT person_id, TRIM(COALESCE(prefix||' ','')||COALESCE(given,'')||' '||"
        "COALESCE(surname,'')||COALESCE(' '||suffix,'')), nickname FROM person_name "
        "ORDER BY preferred DESC, id",
        {}, [&](const sqlite::Row& row) -> Result<void> {
          const auto found = people.find(*row.get_int64(0));
          // A name whose person is not in the map is skipped.
          if (found == people.end()) return {};
          // The SQL leaves two spaces where a middle part is empty; collapsing them makes the name
          // read normally, and a name of blanks only becomes empty and is not listed.
          auto name = unicode::collapse_white_space(row.get_optional_text(1)->value_or(""));
          if (!name.empty()) found->second.names.push_back(name);
          const auto nickname = *row.get_optional_text(2);
          if (nickname && !unicode::is_blank(*nickname))
            found->second.names.emplace_back(unicode::trim(*nickname));
          return {};
        }));
  } else {
    // The first three columns are possible owners: the person for a person's fact, or both
    // partners for a couple's. The CASE and the LEFT JOIN leave the columns that do not apply
    // NULL. A place gives its name, or its display name when it has none.
    ok(
        db.query("SELECT CASE WHEN f.target_kind='person' THEN f.target_id END, r.person1_id, "
                 "r.person2_id, f.date_text, COALESCE(pl.name, pl.display_name), f.description "
                 "FROM fact f LEFT JOIN relationship r ON f.target_kind='relationship' AND "
                 "r.id=f.target_id LEFT JOIN place pl ON pl.id=f.place_id WHERE f.tag=?1 "
                 "ORDER BY f.id",
                 {property}, [&](const sqlite::Row& row) -> Result<void> {
                   for (int i = 0; i < 3; ++i) {
                     const auto owner = *row.get_optional_int64(i);
                     const auto found = owner ? people.find(*owner) : people.end();
                     // Passes over an unused owner column, an empty partner place and an owner who
                     // no longer exists.
                     if (found == people.end()) continue;
                     add(found->second.dates, *row.get_optional_text(3));
                     add(found->second.texts, *row.get_optional_text(4));
                     add(found->second.texts, *row.get_optional_text(5));
                   }
                   return {};
                 }));
  }
  std::vector<queries::IndividualCandidate> listed;
  // People for whom nothing was collected are left out, as the query leaves them out.
  for (auto& [id, c] : people)
    if (!c.names.empty() || !c.dates.empty() || !c.texts.empty()) listed.push_back(std::move(c));
  return listed;
}

// Appends the candidates one after another to a single string, so the comparison also covers the
// JSON output, where a difference in any written field would show.
std::string json_of(const std::vector<queries::IndividualCandidate>& candidates) {
  std::string out;
  for (const auto& candidate : candidates) queries::append_json(out, candidate);
  return out;
}

// Rows written out of order and in every awkward shape: names added to earlier people later,
// preferred flags of several values, blank and absent parts, a couple with one partner, facts
// of a person and of couples interleaved, places with and without a name, a fact whose owner is
// gone.
TEST_F(IndividualCandidatesTest, EqualsTheReferenceOnAwkwardRows) {
  const auto ann = add_person("Ann", "Ash");
  const auto bob = add_person("  Bob  ", "");
  const auto cy = add_person("Cy", "Cole");
  const auto dee = add_person("Dee", "Dunn");
  // Gives one person a birth text and no death text, so the copying of these two fields is
  // compared with both a value and NULL.
  ok(connection(store).execute_batch(
      "UPDATE person SET birth_display='1 Jan 1900', death_display=NULL WHERE id=" +
      std::to_string(bob)));
  // The values are raw SQL in column order from kind to preferred, which lets a row hold NULLs and
  // flags that add_person would not be asked for.
  const auto name = [&](std::int64_t person, const std::string& values) {
    exec_id(
        "INSERT INTO person_name(person_id, kind, prefix, given, surname, suffix, nickname, "
        "preferred) VALUES(" +
        std::to_string(person) + "," + values + ")");
  };
  name(ann, "'alternate', NULL, 'Anna', 'Ashe', NULL, ' Nan ', 0");
  name(dee, "'primary', 'Sir', NULL, NULL, 'III', NULL, 2");
  // Every text part here is blank, so this row must add neither a name nor a nickname although it
  // is flagged as preferred.
  name(ann, "'alternate', ' ', ' ', ' ', ' ', '   ', 1");
  name(bob, "'alternate', NULL, NULL, 'Bee', NULL, 'Bobby', 1");
  name(ann, "'alternate', 'Dr.', 'A.', 'Ash', 'Jr', NULL, 3");
  // Takes away both parts of Cy's name, leaving a person whose name row exists but has no text in
  // them.
  ok(
      connection(store).execute_batch("UPDATE person_name SET given=NULL, surname=NULL WHERE "
                                      "person_id=" +
                                      std::to_string(cy)));
  const auto ann_bob = couple(ann, bob);
  const auto cy_alone = exec_id("INSERT INTO relationship(person1_id, person2_id) VALUES(NULL," +
                                std::to_string(cy) + ")");
  // Both names are filled, so the listed text must be "Oslo" and not the longer display name.
  const auto named = exec_id("INSERT INTO place(name, display_name) VALUES('Oslo', 'Oslo, NO')");
  // The rest argument holds the date, the place id and the description as raw SQL, in that order.
  const auto fact = [&](const std::string& kind, std::int64_t target, const std::string& tag,
                        const std::string& rest) {
    exec_id(
        "INSERT INTO fact(target_kind, target_id, tag, date_text, place_id, description) "
        "VALUES('" +
        kind + "'," + std::to_string(target) + ",'" + tag + "'," + rest + ")");
  };
  fact("person", dee, "MARR", "'1890', NULL, NULL");
  fact("relationship", ann_bob, "MARR", "'1880', " + std::to_string(named) + ", ' church '");
  // Ann also gets the couple's dates, so her texts come from interleaved facts and must stay in
  // the order of the fact ids.
  fact("person", ann, "MARR", "'  ', NULL, 'again'");
  fact("relationship", cy_alone, "MARR", "NULL, NULL, 'alone'");
  // No person has this id; the fact must neither create a candidate nor stop the query.
  fact("person", 9999, "MARR", "'1700', NULL, 'nobody'");
  fact("relationship", ann_bob, "MARR", "'1885', NULL, NULL");
  fact("person", bob, "OCCU", "NULL, NULL, 'Smith'");
  // In ascending people, one met again after another.
  fact("person", ann, "EVEN", "'1901', NULL, NULL");
  fact("person", bob, "EVEN", "'1902', NULL, NULL");
  fact("relationship", ann_bob, "EVEN", "'1903', NULL, 'both'");

  // Covers NAME in two spellings, tags with matches, a tag in the wrong case and one that no fact
  // has.
  for (const std::string property : {"NAME", "name", "MARR", "OCCU", "EVEN", "marr", "NONE"}) {
    const auto expected = reference_candidates(store, property);
    const auto found = ok(queries::find_individual_candidates(store, property));
    EXPECT_EQ(found, expected) << property;
    EXPECT_EQ(json_of(found), json_of(expected)) << property;
  }
  // Guards against both sides being equal only because both are empty: Ann, Bob, Cy and Dee each
  // have a MARR fact of their own or through a couple.
  EXPECT_EQ(ok(queries::find_individual_candidates(store, "MARR")).size(), 4u);
}

}  // namespace
}  // namespace kvr_store::test
