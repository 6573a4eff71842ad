#include "db/row_batch.hpp"

#include <gtest/gtest.h>

#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using test::count;
using test::ok;

// Rows go in in the order they were added, whole batches and the rest alike, so that the table
// numbers them as one-row inserts would; a value of each kind comes back as it went in.
TEST(RowBatchTest, RowsGoInInOrder) {
  for (const std::int64_t rows : {1, 63, 64, 64 * 2 + 5}) {
    SCOPED_TRACE(rows);
    auto db = ok(sqlite::Connection::open_in_memory());
    ok(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER, s TEXT, r REAL)"));
    RowBatch batch("t(n, s, r)", 3);
    for (std::int64_t i = 0; i < rows; ++i) {
      ok(batch.add(db, i, i % 2 ? sqlite::Value(nullptr) : sqlite::Value(std::to_string(i)), 0.5));
    }
    ok(batch.flush(db));
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t WHERE id = n + 1"), rows);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t WHERE s IS NULL"), rows / 2);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t WHERE s = CAST(n AS TEXT) AND r = 0.5"),
              (rows + 1) / 2);
  }
}

// Held rows wait past a full statement; flush_full writes whole statements only, in order.
TEST(RowBatchTest, HeldRowsGoInByWholeStatements) {
  auto db = ok(sqlite::Connection::open_in_memory());
  ok(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER)"));
  RowBatch batch("t(n)", 1);
  for (std::int64_t i = 0; i < 64 * 2 + 5; ++i) batch.hold(i);
  EXPECT_TRUE(batch.full());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 0);
  ok(batch.flush_full(db));
  EXPECT_FALSE(batch.full());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 128);
  ok(batch.flush(db));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t WHERE id = n + 1"), 64 * 2 + 5);
}

// Stamped columns take the time each statement is written, in datetime('now')'s own form, in
// whole statements and single rows alike.
TEST(RowBatchTest, StampedColumnsTakeTheStatementsTime) {
  auto db = ok(sqlite::Connection::open_in_memory());
  ok(
      db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER NOT NULL, made TEXT NOT NULL, "
                 "changed TEXT NOT NULL)"));
  const std::string before = ok(db.query_text("SELECT datetime('now')"));
  RowBatch batch("t(n, made, changed)", 1, "", 2);
  for (std::int64_t i = 0; i < 64 * 2 + 5; ++i) ok(batch.add(db, i));
  ok(batch.flush(db));
  const std::string after = ok(db.query_text("SELECT datetime('now')"));
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) FROM t WHERE made = changed AND made = datetime(made) AND "
                  "made BETWEEN '" +
                      before + "' AND '" + after + "'"),
            64 * 2 + 5);
}

// An upsert clause sees the earlier rows of its own statement: the last value of a key wins.
TEST(RowBatchTest, LaterRowsOfAKeyWin) {
  auto db = ok(sqlite::Connection::open_in_memory());
  ok(db.execute("CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT)"));
  RowBatch batch("kv(k, v)", 2, "ON CONFLICT(k) DO UPDATE SET v=excluded.v");
  for (const char* value : {"a", "b", "c"}) ok(batch.add(db, std::string("key"), value));
  ok(batch.flush(db));
  EXPECT_EQ(ok(db.query_text("SELECT v FROM kv WHERE k='key'")), "c");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM kv"), 1);
}

// A deferred change log keeps the order of the record rows of every writer, the couples' too.
TEST(RowBatchTest, DeferredChangeLogKeepsItsOrder) {
  kvr_test::TempDir dir;
  Store store = ok(Store::create_kvr(dir.path() / "tree.kvr", "Log"));
  auto& db = connection(store);
  const std::int64_t before = count(db, "SELECT COALESCE(MAX(id), 0) FROM change_log");
  store.defer_change_log();
  PersonInput input;
  input.names.emplace_back().given = "Ann";
  const std::int64_t person = ok(store.create_person(input));
  const std::int64_t couple = ok(store.create_relationship(person, std::nullopt));
  store.log_change("person", person, "update", "");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM change_log WHERE id > " + std::to_string(before)), 0);
  ok(store.flush_change_log());
  std::vector<std::string> rows;
  ok(db.query("SELECT entity, entity_id, action FROM change_log WHERE id > ?1 ORDER BY id",
              {before}, [&](const sqlite::Row& row) -> Result<void> {
                rows.push_back(KVR_TRY(row.get_text(0)) + ":" +
                               std::to_string(KVR_TRY(row.get_int64(1))) + ":" +
                               KVR_TRY(row.get_text(2)));
                return {};
              }));
  const std::vector<std::string> expected = {"person:" + std::to_string(person) + ":create",
                                             "relationship:" + std::to_string(couple) + ":create",
                                             "person:" + std::to_string(person) + ":update"};
  EXPECT_EQ(rows, expected);
  // The wait is over: the next row goes in at once.
  store.log_change("person", person, "update", "");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM change_log WHERE id > " + std::to_string(before)), 4);
}

// The next id follows the highest the table ever gave, also once those rows are gone, and
// explicit ids from it leave the table counting on as one-row inserts would.
TEST(RowBatchTest, NextRowIdFollowsTheTablesCount) {
  auto db = ok(sqlite::Connection::open_in_memory());
  ok(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER)"));
  EXPECT_EQ(ok(next_row_id(db, "t")), 1);
  for (int i = 0; i < 3; ++i) ok(db.execute("INSERT INTO t(n) VALUES(0)"));
  ok(db.execute("DELETE FROM t WHERE id > 1"));
  const std::int64_t next = ok(next_row_id(db, "t"));
  EXPECT_EQ(next, 4);
  ok(db.execute("INSERT INTO t(id, n) VALUES(?1, 1)", {next}));
  ok(db.execute("INSERT INTO t(n) VALUES(2)"));
  EXPECT_EQ(count(db, "SELECT id FROM t WHERE n = 2"), 5);
}

}  // namespace
}  // namespace kvr_store
