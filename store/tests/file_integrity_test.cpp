#include "db/file_integrity.hpp"

#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

namespace fs = std::filesystem;
using test::ok;

// Damage of each kind a check in parts must find as the check in one piece does: rows missing
// from an index, an index holding entries of rows the table lost, a unique index holding a key
// twice (each found by the queries over the table's indexes), pages no tree uses (found only
// by the structure part), and foreign keys that point nowhere (counted over all tables). Text that
// differs only in case under a case-blind index is no damage to the whole check, so it is none to
// the parts either.
TEST(FileIntegrity, PartsFindWhatTheWholeCheckFinds) {
  const std::string rows =
      "CREATE TABLE t(a INTEGER, b TEXT, c INTEGER, up TEXT); CREATE INDEX t_a ON t(a);"
      "CREATE INDEX t_c ON t(c); CREATE UNIQUE INDEX t_up ON t(up COLLATE NOCASE);"
      "CREATE TABLE fewer(a INTEGER, b TEXT, c INTEGER, up TEXT);"
      "CREATE TABLE u(x TEXT); CREATE TABLE p(id INTEGER PRIMARY KEY);"
      "CREATE TABLE c(pid INTEGER REFERENCES p(id)); CREATE TABLE d(pid INTEGER REFERENCES p(id));"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
      "INSERT INTO t SELECT i, 'row ' || i, i % 7, 'ROW ' || i FROM n;"
      "INSERT INTO fewer SELECT * FROM t WHERE a <= 400;"
      "INSERT INTO u SELECT printf('%.500c', 'x') FROM t;"
      "PRAGMA writable_schema = ON;";
  const struct {
    const char* name;
    std::string damage;
  } cases[] = {
      {"whole", ""},
      {"index", "UPDATE sqlite_master SET sql = 'CREATE INDEX t_a ON t(b)' WHERE name = 't_a';"},
      {"stale entries",
       "CREATE TEMP TABLE roots AS SELECT name, rootpage FROM sqlite_master "
       "WHERE name IN ('t', 'fewer');"
       "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM roots WHERE roots.name = "
       "iif(sqlite_master.name = 't', 'fewer', 't')) WHERE name IN ('t', 'fewer');"},
      {"duplicate keys",
       "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX t_c ON t(c)' WHERE name = 't_c';"},
      {"case only",
       "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX t_up ON t(b COLLATE NOCASE)' "
       "WHERE name = 't_up';"},
      {"orphan pages", "DELETE FROM sqlite_master WHERE name = 'u';"},
      {"foreign keys", "INSERT INTO c VALUES (7), (8);"},
      {"foreign keys of two tables", "INSERT INTO c VALUES (7), (8); INSERT INTO d VALUES (9);"},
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
    if (std::string_view(c.name) == "case only") continue;
    ASSERT_EQ(whole.has_value(), c.damage.empty());
    if (!whole) {
      EXPECT_TRUE(whole.error().message().starts_with("SQLite ")) << whole.error().message();
    }
  }
}

// A tree's own schema (the search index, a table without rowid, a partial index) checks whole
// in parts, and a row missing from one of its indexes is found.
TEST(FileIntegrity, PartsCheckATreeAsAWhole) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "tree.kvr";
  {
    auto store = ok(Store::create_kvr(path, "Parts"));
    auto& db = connection(store);
    ok(db.execute_batch(
        "INSERT INTO person (guid, display_name) VALUES ('g1', 'Ann Smith'), ('g2', 'Bo Lee');"
        "INSERT INTO person_name (person_id, given, surname) VALUES (1, 'Ann', 'Smith');"));
    ok(Store::close_kvr(std::move(store)));
  }
  ok(verify_file_in_parts(path, 3));
  {
    auto db = test::raw_connection(path);
    ok(
        db.execute_batch("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                         "'CREATE INDEX ix_person_name_person ON person_name(given)' "
                         "WHERE name = 'ix_person_name_person';"));
  }
  auto db = ok(open_read_only(path));
  auto whole = verify_connection(db);
  ASSERT_FALSE(whole);
  auto parted = verify_file_in_parts(path, 3);
  ASSERT_FALSE(parted);
  EXPECT_EQ(parted.error().message(), whole.error().message());
}

}  // namespace
}  // namespace kvr_store
