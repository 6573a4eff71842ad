/*
 * Checks that compacting a tree file gives back unused space, keeps its records, and refuses when
 * it cannot run or when the file is damaged. The fixture tests work on a healthy store. The last
 * test builds its own file, overwrites one page on disk while the store is closed, and reopens it.
 */
#include "kvr_store/db/compact.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;

class Compact : public test::EditTest {
 protected:
  // Many people with long names, so that deleting them frees whole pages.
  void add_people(int n) {
    // The recursive query counts from 1 to n, and printf repeats the x 200 times, so 3000 rows
    // hold over 600,000 bytes of names.
    ok(connection(store).execute_batch(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<" +
        std::to_string(n) +
        ") INSERT INTO person(guid, display_name) SELECT 'g' || i, printf('%.200c', 'x') || i "
        "FROM k"));
  }
};

TEST_F(Compact, FreshTreeStaysSoundAndNoLarger) {
  add_person("Ann", "Lee");
  const std::string before = records_and_journal();
  const auto result = ok(tools::compact_file(store));
  EXPECT_EQ(result.integrity, "ok");
  EXPECT_GT(result.bytes_before, 0);
  EXPECT_LE(result.bytes_after, result.bytes_before);
  EXPECT_EQ(result.bytes_after, ok(tools::file_size(store)));
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(Compact, GivesBackTheSpaceOfDeletedRows) {
  add_people(3000);
  // SQLite normally keeps the pages of deleted rows in the file for reuse, so the file shrinks
  // only when it is rebuilt.
  ok(connection(store).execute_batch("DELETE FROM person"));
  const auto result = ok(tools::compact_file(store));
  EXPECT_LT(result.bytes_after, result.bytes_before / 4);
  // The write-ahead log must be emptied too, or the space saved in the main file could still be
  // taken up beside it.
  const auto wal = ok(store.database_file())->string() + "-wal";
  EXPECT_EQ(std::filesystem::file_size(wal), 0u);
}

TEST_F(Compact, RefusesInsideAnOpenTransaction) {
  // A savepoint set outside a transaction opens one, and SQLite refuses VACUUM inside it.
  // Releasing this outermost savepoint commits.
  ok(connection(store).execute_batch("SAVEPOINT outer_edit"));
  EXPECT_EQ(error_text(tools::compact_file(store)),
            "database: cannot VACUUM from within a transaction");
  ok(connection(store).execute_batch("RELEASE outer_edit"));
}

TEST(CompactDamaged, RefusesADamagedIndexAndLeavesTheFileAsItWas) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "damaged.kvr";
  std::int64_t root = 0, page_size = 0;
  {
    auto store = ok(Store::create_kvr(path, "Damaged"));
    ok(connection(store).execute_batch(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<2000) "
        "INSERT INTO person(guid) SELECT printf('guid-%08d', i) FROM k"));
    // This is the index SQLite makes by itself for a uniqueness rule on person. Damaging it leaves
    // the table's own rows alone.
    root = ok(connection(store).query_int64(
        "SELECT rootpage FROM sqlite_schema WHERE name='sqlite_autoindex_person_1'"));
    page_size = ok(connection(store).query_int64("PRAGMA page_size"));
    // The store must be closed before the file is edited as raw bytes.
    ok(Store::close_kvr(std::move(store)));
  }
  std::string bytes = test::file_bytes(path);
  // SQLite numbers pages from 1, so page 5 of 4096 bytes would start at 4 * 4096 = 16384.
  bytes.replace(static_cast<std::size_t>((root - 1) * page_size),
                static_cast<std::size_t>(page_size), static_cast<std::size_t>(page_size), '\0');
  test::write_file(path, bytes);

  auto store = ok(Store::open(path));
  // Moves anything that opening wrote into the main file first, so the later comparison shows only
  // what compact_file did.
  ok(store.checkpoint());
  const std::string opened = test::file_bytes(path);
  const std::string message = error_text(tools::compact_file(store));
  EXPECT_TRUE(message.starts_with("The tree failed its integrity check (")) << message;
  EXPECT_TRUE(message.ends_with("); restore a backup instead of compacting.")) << message;
  EXPECT_EQ(message.find("(ok)"), std::string::npos);
  EXPECT_EQ(test::file_bytes(path), opened);
  EXPECT_EQ(test::file_bytes(path.string() + "-wal"), "");
}

}  // namespace
}  // namespace kvr_store
