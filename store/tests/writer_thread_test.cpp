#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/row_batch.hpp"
#include "store_fixture.hpp"

namespace kvr_store::sqlite {
namespace {

using test::count;
using test::error_text;
using test::ok;

// Every row of the table with the last rowid and change count each direct insert saw.
struct Outcome {
  std::vector<std::string> rows;
  std::vector<std::int64_t> seen;
  bool operator==(const Outcome&) const = default;
};

// Batched rows and direct inserts into one numbering table, interleaved: with the statements
// on the writer thread the table and what each direct insert sees are exactly as without it.
Outcome interleaved(bool on_thread) {
  auto db = ok(Connection::open_in_memory());
  ok(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, s TEXT)"));
  if (on_thread) db.start_writer();
  Outcome outcome;
  RowBatch batch("t(n, s)", 2);
  for (std::int64_t i = 0; i < 64 * 7 + 3; ++i) {
    ok(batch.add(db, i, std::string(static_cast<std::size_t>(i % 40), 'x')));
    if (i % 50 == 0) {
      outcome.seen.push_back(ok(db.execute("INSERT INTO t(n) VALUES(-1)")));
      outcome.seen.push_back(db.last_insert_rowid());
      outcome.seen.push_back(count(db, "SELECT COUNT(*) FROM t"));
    }
  }
  ok(batch.flush(db));
  ok(db.stop_writer());
  ok(db.query("SELECT id, n, s FROM t ORDER BY id", {}, [&](const Row& row) -> Result<void> {
    outcome.rows.push_back(std::to_string(KVR_TRY(row.get_int64(0))) + ":" +
                           std::to_string(KVR_TRY(row.get_int64(1))) + ":" +
                           KVR_TRY(row.get_optional_text(2)).value_or("-"));
    return {};
  }));
  return outcome;
}

TEST(WriterThreadTest, EndsAsWithoutTheThread) {
  const Outcome plain = interleaved(false);
  EXPECT_EQ(plain.rows.size(), 64u * 7 + 3 + 10);
  EXPECT_EQ(interleaved(true), plain);
}

// Far more statements than the thread may hold back, single rows and whole batches: the owner
// held back goes on once the thread has caught up, and every row goes in, in order.
TEST(WriterThreadTest, AnOwnerHeldBackGoesOn) {
  auto db = ok(Connection::open_in_memory());
  ok(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER)"));
  db.start_writer();
  RowBatch batch("t(n)", 1);
  constexpr std::int64_t ROWS = 20'000;
  for (std::int64_t i = 0; i < ROWS; ++i) {
    if (i % 1000 < 500) {
      ok(db.execute_owned("INSERT INTO t(n) VALUES(?1)", {i}));
    } else {
      ok(batch.add(db, i));
      if (i % 1000 == 999) ok(batch.flush(db));
    }
  }
  ok(db.stop_writer());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), ROWS);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t WHERE n <> id - 1"), 0);
}

// A failed statement of the thread comes back, with SQLite's text, once from a later call
// that can fail (which one depends on the thread's pace) and again from the stop; what was
// handed over after it never runs (the failed statement keeps its rows before the failing
// one), and a rollback then leaves nothing.
TEST(WriterThreadTest, AFailureComesBackAndStopsTheRest) {
  auto db = ok(Connection::open_in_memory());
  ok(db.execute("CREATE TABLE t(k INTEGER UNIQUE)"));
  ok(db.execute_batch("BEGIN"));
  db.start_writer();
  RowBatch batch("t(k)", 1);
  std::vector<std::string> failures;
  for (std::int64_t i = 0; i < 64 * 3; ++i) {
    if (auto added = batch.add(db, i == 70 ? 0 : i); !added) failures.push_back(error_text(added));
  }
  auto counted = db.query_int64("SELECT COUNT(*) FROM t");
  if (!counted) failures.push_back(error_text(counted));
  const std::string unique = "database: UNIQUE constraint failed: t.k";
  EXPECT_EQ(failures, std::vector<std::string>{unique});
  EXPECT_EQ(ok(db.query_int64("SELECT COUNT(*) FROM t")), 64 + 6);
  EXPECT_EQ(error_text(db.stop_writer()), unique);
  ok(db.execute_batch("ROLLBACK"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 0);
  // Stopped, it starts clean.
  db.start_writer();
  ok(batch.add(db, 5));
  ok(batch.flush(db));
  ok(db.stop_writer());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM t"), 1);
}

}  // namespace
}  // namespace kvr_store::sqlite
