#include "kvr_store/db/import_snapshots.hpp"

#include <fmt/format.h>
#include <sodium/crypto_shorthash_siphash24.h>
#include <sodium/randombytes.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "db/sqlite.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace {

struct FinalizeStatement {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using TableScan = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// One key for the process: digests are only ever compared with digests of the same run.
const unsigned char* digest_key() {
  static const auto key = [] {
    std::array<unsigned char, crypto_shorthash_siphashx24_KEYBYTES> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
  }();
  return key.data();
}

// The rows of one table with the given rowids, read through the connection's own handle so
// that a row's values are hashed where they lie. The table name comes from IMPORT_TABLES alone.
Result<TableScan> scan(sqlite::Connection& db, std::string_view table,
                       const std::string& rowid_list) {
  const std::string sql =
      fmt::format("SELECT * FROM \"{}\" WHERE rowid IN (SELECT value FROM json_each(?1))", table);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    return std::unexpected(db.last_error());
  }
  TableScan stmt(raw);
  if (sqlite3_bind_text(raw, 1, rowid_list.data(), static_cast<int>(rowid_list.size()),
                        SQLITE_STATIC) != SQLITE_OK) {
    return std::unexpected(db.last_error());
  }
  return stmt;
}

// Steps onto the next row; false at the end.
Result<bool> next_row(sqlite::Connection& db, sqlite3_stmt* stmt) {
  const int code = sqlite3_step(stmt);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return std::unexpected(db.last_error());
}

int key_index(sqlite3_stmt* stmt, std::string_view table) {
  const std::string_view key = table == "setting" ? "name" : "id";
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    if (key == sqlite3_column_name(stmt, i)) return i;
  }
  return -1;
}

std::string_view column_bytes(sqlite3_stmt* stmt, int i) {
  const void* data = sqlite3_column_type(stmt, i) == SQLITE_BLOB ? sqlite3_column_blob(stmt, i)
                                                                 : sqlite3_column_text(stmt, i);
  return {static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))};
}

// The key's value as compact JSON; empty without a key column.
std::string key_text(sqlite3_stmt* stmt, int key) {
  if (key < 0) return {};
  switch (sqlite3_column_type(stmt, key)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(stmt, key));
    case SQLITE_NULL:
      return "null";
    default: {
      std::string text;
      kvr_core::json::append_string(text, kvr_core::unicode::decode_lossy(column_bytes(stmt, key)));
      return text;
    }
  }
}

// The row's storage classes and values, each value with its length, hashed.
RowDigest digest_row(sqlite3_stmt* stmt, std::string& buffer) {
  buffer.clear();
  auto put = [&](const void* data, std::size_t size) {
    buffer.append(static_cast<const char*>(data), size);
  };
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    const auto type = static_cast<char>(sqlite3_column_type(stmt, i));
    buffer += type;
    if (type == SQLITE_INTEGER) {
      const std::int64_t value = sqlite3_column_int64(stmt, i);
      put(&value, sizeof value);
    } else if (type == SQLITE_FLOAT) {
      const double value = sqlite3_column_double(stmt, i);
      put(&value, sizeof value);
    } else if (type != SQLITE_NULL) {
      const std::string_view bytes = column_bytes(stmt, i);
      const std::uint64_t size = bytes.size();
      put(&size, sizeof size);
      put(bytes.data(), bytes.size());
    }
  }
  RowDigest digest{};
  crypto_shorthash_siphashx24(digest.data(), reinterpret_cast<const unsigned char*>(buffer.data()),
                              buffer.size(), digest_key());
  return digest;
}

sqlite::Value column_value(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
      return std::string(column_bytes(stmt, i));
    case SQLITE_BLOB: {
      const std::string_view bytes = column_bytes(stmt, i);
      return sqlite::Blob{{bytes.begin(), bytes.end()}};
    }
    default:
      return nullptr;
  }
}

// The row as the history layer images it.
RowImage row_image(sqlite3_stmt* stmt) {
  RowImage image = RowImage::object();
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    image[kvr_core::unicode::decode_lossy(sqlite3_column_name(stmt, i))] =
        history::image_value(column_value(stmt, i));
  }
  return image;
}

// The key member of a row image, from the key's JSON text: a text in the image form that
// escapes the history layer's own prefixes.
RowImage key_image(const std::string& key) {
  RowImage value = RowImage::parse(key);
  if (!value.is_string()) return value;
  return history::image_value(sqlite::Value(value.get<std::string>()));
}

// A read-only connection to the tree's file. Its reads see the last committed state, not the
// writes of the transaction still open on `db`.
Result<sqlite::Connection> open_committed(sqlite::Connection& db) {
  const char* file = sqlite3_db_filename(db.handle(), "main");
  if (file == nullptr || *file == '\0') {
    return fail_message("the tree has no file to read its rows before the import from");
  }
  auto committed = KVR_TRY(sqlite::Connection::open(file, SQLITE_OPEN_READONLY));
  sqlite3_busy_timeout(committed.handle(), 10000);
  return committed;
}

