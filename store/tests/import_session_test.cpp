#include "kvr_store/db/import_session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "kvr_store/db/import_rows.hpp"
#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using test::count;
using test::ok;

PersonInput person(const char* given) {
  PersonInput input;
  kvr_core::model::PersonName name;
  name.given = given;
  name.surname = "Session";
  input.names.push_back(name);
  return input;
}

class ImportSessionTest : public ::testing::Test {
 protected:
  kvr_test::TempDir dir_;
  Store store_ = ok(Store::create_kvr(dir_.path() / "tree.kvr", "Session"));

  std::int64_t people() { return count(connection(store_), "SELECT COUNT(*) FROM person"); }
};

// A session that ends without its commit leaves nothing, also of the writes that waited in
// batches or on the writer thread; a committed one keeps everything.
TEST_F(ImportSessionTest, KeepsTheWritesOnlyWhenCommitted) {
  for (const bool commit : {false, true}) {
    {
      Import import = ok(Import::begin(store_));
      ok(run_import_writes(store_, 2, 2, [&]() -> Result<void> {
        KVR_TRY(store_.create_person(person("Ann")));
        KVR_TRY(store_.create_person(person("Bob")));
        // Written on the writer thread.
        return store_.set_setting("session", "kept");
      }));
      if (commit) ok(import.commit());
    }
    EXPECT_TRUE(connection(store_).is_autocommit());
    EXPECT_EQ(people(), commit ? 2 : 0);
    EXPECT_EQ(count(connection(store_), "SELECT COUNT(*) FROM setting WHERE name='session'"),
              commit ? 1 : 0);
  }
}

// With the file to itself, an import writes it through a rollback journal and leaves the log
// only for its transaction; with another connection open the log stays. Either way the writes
// are kept only when committed.
TEST_F(ImportSessionTest, AnImportAloneLeavesTheLogForItsTransaction) {
  auto mode = [&] { return ok(connection(store_).query_text("PRAGMA journal_mode")); };
  const std::filesystem::path file = dir_.path() / "tree.kvr";
  std::int64_t kept = 0;
  for (const bool other_reader : {false, true}) {
    for (const bool commit : {false, true}) {
      std::optional<sqlite::Connection> reader;
      if (other_reader) {
        reader = ok(sqlite::Connection::open(file, SQLITE_OPEN_READONLY));
        EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM person"), kept);
      }
      {
        Import import = ok(Import::begin_alone(store_));
        EXPECT_EQ(mode(), other_reader ? "wal" : "delete");
        ok(run_import_writes(store_, 1, 1, [&]() -> Result<void> {
          KVR_TRY(store_.create_person(person("Ann")));
          return {};
        }));
        if (commit) ok(import.commit());
      }
      kept += commit ? 1 : 0;
      EXPECT_EQ(mode(), "wal");
      EXPECT_EQ(ok(connection(store_).query_int64("PRAGMA synchronous")), 1);
      EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
      EXPECT_EQ(people(), kept);
      if (reader) {
        EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM person"), kept);
      }
    }
  }
}

