/*
 * The stored family order of people is compared with a reference order after each kind of write
 * that can change a name. The fixture fills a tree with deliberately awkward names, and the tests
 * then edit, undo, redo, merge, bulk load, reopen and upgrade it. After each step
 * expect_reference_order repeats the comparison over several searches and a subset of people.
 * People are addressed by their position in the list of names, so that list and the id vector must
 * stay in step.
 */
#include "kvr_test/family_order.hpp"

#include <gtest/gtest.h>

#include "kvr_store/db/bulk_load.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::NameKind;
using kvr_core::model::PersonName;
using kvr_core::model::Sex;
using test::count;
using test::name_of;
using test::ok;

using Ids = kvr_test::PersonIds;
using IdList = std::optional<Ids>;

// Given name and surname stay absent, so the nickname is the sole text the order can use.
PersonName nickname_only(std::string nickname) {
  PersonName name;
  name.nickname = std::move(nickname);
  return name;
}

// People whose family keys differ in every way the order tells apart.
std::vector<PersonInput> awkward_people() {
  const auto alternate = [](std::optional<std::string> given, std::optional<std::string> surname,
                            bool preferred = false) {
    return name_of(std::move(given), std::move(surname), NameKind::Alternate, preferred);
  };
  const auto preferred = [](std::optional<std::string> given, std::optional<std::string> surname) {
    return name_of(std::move(given), std::move(surname), NameKind::Primary, true);
  };
  const std::vector<std::vector<PersonName>> names = {
      {name_of("Ann", "")},                                             // blank surname
      {name_of("Bea", std::nullopt)},                                   // absent surname
      {},                                                               // no name
      {},                                                               // no name, a later id
      {alternate("Carl", "Dahl"), alternate("Cecil", "Ahl")},           // only alternate names
      {alternate("Xavier", "Young", true), preferred("Adam", "Zorn")},  // two preferred
      {name_of("John", "smith")},
      {name_of("john", "Smith")},
      {name_of("John", "Smith")},        // equal surname and given name
      {name_of(std::nullopt, "Smith")},  // absent given name
      {name_of("", "Smith")},            // empty given name
      {name_of("Émile", "Zola")},
      {name_of("émile", "Zola")},
      {name_of("Eve", "Émond")},
      {name_of("Eve", "émond")},
      {name_of("Eve", "Emond")},
      {name_of("Zoë", "Ångström")},
      {name_of("Ole", "Øster")},
      {nickname_only("Smithy")},  // nickname in the surname place
      {name_of("Smith", "")},     // display name "Smith" as surname
      {name_of("Al", "van Berg"), alternate("Al", "Berg")},
      {name_of("Al", "Berg")},
      {name_of("al", "berg")},
  };
  std::vector<PersonInput> people;
  // Sex and privacy are the same for everyone, so differences in order can come just from the
  // names and, for equal names, from the ids.
  for (const auto& list : names) people.push_back({list, Sex::Unknown, false});
  return people;
}

class FamilyOrder : public test::TreeTest {
 protected:
  // No base SetUp is called, so the store must be open once the fixture is constructed. Creating
  // people in list order makes people[i] the id of entry i, counted from 0.
  void SetUp() override {
    for (const auto& person : awkward_people()) people.push_back(ok(store.create_person(person)));
  }

  Ids listed(const std::string& search, const IdList& only, std::int64_t limit,
             std::int64_t offset) {
    return kvr_test::listed_family_order(store, search, only, limit, offset);
  }
  // The subset mixes an absent surname, alternate names, different case, an accent and a display
  // name used as surname, plus 9999, which belongs to nobody. The searches cover no filter, plain
  // and accented text, an underscore, which SQL LIKE would read as any character, and a word that
  // matches no one. The vector must hold at least 20 ids.
  void expect_reference_order(const std::string& when) {
    kvr_test::expect_reference_family_order(
        store, when, {people[1], people[4], people[7], people[12], people[19], 9999},
        {"", "smith", "É", "a_", "nobody"});
  }

  // The redo leaves the edit in place, so later steps in a test build on it. A failed ASSERT ends
  // this helper but not the test that called it.
  void undo_and_redo(const std::string& what) {
    ASSERT_TRUE(ok(editing::undo(store)));
    expect_reference_order("undo of " + what);
    ASSERT_TRUE(ok(editing::redo(store)));
    expect_reference_order("redo of " + what);
  }

  std::vector<std::int64_t> people;
};

