/*
 * The tests compare the cached columns on a person row with the same values worked out again from
 * the name and fact rows. stored_cache reads what the store wrote, fresh_cache applies the rules
 * on its own, and expect_consistent compares the two and checks the full-text index as well. Some
 * tests go through the store's write calls, with the cache kept up at once, deferred until a
 * flush, or computed before the rows exist. Others change names or facts by plain SQL and then
 * call refresh_person_cache before they look.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kvr_core/date.hpp"
#include "kvr_core/phonetic.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::NameKind;
using kvr_core::model::PersonName;
using kvr_core::model::Sex;
using test::name_of;
using test::ok;
using test::person_target;

// The cached columns of one person, as stored or as the test works them out itself.
struct Cache {
  std::string display_name;
  std::string soundex;
  std::string given_initial;
  // An empty optional stands for SQL NULL. The sort key can be set while the year is empty, when
  // no year can be read from the key.
  std::optional<std::string> birth_display, birth_sort;
  std::optional<std::int64_t> birth_year;
  std::optional<std::string> death_display, death_sort;
  std::optional<std::int64_t> death_year;
  bool operator==(const Cache&) const = default;
};

// The cache of a person without birth and death facts.
Cache name_cache(std::string display_name, std::string soundex, std::string given_initial) {
  Cache cache;
  cache.display_name = std::move(display_name);
  cache.soundex = std::move(soundex);
  cache.given_initial = std::move(given_initial);
  return cache;
}

// GoogleTest uses this operator to print a readable line when two caches differ; "-" marks an
// empty column.
std::ostream& operator<<(std::ostream& out, const Cache& c) {
  return out << "{" << c.display_name << "|" << c.soundex << "|" << c.given_initial << "|"
             << c.birth_display.value_or("-") << "|" << c.birth_sort.value_or("-") << "|"
             << (c.birth_year ? std::to_string(*c.birth_year) : "-") << "|"
             << c.death_display.value_or("-") << "|" << c.death_sort.value_or("-") << "|"
             << (c.death_year ? std::to_string(*c.death_year) : "-") << "}";
}

Cache stored_cache(Store& store, std::int64_t id) {
  return ok(connection(store).query_row<Cache>(
      "SELECT display_name, soundex, given_initial, birth_display, birth_sort, birth_year, "
      "death_display, death_sort, death_year FROM person WHERE id = ?1",
      {id}, [](const sqlite::Row& row) -> Result<Cache> {
        // The members are filled by position, so the SELECT list, the row indexes and the member
        // order of Cache must change together.
        return Cache{
            *row.get_text(0),          *row.get_text(1),          *row.get_text(2),
            *row.get_optional_text(3), *row.get_optional_text(4), *row.get_optional_int64(5),
            *row.get_optional_text(6), *row.get_optional_text(7), *row.get_optional_int64(8)};
      }));
}

// The cache worked out from the person's rows with the test's own reading of the rules.
Cache fresh_cache(Store& store, std::int64_t id) {
  struct Name {
    std::int64_t id;
    bool preferred, primary;
    std::string prefix, given, surname, suffix, nickname;
  };
  std::vector<Name> names;
  ok(connection(store).query(
      "SELECT id, preferred, kind, COALESCE(prefix,''), COALESCE(given,''), "
      "COALESCE(surname,''), COALESCE(suffix,''), COALESCE(nickname,'') FROM person_name "
      "WHERE person_id = ?1",
      {id}, [&](const sqlite::Row& r) -> Result<void> {
        names.push_back({*r.get_int64(0), *r.get_int64(1) == 1, *r.get_text(2) == "primary",
                         *r.get_text(3), *r.get_text(4), *r.get_text(5), *r.get_text(6),
                         *r.get_text(7)});
        return {};
      }));
  // false sorts before true, hence the negated flags. A preferred alternate with id 5 gives
  // (false, true, 5) and comes before a plain primary with id 3, (true, false, 3). The query has
  // no ORDER BY, so this sort alone decides which name is chosen.
  std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
    return std::tuple(!a.preferred, !a.primary, a.id) < std::tuple(!b.preferred, !b.primary, b.id);
  });
  Cache cache;
  if (!names.empty()) {
    const Name& n = names.front();
    // Joins the filled parts with single spaces. A part that is just a space counts as filled, so
    // the nickname is used when all four parts are truly empty.
    for (const std::string* part : {&n.prefix, &n.given, &n.surname, &n.suffix})
      if (!part->empty()) cache.display_name += (cache.display_name.empty() ? "" : " ") + *part;
    if (cache.display_name.empty()) cache.display_name = n.nickname;
    cache.soundex = kvr_core::phonetic::soundex(n.surname);
    // The first character is taken before lower-casing, so the result can be longer than one
    // character: "İ" becomes "i" plus a combining dot.
    cache.given_initial = kvr_core::unicode::to_lower(kvr_core::unicode::take_chars(n.given, 1));
  }
  // Fills the three columns of one event from the preferred fact with that tag, taking the lowest
  // id if several are preferred.
  const auto event = [&](const char* tag, auto& display, auto& sort, auto& year) {
    auto text = connection(store).query_optional<std::optional<std::string>>(
        "SELECT date_text FROM fact WHERE target_kind = 'person' AND target_id = ?1 AND "
        "tag = ?2 AND preferred = 1 ORDER BY id LIMIT 1",
        {id, tag}, [](const sqlite::Row& r) { return r.get_optional_text(0); });
    // The first test catches a missing row, the second a row whose date is NULL. Either way the
    // three columns stay empty.
    if (!*text || !**text) return;
    display = **text;
    sort = kvr_core::date::parse_date(*display).sort_keys().first;
    // The year is the eight characters after the first one: "0000019100101" gives "00001910",
    // which is 1910.
    if (sort) year = std::stoll(sort->substr(1, 8));
  };
  event("BIRT", cache.birth_display, cache.birth_sort, cache.birth_year);
  event("DEAT", cache.death_display, cache.death_sort, cache.death_year);
  return cache;
}

class PersonCache : public test::TreeTest {
 protected:
  // The stored cache equals the fresh one, and the full-text index agrees with the rows.
  void expect_consistent(std::int64_t id, const std::string& step) {
    const Cache stored = stored_cache(store, id);
    EXPECT_EQ(stored, fresh_cache(store, id)) << step;
    // This insert is a command to SQLite's full-text module and adds no row. It returns an error
    // if the index is found inconsistent.
    ok(connection(store).execute_batch(
        "INSERT INTO person_fts(person_fts) VALUES('integrity-check')"));
    // Looks up the words of the display name one by one. The double quotes make a word such as
    // "Dr." plain text instead of query syntax. A person without a display name has no words to
    // look up.
    for (const auto& word : kvr_core::unicode::split_white_space(stored.display_name)) {
      EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH '\"" +
                         std::string(word) + "\"' AND rowid = " + std::to_string(id)),
                1)
          << step << ": " << word;
    }
  }
  // Replaces the whole list of names, and also resets the sex to Unknown and the person to not
  // private.
  void set_names(std::int64_t id, std::vector<PersonName> names) {
    ok(store.update_person(id, {std::move(names), Sex::Unknown, false}));
  }
};

TEST_F(PersonCache, StaysRightThroughEveryWritePath) {
  const auto id = add_person("Johan", "Berg");
  expect_consistent(id, "created");
  const auto birth = add_fact(person_target(id), "BIRT", " 12 Mar 1850 ", "Oslo, Norway");
  expect_consistent(id, "birth added");
  // Added as not preferred, so the cache must go on showing the first birth.
  const auto second_birth = add_fact(person_target(id), "BIRT", "1851", std::nullopt, false);
  expect_consistent(id, "unpreferred birth added");
  ok(store.set_preferred_fact(second_birth));
  expect_consistent(id, "other birth preferred");
  const auto death = add_fact(person_target(id), "DEAT", "BEF 1 JAN 1920");
  expect_consistent(id, "death added");

  FactInput moved{person_target(id), "DEAT",       "ABT 1849", std::nullopt,
                  std::nullopt,      std::nullopt, false,      false};
  // The edit takes two calls, the row update and then the refresh for the fact's owner, and the
  // cache is compared after both.
  ok(store.update_fact_row(second_birth, moved));  // the preferred birth becomes a death
  ok(store.refresh_after_fact_edit(person_target(id), second_birth));
  expect_consistent(id, "birth moved to death");
  // Read directly because the comparison could miss a flag left behind: with two preferred deaths,
  // the lower id would win in both caches.
  EXPECT_EQ(count_of("SELECT preferred FROM fact WHERE id = " + std::to_string(death)), 0);

  // Makes the first birth the preferred one again, so the new date given next is the one the cache
  // must show.
  ok(store.set_preferred_fact(birth));
  FactInput redated{person_target(id),
                    "BIRT",
                    "FROM 1700 TO 1710",
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    false,
                    false};
  ok(store.update_fact_row(birth, redated));
  ok(store.refresh_after_fact_edit(person_target(id), birth));
  expect_consistent(id, "birth redated");

  // Neither name asks to be preferred, so the primary "Émile Dupont" is chosen over the alternate
  // listed before it.
  set_names(id, {name_of("Jan", "Åberg", NameKind::Alternate), name_of("Émile", "Dupont")});
  expect_consistent(id, "names replaced");
  // Replacing the names must also take the old words out of the index, not just add the new ones.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH 'Johan'"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH 'Dupont'"), 1);
  set_names(id, {});
  expect_consistent(id, "names removed");
  // Removing the names leaves the birth alone. For the range 1700 to 1710 the first sort key
  // counts, so the year is 1700.
  EXPECT_EQ(stored_cache(store, id).birth_year, 1700);
}

TEST_F(PersonCache, DeferredWritesEndAsTheImmediateOnes) {
  // Switched on before the first write, so that the person and both facts fall within the
  // deferral. The cache is not compared until the flush has run.
  store.defer_person_cache();
  const auto id = add_person("Johan", "Berg");
  add_fact(person_target(id), "BIRT", "12 Mar 1850", "Oslo, Norway");
  add_fact(person_target(id), "DEAT", "1920");
  ok(store.flush_person_cache());
  expect_consistent(id, "flushed");
  // The deferral has ended: later writes are immediate again.
  add_fact(person_target(id), "BIRT", "1849", std::nullopt, false);
  // MAX(id) is the birth just added. Preferring it changes the cached birth from 1850 to 1849,
  // which would not show if writes were still deferred.
  ok(store.set_preferred_fact(*connection(store).query_int64("SELECT MAX(id) FROM fact")));
  expect_consistent(id, "after the flush");
}

// A person written whole, the cached columns computed before the rows, ends as the refresh
// leaves it: the name the store makes preferred, and the dates of the first BIRT and DEAT.
TEST_F(PersonCache, KnownPersonEndsAsTheRefresh) {
  PersonName preferred_alternate = name_of("Alt", "One", NameKind::Alternate);
  preferred_alternate.preferred = true;
  PersonName nick = name_of("", "");
  nick.nickname = "Bud";
  // The names cover a primary against an alternate, a flagged alternate against a primary, two
  // alternates, a blank name beside a nickname, and no names. An empty date means that no such
  // fact is added.
  const struct {
    std::vector<PersonName> names;
    KnownDates dates;
  } cases[] = {
      {{name_of("Alt", "One", NameKind::Alternate), name_of("Prim", "Two")}, {" 12 Mar 1850 ", {}}},
      {{name_of("Prim", "Two"), preferred_alternate}, {{}, "BEF 1 JAN 1920"}},
      {{name_of("A", "B", NameKind::Alternate), name_of("C", "D", NameKind::Alternate)},
       {"  ", "ABT 1700"}},
      {{name_of(" ", std::nullopt), nick}, {"FROM 1700 TO 1710", {}}},
      {{}, {"1900", "1950"}},
  };
  for (const auto& c : cases) {
    // The dates are passed in before any fact exists. The facts added below must carry the same
    // dates, or the columns computed here would not match the rows.
    const NewPerson made = ok(store.create_known_person({c.names, Sex::Unknown, false}, c.dates));
    const kvr_core::model::LinkTarget owner = person_target(made.id);
    for (const auto& [tag, date] : {std::pair{"BIRT", c.dates.birth}, {"DEAT", c.dates.death}}) {
      if (!date) continue;
      ok(store.add_known_fact(
          {owner, tag, date, std::nullopt, std::nullopt, std::nullopt, true, false}, std::nullopt));
      // A later, unpreferred fact with the same tag; its 1600 must not show up in the cache.
      ok(store.add_known_fact(
          {owner, tag, "1600", std::nullopt, std::nullopt, std::nullopt, false, false},
          std::nullopt));
    }
    // The returned names must match the stored rows in number, whatever the number of entries
    // passed in.
    EXPECT_EQ(
        made.names.size(),
        static_cast<std::size_t>(count_of("SELECT COUNT(*) FROM person_name WHERE person_id = " +
                                          std::to_string(made.id))));
    expect_consistent(made.id, stored_cache(store, made.id).display_name);
    // Asks the store for its own verdict too, next to the test's comparison.
    EXPECT_TRUE(ok(store.person_cache_current(made.id)));
  }
}

TEST_F(PersonCache, ChosenNameRules) {
  const auto id = add_person("x", "y");
  PersonName titled = name_of("Mary Ann", "");
  titled.prefix = "Dr.";
  titled.suffix = "Jr.";
  PersonName nick = name_of("", "");
  nick.nickname = "Bud";
  PersonName spaces = name_of(" ", std::nullopt);
  // The prefix and suffix go into the display name but not into the initial, and a nickname gives
  // neither a Soundex code nor an initial. The code for "Åström" comes from the phonetic function
  // itself, so that case pins which name part is used, not the code.
  const struct {
    PersonName name;
    Cache expected;
  } cases[] = {
      {titled, name_cache("Dr. Mary Ann Jr.", "", "m")},
      {nick, name_cache("Bud", "", "")},
      {name_of("Ärla", "Åström"),
       name_cache("Ärla Åström", kvr_core::phonetic::soundex("Åström"), "ä")},
      {name_of("1st", "Lee"), name_cache("1st Lee", "L000", "1")},
      {spaces, name_cache(" ", "", " ")},
      {name_of("\u0130lker", "Lee"), name_cache("\u0130lker Lee", "L000", "i\u0307")},
  };
  for (const auto& c : cases) {
    // The old name is removed first, so the one inserted next is the only candidate. Plain SQL
    // avoids the store's skipping of blank entries.
    ok(connection(store).execute("DELETE FROM person_name WHERE person_id = ?1", {id}));
    ok(connection(store).execute(
        "INSERT INTO person_name(person_id, kind, given, surname, prefix, suffix, nickname) "
        "VALUES(?1, 'primary', ?2, ?3, ?4, ?5, ?6)",
        {id, c.name.given, c.name.surname, c.name.prefix, c.name.suffix, c.name.nickname}));
    ok(store.refresh_person_cache(id));
    EXPECT_EQ(stored_cache(store, id), c.expected) << c.expected.display_name;
  }
}

TEST_F(PersonCache, ChoosesPreferredThenPrimaryThenLowestId) {
  const auto id = ok(store.create_person(
      {{name_of("Alt", "One", NameKind::Alternate), name_of("Prim", "Two")}, Sex::Unknown, false}));
  // Clears the flag the store set on its own. The alternate has the lower id, so "Prim Two" shows
  // that the kind counts before the id.
  ok(connection(store).execute("UPDATE person_name SET preferred = 0"));
  ok(store.refresh_person_cache(id));
  EXPECT_EQ(stored_cache(store, id).display_name, "Prim Two");
  // With the flag back on the alternate, being preferred counts before the kind.
  ok(connection(store).execute("UPDATE person_name SET preferred = 1 WHERE kind = 'alternate'"));
  ok(store.refresh_person_cache(id));
  EXPECT_EQ(stored_cache(store, id).display_name, "Alt One");
}

TEST_F(PersonCache, BirthFromThePreferredFactWithTheLowestId) {
  const auto id = add_person("Ann", "Lee");
  add_fact(person_target(id), "BIRT", "1900", std::nullopt, false);
  ok(store.refresh_person_cache(id));
  EXPECT_EQ(stored_cache(store, id), fresh_cache(store, id));
  EXPECT_EQ(stored_cache(store, id).birth_display, std::nullopt);

  // Plain SQL gives the person two preferred births at once, each with a sort key built like
  // "00000" + "1910" + "0101".
  for (const char* date : {"1910", "1920"})
    ok(connection(store).execute(
        "INSERT INTO fact(target_kind, target_id, tag, date_text, date_sort1, preferred) "
        "VALUES('person', ?1, 'BIRT', ?2, ?3, 1)",
        {id, date, std::string("00000") + date + "0101"}));
  ok(store.refresh_person_cache(id));
  // The unpreferred 1900 has the lowest id but is passed over; of the two preferred births, 1910
  // was inserted first.
  const Cache cache = stored_cache(store, id);
  EXPECT_EQ(cache.birth_display, "1910");
  EXPECT_EQ(cache.birth_sort, "0000019100101");
  EXPECT_EQ(cache.birth_year, 1910);
}

TEST_F(PersonCache, YearOfTheSortKey) {
  const auto id = add_person("Ann", "Lee");
  const auto fact = add_fact(person_target(id), "DEAT", "1900");
  // Characters 2 to 9 must form a whole number with at most one sign. "1-00001230101" gives
  // "-0000123", so -123, while "01234567" has just seven characters left and gives no year. Two
  // signs, a blank or a letter among the eight also give none.
  const struct {
    const char* key;
    std::optional<std::int64_t> year;
  } cases[] = {
      {"0000018500101", 1850},         {"1-00001230101", -123},
      {"0+00012340101", 1234},         {"012345678", 12345678},
      {"01234567", std::nullopt},      {"0-1234567", -1234567},
      {"0+-1234560101", std::nullopt}, {"0 00018500101", std::nullopt},
      {"00001a500101", std::nullopt},  {"0\u00e900018500", std::nullopt},
  };
  for (const auto& c : cases) {
    // The date text stays "1900", so the expected years can come only from the stored key.
    ok(connection(store).execute("UPDATE fact SET date_sort1 = ?1 WHERE id = ?2", {c.key, fact}));
    ok(store.refresh_person_cache(id));
    const Cache cache = stored_cache(store, id);
    // The key is copied as it is, even when no year can be read from it.
    EXPECT_EQ(cache.death_sort, c.key);
    EXPECT_EQ(cache.death_year, c.year) << c.key;
  }
}

TEST_F(PersonCache, PersonWithoutNamesAndRepeatedRefresh) {
  const auto id = ok(store.create_person({}));
  add_fact(person_target(id), "BIRT", "5 MAY 1901");
  const Cache cache = stored_cache(store, id);
  EXPECT_EQ(cache.display_name, "");
  EXPECT_EQ(cache.birth_display, "5 MAY 1901");
  EXPECT_EQ(cache.birth_year, 1901);

  // An old fixed time makes the new stamp visible; two stamps taken within the same second could
  // look alike. The refresh renews it although the cached values stay the same.
  ok(connection(store).execute("UPDATE person SET updated_at = '2000-01-01 00:00:00'"));
  ok(store.refresh_person_cache(id));
  EXPECT_EQ(stored_cache(store, id), cache);
  EXPECT_NE(text_of("SELECT updated_at FROM person"), "2000-01-01 00:00:00");
  ok(store.refresh_person_cache(424242));  // no such person: nothing to change
}

}  // namespace
}  // namespace kvr_store
