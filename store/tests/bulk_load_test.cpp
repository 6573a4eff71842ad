#include "kvr_store/db/bulk_load.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using test::count;
using test::error_text;
using test::ok;

PersonInput person(const char* given) {
  PersonInput input;
  kvr_core::model::PersonName name;
  name.given = given;
  name.surname = "Bulk";
  input.names.push_back(name);
  return input;
}

std::string schema(sqlite::Connection& db) {
  std::string text;
  ok(db.query("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name", {},
              [&](const sqlite::Row& row) -> Result<void> {
                text += KVR_TRY(row.get_text(0)) + " " + KVR_TRY(row.get_text(1)) + ": " +
                        KVR_TRY(row.get_text(2)) + "\n";
                return {};
              }));
  return text;
}

// Between begin and finish the search index and the deferred indexes are gone and a failed
// step still undoes itself; finish brings back the same schema, an index that finds the rows
// written in between, and the connection's usual mode.
TEST(BulkLoadTest, LeavesTheTreeAsRowByRowWritesWould) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
  auto& db = connection(store);
  const std::string before = schema(db);

  ok(begin_bulk_load(store));
  EXPECT_EQ(ok(db.query_text("PRAGMA journal_mode")), "memory");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='person_fts_ai'"), 0);
  ok(db.execute("BEGIN IMMEDIATE"));
  const auto kept = ok(store.create_person(person("Ada")));
  auto failed = in_savepoint(db, "bulk_test", [&]() -> Result<void> {
    KVR_TRY(store.create_person(person("Lost")));
    return fail_message("stop");
  });
  EXPECT_EQ(error_text(failed), "stop");
  ok(db.execute("COMMIT"));
  ok(finish_bulk_load(store));

  EXPECT_EQ(schema(db), before);
  EXPECT_EQ(ok(db.query_text("PRAGMA journal_mode")), "wal");
  EXPECT_EQ(count(db, "PRAGMA synchronous"), 1);  // NORMAL
  EXPECT_EQ(count(db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person"), 1);
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'Ada'"), kept);
  ok(db.execute("INSERT INTO person_fts(person_fts, rank) VALUES('integrity-check', 1)"));
  ok(store.verify_integrity());
  // The index follows later writes again.
  const auto later = ok(store.create_person(person("Grace")));
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'Grace'"), later);
}

// A file made for a bulk load differs from another new tree in its page size alone, which it
// keeps when opened again as a tree.
TEST(BulkLoadTest, AFileForABulkLoadHasLargerPagesOnly) {
  kvr_test::TempDir dir;
  Store usual = ok(Store::create_kvr(dir.path() / "usual.kvr", "Bulk"));
  Store bulk = ok(Store::create_kvr(dir.path() / "bulk.kvr", "Bulk", BULK_LOAD_PAGE_BYTES));
  EXPECT_EQ(count(connection(usual), "PRAGMA page_size"), 4096);
  EXPECT_EQ(count(connection(bulk), "PRAGMA page_size"), BULK_LOAD_PAGE_BYTES);
  EXPECT_EQ(schema(connection(bulk)), schema(connection(usual)));
  EXPECT_EQ(ok(connection(bulk).query_text("PRAGMA journal_mode")), "wal");

  ok(Store::close_kvr(std::move(bulk)));
  Store reopened = ok(Store::open_kvr(dir.path() / "bulk.kvr"));
  EXPECT_EQ(count(connection(reopened), "PRAGMA page_size"), BULK_LOAD_PAGE_BYTES);
}

TEST(BulkLoadTest, RunsOnlyOutsideATransaction) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
  ok(connection(store).execute("BEGIN IMMEDIATE"));
  EXPECT_EQ(error_text(begin_bulk_load(store)), "a bulk load must begin outside a transaction");
  EXPECT_EQ(error_text(finish_bulk_load(store)), "a bulk load must finish outside a transaction");
  ok(connection(store).execute("ROLLBACK"));
}

// People added while the search index waits are found once it resumes, those from before are
// still found, and the index matches its rows; outside a transaction nothing waits.
TEST(BulkLoadTest, TheSearchIndexTakesTheNewPeopleAtTheEnd) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
  auto& db = connection(store);
  const std::string before = schema(db);
  const auto ada = ok(store.create_person(person("Ada")));
  EXPECT_TRUE(ok(defer_search_index(store)).triggers.empty());

  ok(db.execute("BEGIN IMMEDIATE"));
  const DeferredSearchIndex deferred = ok(defer_search_index(store));
  EXPECT_EQ(deferred.triggers.size(), 3u);
  EXPECT_EQ(deferred.last_person, ada);
  const auto grace = ok(store.create_person(person("Grace")));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH 'Grace'"), 0);
  ok(resume_search_index(store, deferred));
  ok(db.execute("COMMIT"));

  EXPECT_EQ(schema(db), before);
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'Grace'"), grace);
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'Ada'"), ada);
  ok(db.execute("INSERT INTO person_fts(person_fts, rank) VALUES('integrity-check', 1)"));
}

std::string family_keys(sqlite::Connection& db) {
  std::string text;
  ok(db.query("SELECT surname, given, person_id, display_name FROM person_family_key", {},
              [&](const sqlite::Row& row) -> Result<void> {
                text += KVR_TRY(row.get_text(0)) + "|" + KVR_TRY(row.get_text(1)) + "|" +
                        std::to_string(KVR_TRY(row.get_int64(2))) + "|" + KVR_TRY(row.get_text(3)) +
                        "\n";
                return {};
              }));
  return text;
}

