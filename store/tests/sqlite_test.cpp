#include "db/sqlite.hpp"

#include <gtest/gtest.h>

#include <set>

#include "db/savepoint.hpp"
#include "store_fixture.hpp"

namespace kvr_store::sqlite {
namespace {

using test::error_text;
using test::ok;

// The SQL texts of the statements the connection holds prepared, and whether any is still
// in the middle of a run (which would keep a read transaction open).
struct Prepared {
  std::multiset<std::string> sql;
  bool any_busy = false;
};

Prepared prepared(const Connection& db) {
  Prepared out;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db.handle(), s)) {
    out.sql.insert(sqlite3_sql(s));
    out.any_busy = out.any_busy || sqlite3_stmt_busy(s) != 0;
  }
  return out;
}

std::string numbered(int i) { return "SELECT " + std::to_string(i); }

TEST(SqliteCache, KeepsTheMostRecentStatements) {
  Connection db = ok(Connection::open_in_memory());
  for (int round = 0; round < 3; ++round) ok(db.query_int64(numbered(0)));
  EXPECT_EQ(prepared(db).sql, std::multiset<std::string>{numbered(0)});

  const int capacity = static_cast<int>(STATEMENT_CACHE_CAPACITY);
  for (int i = 1; i < capacity; ++i) ok(db.query_int64(numbered(i)));
  ok(db.query_int64(numbered(0)));         // the oldest becomes the most recent
  ok(db.query_int64(numbered(capacity)));  // so the next one pushes out statement 1
  const Prepared held = prepared(db);
  EXPECT_EQ(held.sql.size(), STATEMENT_CACHE_CAPACITY);
  EXPECT_EQ(held.sql.count(numbered(0)), 1u);
  EXPECT_EQ(held.sql.count(numbered(1)), 0u);
  EXPECT_EQ(held.sql.count(numbered(capacity)), 1u);
  // Each cached statement is found again rather than prepared a second time.
  ok(db.query_int64(numbered(2)));
  EXPECT_EQ(prepared(db).sql.size(), STATEMENT_CACHE_CAPACITY);
}

TEST(SqliteCache, StatementsAreResetAfterEveryUse) {
  Connection db = ok(Connection::open_in_memory());
  ok(db.execute_batch("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);"));
  EXPECT_EQ(ok(db.query_int64("SELECT x FROM t ORDER BY x")), 1);  // stops after one row
  EXPECT_FALSE(prepared(db).any_busy);
  EXPECT_EQ(ok(db.query_int64("SELECT x FROM t ORDER BY x")), 1);
  // A failure half way leaves nothing running either.
  EXPECT_FALSE(db.query("SELECT x FROM t", {}, [](const Row&) -> Result<void> {
                   return std::unexpected(StoreError::message_text("stop"));
                 }).has_value());
  EXPECT_FALSE(prepared(db).any_busy);
  // The same statement may run inside its own row callback.
  int pairs = 0;
  ok(db.query("SELECT x FROM t", {}, [&](const Row&) {
    return db.query("SELECT x FROM t", {}, [&](const Row&) -> Result<void> {
      ++pairs;
      return {};
    });
  }));
  EXPECT_EQ(pairs, 9);
  EXPECT_EQ(prepared(db).sql.count("SELECT x FROM t"), 1u);
}

TEST(SqliteValues, BindAndReadEveryStorageClass) {
  Connection db = ok(Connection::open_in_memory());
  ok(db.execute_batch("CREATE TABLE t(i, r, s, n, o, b, e, c)"));
  const std::optional<std::string> absent;
  const std::optional<std::int64_t> seven = 7;
  // An empty view may carry no pointer at all; it is still an empty text, not NULL.
  const char* no_text = nullptr;
  ok(db.execute(
      "INSERT INTO t VALUES(?1, ?2, ?3, ?4, ?5, x'00ff', ?6, ?7)",
      {-5, 2.5, std::string_view("a\0b", 3), absent, seven, std::string_view(), no_text}));
  ok(db.query("SELECT * FROM t", {}, [](const Row& row) -> Result<void> {
    EXPECT_EQ(ok(row.get_int64(0)), -5);
    EXPECT_EQ(ok(row.get_double(1)), 2.5);
    EXPECT_EQ(ok(row.get_text(2)), std::string("a\0b", 3));
    EXPECT_EQ(ok(row.get_optional_text(3)), std::nullopt);
    EXPECT_EQ(ok(row.get_optional_int64(4)), 7);
    EXPECT_EQ(row.value(5), Value(Blob{{0x00, 0xff}}));
    EXPECT_EQ(row.column_name(2), "s");
    EXPECT_EQ(ok(row.get_optional_text(6)), std::string());
    EXPECT_TRUE(row.is_null(7));
    return {};
  }));
}

