#include "db/file_integrity.hpp"

#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

namespace fs = std::filesystem;
using test::ok;

// Damage of each kind a check in parts must find as the check in one piece does: rows missing
// from an index (found by the table's part), pages no tree uses (found only by the structure
// part), and foreign keys that point nowhere.
TEST(FileIntegrity, PartsFindWhatTheWholeCheckFinds) {
  const std::string rows =
      "CREATE TABLE t(a INTEGER, b TEXT); CREATE INDEX t_a ON t(a);"
      "CREATE TABLE u(x TEXT); CREATE TABLE p(id INTEGER PRIMARY KEY);"
      "CREATE TABLE c(pid INTEGER REFERENCES p(id));"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
      "INSERT INTO t SELECT i, 'row ' || i FROM n;"
      "INSERT INTO u SELECT printf('%.500c', 'x') FROM t;";
  const struct {
    const char* name;
    std::string damage;
  } cases[] = {
      {"whole", ""},
      {"index",
       "PRAGMA writable_schema = ON; "
       "UPDATE sqlite_master SET sql = 'CREATE INDEX t_a ON t(b)' WHERE name = 't_a';"},
      {"orphan pages", "PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = 'u';"},
      {"foreign keys", "INSERT INTO c VALUES (7), (8);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvr_test::TempDir dir;
    const fs::path path = dir.path() / "tree.db";
    {
      auto db = test::raw_connection(path);
      ok(db.execute_batch(rows + c.damage));
    }
    auto whole = [&] {
      auto db = ok(open_read_only(path));
      return verify_connection(db);
    }();
    for (std::size_t workers : {1u, 3u}) {
      auto parted = verify_file_in_parts(path, workers);
      ASSERT_EQ(parted.has_value(), whole.has_value()) << workers;
      if (!whole) {
        EXPECT_EQ(parted.error().message(), whole.error().message());
      }
    }
    ASSERT_EQ(whole.has_value(), c.damage.empty());
    if (!whole) {
      EXPECT_TRUE(whole.error().message().starts_with("SQLite ")) << whole.error().message();
    }
  }
}

}  // namespace
}  // namespace kvr_store