TEST_F(FamilyOrder, MatchesTheSortedQueryOverAwkwardNames) {
  expect_reference_order("as created");
  // The list's chosen name is the preferred one with the lowest id, not the display name's.
  const auto two_preferred = ok(store.person_summary(people[5]));
  EXPECT_EQ(two_preferred.display_name, "Adam Zorn");
  // The filter lists Young before Smith and the result reverses them, so the order of the ids
  // passed in does not matter.
  const Ids young_to_zorn = listed("", IdList{Ids{people[5], people[8]}}, 10, 0);
  EXPECT_EQ(young_to_zorn, (Ids{people[8], people[5]}));  // Smith before Young
}

TEST_F(FamilyOrder, FollowsEveryWriterOfNames) {
  // Moving from Smith to Aalto shifts the person to a far part of the order, so a stale key would
  // show.
  ok(editing::update_person(store, people[6], {{name_of("Aaron", "Aalto")}, Sex::Male, false}));
  expect_reference_order("a name edit");
  undo_and_redo("a name edit");

  ok(editing::update_person(store, people[2], {{name_of("Nils", "Berg")}, Sex::Male, false}));
  expect_reference_order("names given to a nameless person");
  undo_and_redo("names given to a nameless person");

  // The new id is appended, which keeps the earlier positions valid.
  people.push_back(
      ok(editing::create_person(store, {{name_of("Ada", "Smith")}, Sex::Female, false})));
  expect_reference_order("a new person");
  undo_and_redo("a new person");

  // The id stays in the vector after the delete; removing it would shift the positions used by the
  // merge below and by the reference check.
  ok(editing::delete_person(store, people[9]));
  expect_reference_order("a delete");
  undo_and_redo("a delete");

  ok(editing::merge_persons(store, people[21], people[20]));
  expect_reference_order("a merge");
  undo_and_redo("a merge");

  const auto path = dir.path() / "tree.kvr";
  // Closing consumes the store, so it must be assigned again before anything uses it. Reopening
  // shows that the order comes from the file and not from memory.
  ok(Store::close_kvr(std::move(store)));
  store = ok(Store::open_kvr(path));
  expect_reference_order("a tree opened again");
}

TEST_F(FamilyOrder, FollowsABulkLoad) {
  const auto path = dir.path() / "bulk.kvr";
  // This replaces the tree filled by SetUp, whose ids mean nothing in the new file; that is why
  // the vector is cleared before people are created again.
  store = ok(Store::create_kvr(path, "Bulk"));
  // The load is begun before the transaction opens and finished after it commits. The order is
  // compared once the load is finished, and the edit that follows shows that normal upkeep works
  // again.
  ok(begin_bulk_load(store));
  ok(connection(store).execute("BEGIN"));
  people.clear();
  for (const auto& person : awkward_people()) people.push_back(ok(store.create_person(person)));
  ok(connection(store).execute("COMMIT"));
  ok(finish_bulk_load(store));
  expect_reference_order("a bulk load");
  ok(editing::update_person(store, people[0], {{name_of("Zack", "Aaberg")}, Sex::Male, false}));
  expect_reference_order("an edit after a bulk load");
}

// A tree written before the file kept the order gains it when it opens: the same people in a
// file of the schema before, then opened by this version.
TEST_F(FamilyOrder, AnOlderTreeGainsTheOrderWhenItOpens) {
  const auto made = dir.path() / "tree.kvr";
  // The finished tree is closed before its file is attached to another connection as the source of
  // the copy.
  ok(Store::close_kvr(std::move(store)));
  const auto path = dir.path() / "older.kvr";
  test::build_version(path, SCHEMA_VERSION - 1);
  {
    // The inner block closes this raw connection before the store opens the same file.
    auto older = test::raw_connection(path);
    ok(older.execute("ATTACH DATABASE ?1 AS made", {made.string()}));
    // Ids are copied unchanged, so the people vector still fits the older file. The person columns
    // are named because the two schemas differ, while SELECT * for person_name relies on both
    // having the same columns there.
    ok(older.execute_batch(
        "INSERT INTO person(id, guid, sex, private, display_name, soundex, given_initial)\n"
        "  SELECT id, guid, sex, private, display_name, soundex, given_initial FROM made.person;\n"
        "INSERT INTO person_name SELECT * FROM made.person_name;\n"
        "DETACH DATABASE made"));
  }
  store = ok(Store::open_kvr(path));
  // Opening must have raised the version from SCHEMA_VERSION - 1, which shows that the upgrade
  // step ran.
  EXPECT_EQ(count(connection(store), "PRAGMA user_version"), SCHEMA_VERSION);
  expect_reference_order("an older tree opened");
  // The step's key is the one every writer works out.
  for (std::int64_t person : people) EXPECT_TRUE(ok(store.person_cache_current(person))) << person;
}

}  // namespace
}  // namespace kvr_store