TEST(SqliteErrors, EveryFailureCarriesItsText) {
  Connection db = ok(Connection::open_in_memory());
  ok(db.execute_batch("CREATE TABLE t(x TEXT); INSERT INTO t VALUES (NULL);"));
  const struct {
    const char* name;
    std::string shown;
    std::string expected;
  } cases[] = {
      {"no row", error_text(db.query_int64("SELECT x FROM t WHERE 0")),
       "database: Query returned no rows"},
      {"wrong type", error_text(db.query_text("SELECT x FROM t")),
       "database: column 0 (x) holds NULL where TEXT was expected"},
      {"syntax", error_text(db.execute("SELEC 1")), "database: near \"SELEC\": syntax error"},
      {"constraint",
       error_text(db.execute_batch("CREATE TABLE u(y NOT NULL); INSERT INTO u VALUES (NULL)")),
       "database: NOT NULL constraint failed: u.y"},
      {"NUL in path",
       error_text(Connection::open(std::string("a\0b.kvr", 7), SQLITE_OPEN_READWRITE)),
       "database: path contains a NUL byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.name;
}

// Inside a transaction that is rolled back whole, a failed step keeps its partial write for
// that rollback; outside one, WholeTransaction changes nothing and the step undoes itself.
TEST(WholeTransaction, SavepointsOnlyWhereNothingElseRollsBack) {
  const struct {
    const char* name;
    bool in_transaction;
    std::int64_t rows_after_failure;
  } cases[] = {{"in a transaction", true, 1}, {"autocommit", false, 0}};
  for (const auto& c : cases) {
    Connection db = ok(Connection::open_in_memory());
    ok(db.execute_batch("CREATE TABLE t(x)"));
    if (c.in_transaction) ok(db.execute("BEGIN"));
    {
      const WholeTransaction whole(db);
      EXPECT_EQ(db.savepoints_elided(), c.in_transaction) << c.name;
      auto failed = in_savepoint(db, "step", [&]() -> Result<void> {
        KVR_TRY(db.execute("INSERT INTO t VALUES(1)"));
        return fail_message("stop");
      });
      EXPECT_EQ(error_text(failed), "stop") << c.name;
      EXPECT_EQ(ok(db.query_int64("SELECT COUNT(*) FROM t")), c.rows_after_failure) << c.name;
    }
    EXPECT_FALSE(db.savepoints_elided()) << c.name;
    if (c.in_transaction) {
      ok(db.execute("ROLLBACK"));
      EXPECT_EQ(ok(db.query_int64("SELECT COUNT(*) FROM t")), 0) << c.name;
    }
  }
}

// A list of ids is one parameter that json_each reads back as the same ids.
TEST(JsonList, BindsAsOneParameterForJsonEach) {
  auto db = ok(Connection::open_in_memory());
  const std::vector<std::int64_t> ids = {3, -1, 9007199254740993};
  EXPECT_EQ(json_list(ids), "[3,-1,9007199254740993]");
  EXPECT_EQ(ok(db.query_text("SELECT group_concat(value) FROM json_each(?1)", {json_list(ids)})),
            "3,-1,9007199254740993");
  EXPECT_EQ(ok(db.query_int64("SELECT COUNT(*) FROM json_each(?1)", {json_list({})})), 0);
}

}  // namespace
}  // namespace kvr_store::sqlite
