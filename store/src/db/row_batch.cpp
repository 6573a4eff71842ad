/*
 * Collects rows as one flat list of cells, row after row, and writes them with multi-row inserts.
 * While rows are added, full tells when 64 are waiting and flush_full writes them; flush must come
 * at the end, since it alone writes a shorter remainder, one row at a time. Both statement texts
 * are built once in the constructor. The free functions below prepare cell values and row ids.
 */
#include "db/row_batch.hpp"

#include <fmt/format.h>

#include "db/utc_clock.hpp"

namespace kvr_store {

namespace {

// Rows of one statement: enough to spread a statement's cost thin, few enough for SQLite's
// limit on parameters with a dozen columns.
constexpr std::size_t BATCH_ROWS = 64;

// The cells are numbered in order, the statement's time last, once for all its rows.
std::string insert_sql(std::string_view into, std::size_t columns, std::size_t stamps,
                       std::string_view tail, std::size_t rows) {
  // OR FAIL stops at a row that breaks a uniqueness rule but keeps the rows the same statement
  // inserted before it, where SQLite's default would undo them.
  std::string sql = fmt::format("INSERT OR FAIL INTO {} VALUES", into);
  std::size_t number = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    sql += row == 0 ? "(" : ",(";
    for (std::size_t i = 0; i < columns; ++i)
      sql += fmt::format("{}?{}", i == 0 ? "" : ",", ++number);
    // With 3 columns, 1 stamp and 2 rows this gives (?1,?2,?3,?7),(?4,?5,?6,?7). The leading comma
    // needs at least one ordinary column before it.
    for (std::size_t i = 0; i < stamps; ++i) sql += fmt::format(",?{}", rows * columns + 1);
    sql += ')';
  }
  if (!tail.empty()) sql += fmt::format(" {}", tail);
  return sql;
}

}  // namespace

RowBatch::RowBatch(sqlite::Clause into, std::size_t columns, sqlite::Clause tail,
                   std::size_t stamps)
    : columns_(columns),
      stamps_(stamps),
      one_row_(std::make_shared<const std::string>(
          insert_sql(into.text(), columns, stamps, tail.text(), 1))),
      full_run_(std::make_shared<const std::string>(
          insert_sql(into.text(), columns, stamps, tail.text(), BATCH_ROWS))) {
  // The extra place is for the time that write appends, so a full run does not reallocate.
  cells_.reserve(columns * BATCH_ROWS + 1);
}

bool RowBatch::full() const { return cells_.size() >= columns_ * BATCH_ROWS; }

Result<void> RowBatch::flush_full(sqlite::Connection& db) {
  const std::size_t run = columns_ * BATCH_ROWS;
  // The usual case, one statement's rows, hands the cells over whole.
  if (cells_.size() == run) {
    // The replacement gets its room up front, so the batch goes on collecting without growing step
    // by step.
    std::vector<sqlite::Value> next;
    next.reserve(run + 1);
    return write(db, full_run_, std::exchange(cells_, std::move(next)));
  }
  std::size_t at = 0;
  // With 5 columns a run is 320 cells: 700 cells go out as two runs, and the last 60, or 12 rows,
  // stay for later.
  for (; at + run <= cells_.size(); at += run) KVR_TRY(write(db, full_run_, take(at, run)));
  cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(at));
  return {};
}

Result<void> RowBatch::flush(sqlite::Connection& db) {
  KVR_TRY(flush_full(db));
  // Counts on cells_ holding whole rows, as each step takes columns_ cells.
  for (std::size_t at = 0; at < cells_.size(); at += columns_) {
    KVR_TRY(write(db, one_row_, take(at, columns_)));
  }
  cells_.clear();
  return {};
}

// Moves the values out but leaves their emptied slots in cells_, so the caller has to erase or
// clear them afterwards.
std::vector<sqlite::Value> RowBatch::take(std::size_t first, std::size_t count) {
  const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(first);
  std::vector<sqlite::Value> cells;
  cells.reserve(count + 1);
  cells.insert(cells.end(), std::make_move_iterator(begin),
               std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(count)));
  return cells;
}

Result<void> RowBatch::write(sqlite::Connection& db, const std::shared_ptr<const std::string>& sql,
                             std::vector<sqlite::Value> cells) const {
  // Now as datetime('now') gives it, "2026-12-20 08:45:00".
  if (stamps_ > 0) cells.emplace_back(utc_now_text("%Y-%m-%d %H:%M:%S"));
  return db.execute_owned(sql, std::move(cells));
}

// An absent value becomes null, while a present but empty string stays a string.
sqlite::Value optional_value(const std::optional<std::string>& value) {
  if (value) return *value;
  return nullptr;
}

sqlite::Value optional_value(const kvr_core::OptionalText& value) {
  if (value) return value->str();
  return nullptr;
}

sqlite::Value optional_value(std::optional<std::int64_t> value) {
  if (value) return *value;
  return nullptr;
}

// With a recorded sequence of 12 and a highest id of 9 the result is 13; with neither it is 1.
// COALESCE is needed because SQLite's MAX of two values is NULL if either is. The id is not
// reserved: calling again before a row is inserted gives the same number.
Result<std::int64_t> next_row_id(sqlite::Connection& db, sqlite::Clause table) {
  // Past the highest id the table ever gave, as AUTOINCREMENT numbers.
  return db.query_int64(
      fmt::format("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name=?1), 0),\n"
                  "  COALESCE((SELECT MAX(id) FROM {}), 0)) + 1",
                  table.text()),
      {table.text()});
}

}  // namespace kvr_store