// People added while the family order key waits get the keys the row-by-row triggers would
// have given them; those from before keep theirs; a rollback puts the triggers back as well.
TEST(BulkLoadTest, TheFamilyKeyTakesTheNewPeopleAtTheEnd) {
  std::string reference;
  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    kvr_test::TempDir dir;
    Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
    auto& db = connection(store);
    const std::string before = schema(db);
    const auto ada = ok(store.create_person(person("Ada")));
    EXPECT_TRUE(ok(defer_family_key(store)).triggers.empty());  // outside a transaction

    ok(db.execute("BEGIN IMMEDIATE"));
    DeferredFamilyKey deferred;
    if (wait) {
      deferred = ok(defer_family_key(store));
      EXPECT_EQ(deferred.triggers.size(), 3u);
      EXPECT_EQ(deferred.last_person, ada);
    }
    for (const char* given : {"Zoe", "Abe", "Grace"}) ok(store.create_person(person(given)));
    PersonInput other = person("Cy");
    other.names[0].surname = "Able";
    ok(store.create_person(other));
    if (wait) {
      EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_family_key"), 1);
      ok(resume_family_key(store, deferred));
    }
    ok(db.execute("COMMIT"));
    EXPECT_EQ(schema(db), before);
    ok(store.verify_integrity());
    if (!wait) reference = family_keys(db);
    EXPECT_EQ(family_keys(db), reference);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_family_key"), 5);

    ok(db.execute("BEGIN IMMEDIATE"));
    EXPECT_EQ(ok(defer_family_key(store)).triggers.size(), 3u);
    ok(db.execute("ROLLBACK"));
    EXPECT_EQ(schema(db), before);
  }
}

// The indexes wait only for a run at least as large as the tree, inside a transaction; resumed
// they are the file's own again, and a rollback puts them back as well.
TEST(BulkLoadTest, IndexesWaitForARunAsLargeAsTheTree) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
  auto& db = connection(store);
  const std::string before = schema(db);
  ok(store.create_person(person("Ada")));
  ok(store.create_person(person("Bea")));
  EXPECT_TRUE(ok(defer_indexes(store, 5)).definitions.empty());  // outside a transaction
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    ok(db.execute("BEGIN IMMEDIATE"));
    EXPECT_TRUE(ok(defer_indexes(store, 1)).definitions.empty());  // fewer than the tree has
    const DeferredIndexes deferred = ok(defer_indexes(store, 3));
    EXPECT_EQ(deferred.definitions.size(), 8u);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='ix_person_name_ci'"), 0);
    ok(store.create_person(person("Cy")));
    if (commit) ok(resume_indexes(store, deferred));
    ok(db.execute(commit ? "COMMIT" : "ROLLBACK"));
    EXPECT_EQ(schema(db), before);
    ok(store.verify_integrity());
  }
}

// Once a bulk load's people are in, their indexes, search index and family key can be built
// ahead of the end: people written after follow them row by row, finish leaves them as they
// are and builds the rest, and the tree ends as it would otherwise. Outside a bulk load the
// call changes nothing.
TEST(BulkLoadTest, ThePeoplesIndexesCanBeBuiltAheadOfTheEnd) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
  const std::string before = schema(connection(store));
  ok(finish_people_of_bulk_load(store));
  auto& db = connection(store);
  EXPECT_EQ(schema(db), before);

  ok(begin_bulk_load(store));
  const auto exists = [&](const char* name) {
    return count(db, fmt::format("SELECT COUNT(*) FROM sqlite_master WHERE name='{}'", name));
  };
  EXPECT_EQ(exists("ix_person_name_ci") + exists("ix_note_target"), 0);
  ok(db.execute("BEGIN IMMEDIATE"));
  const auto ada = ok(store.create_person(person("Ada")));
  ok(finish_people_of_bulk_load(store));
  EXPECT_EQ(exists("ix_person_name_ci"), 1);
  EXPECT_EQ(exists("ix_note_target"), 0);
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'Ada'"), ada);
  const auto grace = ok(store.create_person(person("Grace")));
  EXPECT_EQ(count(db, "SELECT rowid FROM person_fts WHERE person_fts MATCH 'Grace'"), grace);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_family_key"), 2);
  ok(db.execute("COMMIT"));
  ok(finish_bulk_load(store));

  EXPECT_EQ(schema(db), before);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM person_family_key"), 2);
  ok(db.execute("INSERT INTO person_fts(person_fts, rank) VALUES('integrity-check', 1)"));
  ok(store.verify_integrity());
}

// A tree in WAL mode gets a cache for the run and its own back after; a bulk load keeps its own.
TEST(BulkLoadTest, APageCacheForALongRun) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Bulk"));
  auto& db = connection(store);
  const std::int64_t usual = ok(db.query_int64("PRAGMA cache_size"));
  const WidenedPageCache widened = ok(widen_page_cache(store, 1'000'000));
  EXPECT_EQ(ok(db.query_int64("PRAGMA cache_size")), -62'500);
  ok(restore_page_cache(store, widened));
  EXPECT_EQ(ok(db.query_int64("PRAGMA cache_size")), usual);

  ok(begin_bulk_load(store));
  const std::int64_t bulk = ok(db.query_int64("PRAGMA cache_size"));
  EXPECT_FALSE(ok(widen_page_cache(store, 1'000'000)).previous);
  EXPECT_EQ(ok(db.query_int64("PRAGMA cache_size")), bulk);
  ok(finish_bulk_load(store));
}

}  // namespace
}  // namespace kvr_store
