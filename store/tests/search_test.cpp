/*
 * Checks how free text is turned into lists of people, places and sources. People are looked up by
 * word prefixes in the full-text index, with a plain listing as the fallback, while places and
 * sources are matched by substring. The fixture's helpers run a search, unwrap the result and keep
 * only ids or names in the order returned, so a comparison checks order as well as membership.
 * Tests that expect a failure call the search directly, and raw SQL sets up states such as a
 * damaged index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_store_testing/connection.hpp"
#include "people/queries_db.hpp"
#include "records_fixture.hpp"

namespace kvr_store::test {
namespace {

class SearchTest : public TreeTest {
 protected:
  std::vector<std::int64_t> found(const std::string& text, std::int64_t limit = 50) {
    std::vector<std::int64_t> ids;
    for (const auto& person : ok(queries::search_people(store, text, limit)))
      ids.push_back(person.id);
    return ids;
  }
  // Inserted with SQL so that the name and the display name can be given separately, which the
  // place test relies on.
  std::int64_t add_place(const std::string& name, const std::string& display) {
    ok(connection(store).execute("INSERT INTO place(name, display_name) VALUES(?1,?2)",
                                 {name, display}));
    return connection(store).last_insert_rowid();
  }
  std::vector<std::string> place_names(const std::string& text, std::int64_t limit = 50) {
    std::vector<std::string> names;
    for (const auto& place : ok(queries::search_places(store, text, limit)))
      names.push_back(place.name);
    return names;
  }
  std::vector<std::string> source_titles(const std::string& text, std::int64_t limit = 50) {
    std::vector<std::string> titles;
    for (const auto& source : ok(queries::search_sources(store, text, limit)))
      titles.push_back(source.title);
    return titles;
  }
};

// For "anne o'neil" each typed word must begin some word of the entry: Annette and O'Neill
// qualify, while Anne Neil has nothing starting with "o". Birth text is indexed too, so 1850 finds
// Mary.
TEST_F(SearchTest, EveryWordIsARequiredPrefix) {
  const auto anne = add_person("Anne", "O'Neill", Sex::Female);
  const auto annette = add_person("Annette", "O'Neil");
  add_person("Anne", "Neil");
  const auto born = add_person("Mary", "Smith-Jones");
  add_fact(person_target(born), "BIRT", "1850");

  EXPECT_EQ(found("anne o'neil"), (std::vector<std::int64_t>{anne, annette}));
  EXPECT_EQ(found("1850"), std::vector<std::int64_t>{born});
  EXPECT_EQ(found("smithjones"), std::vector<std::int64_t>{});  // the index keeps two tokens
  // The hyphen and the lone quote have a meaning in full-text query syntax, so they must not reach
  // the index as typed. What counts is the prefixes smith and jon.
  EXPECT_EQ(found("Smith- \"jon"), std::vector<std::int64_t>{born});
  EXPECT_TRUE(found("zebedee").empty());  // words that match nobody: no fallback

  const auto summary = ok(queries::search_people(store, "o'neill", 5));
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].display_name, "Anne O'Neill");
  EXPECT_EQ(summary[0].sex, Sex::Female);
}

// Three equal names rank the same, so id order decides and makes a limit of 2 predictable. A limit
// of 0 gives nothing, and -1 gives everyone because SQLite reads a negative LIMIT as no limit.
TEST_F(SearchTest, EqualRanksComeInIdOrderAndTheLimitIsBoundAsGiven) {
  const auto first = add_person("John", "Smith");
  const auto second = add_person("John", "Smith");
  const auto third = add_person("John", "Smith");
  EXPECT_EQ(found("john"), (std::vector<std::int64_t>{first, second, third}));
  EXPECT_EQ(found("john", 2), (std::vector<std::int64_t>{first, second}));
  EXPECT_TRUE(found("john", 0).empty());
  EXPECT_EQ(found("john", -1).size(), 3u);
}

// Punctuation alone holds no word to look up, so "--, ," is matched as plain text and finds only
// the name that contains it. Blank text, even three spaces, filters nothing.
TEST_F(SearchTest, NoWordFallsBackToTheListing) {
  const auto zed = add_person("Zed", "Able");
  const auto amy = add_person("Amy", "Baker");
  const auto dashed = add_person("Bo --, ,", "Cole");
  // The listing is in display-name order and matches the whole text inside the name.
  for (const std::string text : {"", "   "})
    EXPECT_EQ(found(text), (std::vector<std::int64_t>{amy, dashed, zed})) << text;
  EXPECT_EQ(found("", 1), std::vector<std::int64_t>{amy});
  EXPECT_EQ(found("--, ,"), std::vector<std::int64_t>{dashed});
}

// SQLite looks up an unqualified table name in the temp schema first, so a query on person reads
// the view. The view itself has to say main.person to reach the real table.
TEST_F(SearchTest, APrivatizedTreeNeverReadsTheIndex) {
  const auto anne = add_person("Anne", "Smith");
  // The privatized mode shadows `person` with a view that hides the living; the index still
  // holds their names, so reading it would give them away.
  ok(connection(store).execute_batch(
      "CREATE TEMP TABLE privatized_living(id INTEGER PRIMARY KEY);"
      "INSERT INTO privatized_living VALUES(" +
      std::to_string(anne) +
      ");"
      "CREATE TEMP VIEW person AS SELECT p.id, CASE WHEN l.id IS NULL THEN p.display_name"
      " ELSE 'Living Smith' END AS display_name, p.sex, p.birth_display, p.death_display"
      " FROM main.person p LEFT JOIN privatized_living l ON l.id = p.id;"
      // An index that cannot be read shows that the search keeps away from it.
      "UPDATE person_fts_data SET block = X'00' WHERE id > 10;"));
  // The view shows her as 'Living Smith', so her real first name finds nobody and the replacement
  // finds her.
  EXPECT_TRUE(found("anne").empty());
  EXPECT_EQ(found("living"), std::vector<std::int64_t>{anne});
}

// Damage met while reading the index is passed on as an error. Falling back to the listing here
// would hide it.
TEST_F(SearchTest, ADamagedIndexIsAFailureNotAShortList) {
  add_person("Anne", "Smith");
  ok(connection(store).execute_batch("UPDATE person_fts_data SET block = X'00' WHERE id > 10"));
  // Called directly because found() unwraps the result and so expects success.
  const auto result = queries::search_people(store, "anne", 10);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "database: database disk image is malformed");
}

// With the index table gone the search turns to the listing, which matches "anne" inside the
// display name and still leaves Bob out.
TEST_F(SearchTest, AnIndexThatCannotBeQueriedLeavesTheListing) {
  const auto anne = add_person("Anne", "Smith");
  add_person("Bob", "Smith");
  ok(connection(store).execute_batch("DROP TABLE person_fts"));
  EXPECT_EQ(found("anne"), std::vector<std::int64_t>{anne});
}

TEST_F(SearchTest, PlacesMatchNameOrDisplayNameWithUnderscoreAsWildcard) {
  add_place("acb", "");
  add_place("Boston", "Boston, Suffolk, Massachusetts");
  add_place("Zurich", "Z\xC3\xBCrich, Switzerland");
  add_place("a%b", "");

  // The underscore stands for any one character, so both the "c" and the "%" fit. The result is
  // not in order of insertion.
  EXPECT_EQ(place_names("a_b"), (std::vector<std::string>{"a%b", "acb"}));
  EXPECT_EQ(place_names("a%cb"), std::vector<std::string>{"acb"});  // "%" is dropped
  EXPECT_EQ(place_names("SUFFOLK"), std::vector<std::string>{"Boston"});
  EXPECT_EQ(place_names(" Boston"), std::vector<std::string>{});  // the text is not trimmed
  EXPECT_EQ(place_names("").size(), 4u);
  EXPECT_TRUE(place_names("", 0).empty());
  EXPECT_EQ(place_names("", -1).size(), 4u);
  // "Zur" matches the plain name only, since the display name has a u with umlaut, written as two
  // UTF-8 bytes. The display name still comes back unchanged.
  EXPECT_EQ(ok(queries::search_places(store, "Zur", 5))[0].display_name,
            "Z\xC3\xBCrich, Switzerland");
}

TEST_F(SearchTest, SourcesMatchTitleOrAuthorOnly) {
  auto census = titled("1850 Census");
  census.publisher_name = "National Archives";
  ok(store.create_master_source(census));
  auto parish = titled("Parish Register");
  parish.author = "Rev. Brown";
  ok(store.create_master_source(parish));

  EXPECT_EQ(source_titles("brown"), std::vector<std::string>{"Parish Register"});
  EXPECT_EQ(source_titles("census"), std::vector<std::string>{"1850 Census"});
  // The publisher is not searched, though the last check shows that it is returned with the
  // source.
  EXPECT_TRUE(source_titles("Archives").empty());
  // Both titles contain an "s", so the limit decides which one is left.
  EXPECT_EQ(source_titles("s", 1), std::vector<std::string>{"1850 Census"});
  const auto full = ok(queries::search_sources(store, "Census", 5));
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].publisher_name, "National Archives");
}

TEST_F(SearchTest, AnUnreadableSourceRowIsAFailure) {
  ok(store.create_master_source(titled("Good")));
  // SQL puts text into source_type, which makes the row unreadable. That one row fails the whole
  // search instead of being skipped, although "Good" can be read.
  ok(connection(store).execute_batch(
      "INSERT INTO master_source(title, source_type) VALUES('Bad', 'x')"));
  EXPECT_FALSE(queries::search_sources(store, "", 10));
}

}  // namespace
}  // namespace kvr_store::test
