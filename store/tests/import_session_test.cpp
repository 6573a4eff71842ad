#include "kvr_store/db/import_session.hpp"

#include <gtest/gtest.h>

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