// The files as a program that ended part-way through an import leaves them, its journal beside
// the tree: the tree opens as it was before the import, the journal gone.
TEST_F(ImportSessionTest, AnImportCutShortIsRolledBackAtTheNextOpen) {
  namespace fs = std::filesystem;
  const fs::path file = dir_.path() / "tree.kvr";
  const fs::path copy = dir_.path() / "cut.kvr";
  ok(store_.create_person(person("Ann")));
  {
    Import import = ok(Import::begin_alone(store_));
    // A small cache makes the rows go into the file itself before the commit.
    ok(connection(store_).execute_batch(
        "PRAGMA cache_size = 10; INSERT INTO setting(name, value) WITH RECURSIVE n(i) AS "
        "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "SELECT 'cut:' || i, hex(randomblob(500)) FROM n"));
    ASSERT_GT(fs::file_size(file.string() + "-journal"), 0u);
    fs::copy_file(file, copy);
    fs::copy_file(file.string() + "-journal", copy.string() + "-journal");
  }
  Store reopened = ok(Store::open_kvr(copy));
  EXPECT_FALSE(fs::exists(copy.string() + "-journal"));
  EXPECT_EQ(count(connection(reopened), "SELECT COUNT(*) FROM person"), 1);
  EXPECT_EQ(count(connection(reopened), "SELECT COUNT(*) FROM setting WHERE name LIKE 'cut:%'"), 0);
  ok(Store::close_kvr(std::move(reopened)));
}

// Into a tree without people or couples, a row that points at nothing goes in and fails the
// commit, which leaves nothing; into a tree with people it fails its own statement. Either way
// the rows are checked one by one again once the import is over.
TEST_F(ImportSessionTest, ARowPointingAtNothingFailsTheImport) {
  constexpr std::string_view ORPHAN = "INSERT INTO person_name(person_id, given) VALUES(999, 'X')";
  for (const bool empty_tree : {true, false}) {
    if (!empty_tree) ok(store_.create_person(person("Ann")));
    const std::int64_t before = people();
    const std::int64_t names = count(connection(store_), "SELECT COUNT(*) FROM person_name");
    {
      Import import = ok(Import::begin_alone(store_));
      ok(store_.create_person(person("Bob")));
      auto orphan = connection(store_).execute_batch(ORPHAN);
      EXPECT_EQ(orphan.has_value(), empty_tree);
      if (orphan) {
        auto committed = import.commit();
        ASSERT_FALSE(committed);
        EXPECT_EQ(committed.error().message(), "database: FOREIGN KEY constraint failed");
      }
    }
    EXPECT_TRUE(connection(store_).is_autocommit());
    EXPECT_EQ(people(), before);
    EXPECT_EQ(count(connection(store_), "SELECT COUNT(*) FROM person_name"), names);
    EXPECT_FALSE(connection(store_).execute_batch(ORPHAN));
  }
  // An empty tree's import whose rows all point at something commits, checked at the end.
  Store fresh = ok(Store::create_kvr(dir_.path() / "fresh.kvr", "Fresh"));
  Import import = ok(Import::begin_alone(fresh));
  ok(fresh.create_person(person("Cy")));
  ok(import.commit());
  EXPECT_EQ(count(connection(fresh), "SELECT COUNT(*) FROM person"), 1);
  EXPECT_EQ(ok(connection(fresh).query_int64("PRAGMA foreign_keys")), 1);
}

// A failure inside the run rolls back with the session, though no step opened a savepoint.
TEST_F(ImportSessionTest, AFailedRunLeavesNothing) {
  {
    Import import = ok(Import::begin(store_));
    auto ran = run_import_writes(store_, 1, 1, [&]() -> Result<void> {
      EXPECT_TRUE(import_rows::units_elided(store_));
      KVR_TRY(store_.create_person(person("Ann")));
      return fail_message("stopped");
    });
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().message(), "stopped");
  }
  EXPECT_FALSE(import_rows::units_elided(store_));
  EXPECT_EQ(people(), 0);
}

// The history the steps recorded after the mark becomes one entry of the import's images.
TEST_F(ImportSessionTest, FoldsTheHistoryAfterTheMark) {
  ok(history::record(connection(store_), "workspace", "Before", {}, {}, {{"tag", {}}}));
  const std::int64_t entries = count(connection(store_), "SELECT COUNT(*) FROM op_history");
  Import import = ok(Import::begin(store_));
  const HistoryMark mark = ok(import.history_mark());
  ok(history::record(connection(store_), "workspace", "Step", {}, {}, {{"tag", {}}}));
  ok(import.fold_history(mark, "Import", {}, {}));
  EXPECT_EQ(count(connection(store_), "SELECT COUNT(*) FROM op_history"), entries);
  ok(history::record(connection(store_), "workspace", "Step", {}, {}, {{"tag", {}}}));
  ok(import.fold_history(mark, "Import", {}, {{"tag", {}}}));
  ok(import.commit());
  EXPECT_EQ(count(connection(store_), "SELECT COUNT(*) FROM op_history"), entries + 1);
  EXPECT_EQ(
      ok(connection(store_).query_text("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1")),
      "Import");
}

}  // namespace
}  // namespace kvr_store