// The rows of `rowids` in every import table as `db` sees them.
Result<Snapshot> snapshot_of(sqlite::Connection& db, const TableRowids& rowids) {
  Snapshot snapshot;
  std::string buffer;
  for (std::size_t t = 0; t < IMPORT_TABLES.size(); ++t) {
    const std::string_view table = IMPORT_TABLES[t];
    TableImage& image = snapshot[std::string(table)];
    if (rowids[t].empty()) continue;
    const std::string list = sqlite::json_list(rowids[t]);
    TableScan stmt = KVR_TRY(scan(db, table, list));
    const int key = key_index(stmt.get(), table);
    while (KVR_TRY(next_row(db, stmt.get()))) {
      image.insert_or_assign(key_text(stmt.get(), key), digest_row(stmt.get(), buffer));
    }
  }
  return snapshot;
}

void on_write(void* watch, sqlite3*, int op, const char* database, const char* table,
              sqlite3_int64 old_rowid, sqlite3_int64 new_rowid) {
  if (std::strcmp(database, "main") != 0) return;
  auto* rows = static_cast<TouchedRows*>(watch);
  if (op != SQLITE_INSERT) rows->add(table, old_rowid);
  if (op != SQLITE_DELETE && (op == SQLITE_INSERT || new_rowid != old_rowid)) {
    rows->add(table, new_rowid);
  }
}

}  // namespace

TouchedRows::TouchedRows(Store& store) : store_(store) {
  sqlite3_preupdate_hook(connection(store_).handle(), on_write, this);
}

TouchedRows::~TouchedRows() {
  sqlite3_preupdate_hook(connection(store_).handle(), nullptr, nullptr);
}

void TouchedRows::add(const char* table, std::int64_t rowid) {
  if (IMPORT_TABLES[last_] != table) {
    const auto found = std::ranges::find(IMPORT_TABLES, std::string_view(table));
    if (found == IMPORT_TABLES.end()) return;
    last_ = static_cast<std::size_t>(found - IMPORT_TABLES.begin());
  }
  rows_[last_].push_back(rowid);
}

TableRowids TouchedRows::rows() const {
  TableRowids sorted = rows_;
  for (auto& rowids : sorted) {
    std::ranges::sort(rowids);
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
  }
  return sorted;
}

Result<Snapshot> snapshot_tables(Store& store, const TableRowids& rowids) {
  return snapshot_of(connection(store), rowids);
}

bool row_changed(const TableImage& other, std::string_view key, const RowDigest& row) {
  const auto found = other.find(key);
  return found == other.end() || found->second != row;
}

Result<ChangedRows> changed_rows(Store& store, const TableRowids& written) {
  sqlite::Connection& db = connection(store);
  ChangedRows changed;
  if (std::ranges::all_of(written, [](const auto& rowids) { return rowids.empty(); })) {
    return changed;
  }
  sqlite::Connection committed = KVR_TRY(open_committed(db));
  Snapshot before = KVR_TRY(snapshot_of(committed, written));
  // Key images of the former rows to read back, by table.
  RowImages former_keys;
  std::string buffer;
  for (std::size_t t = 0; t < IMPORT_TABLES.size(); ++t) {
    const std::string_view table = IMPORT_TABLES[t];
    if (written[t].empty()) continue;
    TableImage& old_rows = before[std::string(table)];
    const std::string list = sqlite::json_list(written[t]);
    TableScan stmt = KVR_TRY(scan(db, table, list));
    const int key = key_index(stmt.get(), table);
    std::vector<RowImage> added;
    std::vector<std::string> changed_keys;
    while (KVR_TRY(next_row(db, stmt.get()))) {
      std::string key_value = key_text(stmt.get(), key);
      const RowDigest digest = digest_row(stmt.get(), buffer);
      const auto found = old_rows.find(key_value);
      if (found != old_rows.end()) {
        const bool same = found->second == digest;
        old_rows.erase(found);
        if (same) continue;
        changed_keys.push_back(std::move(key_value));
      }
      added.push_back(row_image(stmt.get()));
    }
    // What is left of the former rows is gone now: every import table's key is unique, so a
    // row no write reached cannot hold a written row's key.
    for (auto& [key_value, digest] : old_rows) changed_keys.push_back(key_value);
    if (!added.empty()) changed.after.emplace(table, std::move(added));
    if (changed_keys.empty()) continue;
    std::vector<RowImage>& keys = former_keys[std::string(table)];
    const std::string column = table == "setting" ? "name" : "id";
    for (const std::string& key_value : changed_keys) {
      RowImage image = RowImage::object();
      if (!key_value.empty()) image[column] = key_image(key_value);
      keys.push_back(std::move(image));
    }
  }
  if (former_keys.empty()) return changed;
  for (auto& [table, rows] : KVR_TRY(history::current_rows(committed, former_keys))) {
    if (!rows.empty()) changed.before.emplace(table, std::move(rows));
  }
  return changed;
}

}  // namespace kvr_store
