/*
 * Gathers rows for one INSERT as a flat list of cells and sends them many to a statement. Holding
 * a row only stores its cells; adding one also flushes once 64 rows are waiting. A flush sends
 * full runs first and then the remainder row by row, so a batch uses just two SQL texts, both
 * built in the constructor.
 */
#include "kvr_store/row_batch.hpp"

#include <fmt/format.h>

namespace kvr_store {

namespace {

// Rows of one statement: enough to spread a statement's cost thin, few enough for SQLite's
// limit on parameters with a dozen columns.
constexpr std::size_t BATCH_ROWS = 64;

// For into "t(a,b)", two columns, two rows and no tail the result is "INSERT INTO t(a,b)
// VALUES(?,?),(?,?)". The tail, when given, follows the last row.
std::string insert_sql(std::string_view into, std::size_t columns, std::string_view tail,
                       std::size_t rows) {
  std::string row = "(";
  for (std::size_t i = 0; i < columns; ++i) row += i == 0 ? "?" : ",?";
  row += ')';
  std::string sql = fmt::format("INSERT INTO {} VALUES", into);
  for (std::size_t i = 0; i < rows; ++i) sql += (i == 0 ? "" : ",") + row;
  if (!tail.empty()) sql += fmt::format(" {}", tail);
  return sql;
}

// Text is passed as a view of the string inside `value`, so the cell must stay in place while the
// parameter is in use.
sqlite::Param param_of(const sqlite::Value& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
  return nullptr;
}

}  // namespace

RowBatch::RowBatch(sqlite::Clause into, std::size_t columns, sqlite::Clause tail)
    : columns_(columns),
      one_row_(insert_sql(into.text(), columns, tail.text(), 1)),
      full_run_(insert_sql(into.text(), columns, tail.text(), BATCH_ROWS)) {
  cells_.reserve(columns * BATCH_ROWS);
}

Result<void> RowBatch::add(sqlite::Connection& db, std::initializer_list<sqlite::Value> row) {
  hold(row);
  if (!full()) return {};
  return flush(db);
}

// Each row must bring exactly columns_ cells: row boundaries are found only by dividing by that
// number, so a short row would shift all later ones.
void RowBatch::hold(std::initializer_list<sqlite::Value> row) {
  cells_.insert(cells_.end(), row.begin(), row.end());
}

bool RowBatch::full() const { return cells_.size() >= columns_ * BATCH_ROWS; }

// With 150 rows held, runs start at 0 and 64, `at` ends at 128 and 22 rows stay for later.
Result<void> RowBatch::flush_full(sqlite::Connection& db) {
  const std::size_t rows = cells_.size() / columns_;
  std::size_t at = 0;
  for (; at + BATCH_ROWS <= rows; at += BATCH_ROWS) KVR_TRY(insert(db, full_run_, at, BATCH_ROWS));
  cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(at * columns_));
  return {};
}

Result<void> RowBatch::flush(sqlite::Connection& db) {
  KVR_TRY(flush_full(db));
  const std::size_t rows = cells_.size() / columns_;
  for (std::size_t at = 0; at < rows; ++at) KVR_TRY(insert(db, one_row_, at, 1));
  cells_.clear();
  return {};
}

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

Result<void> RowBatch::insert(sqlite::Connection& db, const std::string& sql, std::size_t first,
                              std::size_t rows) {
  std::vector<sqlite::Param> params;
  params.reserve(rows * columns_);
  for (std::size_t i = first * columns_; i < (first + rows) * columns_; ++i) {
    params.push_back(param_of(cells_[i]));
  }
  KVR_TRY(db.execute_all(sql, params));
  return {};
}

// With a recorded sequence of 10 and a highest present id of 7 the answer is 11, so ids of deleted
// rows are not reused; a table with neither gives 1.
Result<std::int64_t> next_row_id(sqlite::Connection& db, sqlite::Clause table) {
  // Past the highest id the table ever gave, as AUTOINCREMENT numbers.
  return db.query_int64(
      fmt::format("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name=?1), 0),\n"
                  "  COALESCE((SELECT MAX(id) FROM {}), 0)) + 1",
                  table.text()),
      {table.text()});
}

}  // namespace kvr_store
