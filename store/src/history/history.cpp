/*
 * Keeps the undo journal: each op_history entry holds JSON images of the rows an edit covers, from
 * before and after it. The two edit frames run a change inside a savepoint and pass both sides to
 * record, which first discards undone entries. undo and redo share replay, which picks an entry,
 * parses both sides and lets apply_side delete and write rows until the tables match the wanted
 * side. image_value and replay_value convert between database values and JSON, so a change to one
 * needs its counterpart in the other.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::history {

namespace {

using nlohmann::json;

// Children before parents; writes run the other way so that every foreign key finds its row.
// clang-format off
constexpr std::array<std::string_view, 26> DELETE_ORDER = {
    "setting", "historical_event", "citation_link", "record_note", "web_link", "task",
    "tag_link", "tag", "media_link", "media_item", "note", "fact", "child_link", "relationship",
    "person_name", "person", "fact_type", "place", "citation", "source_template_legacy",
    "source_template_conflict", "source_template_link", "master_source", "repository",
    "source_template_field", "source_template"};
// clang-format on

// Compact JSON text; images made by hand may hold text that is not UTF-8, which would
// otherwise throw, so it is replaced by U+FFFD as the database's own values are.
using kvr_core::json::dump;

// The column by which rows are looked up, deleted and matched on conflict: settings are keyed by
// name, other tables by id.
std::string_view key_column(std::string_view table) { return table == "setting" ? "name" : "id"; }

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty for an odd number of digits or for a character that is not a hex digit, which lets
// replay_value fall back to plain text. "0aff" gives the bytes 10 and 255.
std::optional<sqlite::Blob> hex_bytes(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  sqlite::Blob blob;
  blob.bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit(digits[i]);
    const int low = hex_digit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    blob.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return blob;
}

// Unsigned values are tested first because the library also reports them as integers, and one
// above the signed maximum would turn negative in the cast. A floating-point number is refused
// even when it is whole, such as 3.0.
std::optional<std::int64_t> as_int64(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// Empty when the image is not an object, lacks the member or holds something other than an integer
// there; callers pass over such rows.
std::optional<std::int64_t> integer_member(const json& image, std::string_view name) {
  if (!image.is_object()) return std::nullopt;
  const auto found = image.find(name);
  if (found == image.end()) return std::nullopt;
  return as_int64(*found);
}

// A key member as the table holds it: a text imaged behind TEXT_PREFIX is looked up and
// deleted under its own value.
json stored_key(const json& member) {
  // A string that stands for a blob replays as a blob, not as text, and so the member is returned
  // as it is.
  if (member.is_string())
    if (auto value = replay_value(member); std::holds_alternative<std::string>(value))
      return std::get<std::string>(std::move(value));
  return member;
}

std::optional<std::string> setting_name(const json& image) {
  if (!image.is_object()) return std::nullopt;
  const auto found = image.find("name");
  if (found == image.end() || !found->is_string()) return std::nullopt;
  return stored_key(*found).get<std::string>();
}

// Null means the table is not in the images at all, which differs from a table listed with no
// rows.
const std::vector<RowImage>* rows_of(const RowImages& images, std::string_view table) {
  const auto found = images.find(std::string(table));
  return found == images.end() ? nullptr : &found->second;
}

// --- Statements that bind values of any storage class --------------------------------------

struct FinalizeStatement {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The index counts from 1, as SQLite's parameters do. Text and blobs are bound with
// SQLITE_TRANSIENT, so SQLite takes its own copy and the value need not outlive the call.
Result<void> bind_value(sqlite::Connection& db, sqlite3_stmt* stmt, int index,
                        const sqlite::Value& value) {
  int code = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(value)) {
    code = sqlite3_bind_null(stmt, index);
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    code = sqlite3_bind_int64(stmt, index, *number);
  } else if (const auto* real = std::get_if<double>(&value)) {
    code = sqlite3_bind_double(stmt, index, *real);
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    code =
        sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    const auto& bytes = std::get<sqlite::Blob>(value).bytes;
    // A null pointer would bind NULL, so an empty blob is bound as a zero-length blob.
    code = bytes.empty()
               ? sqlite3_bind_zeroblob(stmt, index, 0)
               : sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  }
  if (code != SQLITE_OK) return std::unexpected(db.last_error());
  return {};
}

// The row writes of one replay by their text: the rows of a table mostly share their columns,
// so an edit of a thousand rows prepares its statement once instead of a thousand times.
using ReplayStatements = std::map<std::string, RawStatement, std::less<>>;

// Prepares the SQL on first use and keeps it in statements under its exact text, so rows whose SQL
// differs in any way get a statement of their own.
Result<void> run_with_values(sqlite::Connection& db, ReplayStatements& statements,
                             const std::string& sql, const std::vector<sqlite::Value>& values) {
  auto found = statements.find(sql);
  if (found == statements.end()) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(raw);
      return std::unexpected(db.last_error());
    }
    found = statements.emplace(sql, RawStatement(raw)).first;
  }
  sqlite3_stmt* stmt = found->second.get();
  // SQLite refuses new bindings on a statement that has been stepped and not reset, so this must
  // come before the binding below.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (std::size_t i = 0; i < values.size(); ++i)
    KVR_TRY(bind_value(db, stmt, static_cast<int>(i + 1), values[i]));
  const int code = sqlite3_step(stmt);
  // Ends the statement at once, even if it returned a row, so that a kept statement does not
  // remain active while later ones run.
  sqlite3_reset(stmt);
  if (code != SQLITE_DONE && code != SQLITE_ROW) return std::unexpected(db.last_error());
  return {};
}

Result<void> run_with_text(sqlite::Connection& db, const std::string& sql, std::string_view text) {
  auto stmt = KVR_TRY(db.prepare(sql));
  KVR_TRY(stmt.bind({text}));
  return stmt.run();
}

// --- Replay ---------------------------------------------------------------------------------

Result<std::set<std::string>> table_columns(sqlite::Connection& db, std::string_view table) {
  // The set is empty for a table that does not exist, and write_row then finds no column to write
  // and does nothing.
  std::set<std::string> columns;
  KVR_TRY(db.query("SELECT name FROM pragma_table_info(?1)", {table},
                   [&](const sqlite::Row& row) -> Result<void> {
                     auto name = KVR_TRY(row.get_text(0));
                     columns.insert(std::move(name));
                     return {};
                   }));
  return columns;
}

// Removes the settings that only the other side holds. If target has a and other has a and b, only
// b is deleted; a is updated in place later by write_row.
Result<void> delete_setting_rows(sqlite::Connection& db, const RowImages& target,
                                 const RowImages& other) {
  std::set<std::string> kept;
  if (const auto* rows = rows_of(target, "setting"))
    for (const auto& image : *rows)
      if (auto name = setting_name(image)) kept.insert(std::move(*name));
  json names = json::array();
  if (const auto* rows = rows_of(other, "setting"))
    for (const auto& image : *rows)
      if (auto name = setting_name(image); name && !kept.contains(*name))
        names.push_back(std::move(*name));
  return run_with_text(db, "DELETE FROM setting WHERE name IN (SELECT value FROM json_each(?1))",
                       dump(names));
}

// The same rule by id: with 1 and 2 in target and 2 and 3 in other, only 3 is deleted. Rows found
// on both sides stay, so nothing that hangs on them cascades.
Result<void> delete_rows_by_id(sqlite::Connection& db, std::string_view table,
                               const RowImages& target, const RowImages& other) {
  std::set<std::int64_t> kept;
  if (const auto* rows = rows_of(target, table))
    for (const auto& image : *rows)
      if (auto id = integer_member(image, "id")) kept.insert(*id);
  std::set<std::int64_t> gone;
  if (const auto* rows = rows_of(other, table))
    for (const auto& image : *rows)
      if (auto id = integer_member(image, "id"); id && !kept.contains(*id)) gone.insert(*id);
  if (gone.empty()) return {};
  const json ids(gone);
  // The table is one of the fixed names of DELETE_ORDER.
  return run_with_text(
      db, fmt::format("DELETE FROM {} WHERE id IN (SELECT value FROM json_each(?1))", table),
      dump(ids));
}

// Writes one image back: inserted under its key, or updated in place (no delete, so nothing
// cascades) when the key exists. Members that are not columns of the table are left out.
Result<void> write_row(sqlite::Connection& db, ReplayStatements& statements, std::string_view table,
                       const std::set<std::string>& columns, const json& image) {
  // Quoting aside, an image of person with id and sex becomes INSERT INTO person (id, sex) VALUES
  // (?1, ?2) ON CONFLICT(id) DO UPDATE SET sex=excluded.sex.
  const std::string_view key = key_column(table);
  std::vector<std::string> names;
  std::vector<sqlite::Value> values;
  // The JSON object yields its members sorted by name, so images with the same columns give the
  // same SQL text and share one prepared statement.
  for (const auto& [name, value] : image.items()) {
    if (!columns.contains(name)) continue;
    names.push_back(name);
    values.push_back(replay_value(value));
  }
  if (names.empty()) return {};
  std::string sql = fmt::format("INSERT INTO {} (", table);
  std::string placeholders;
  std::string updates;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string column = sql_identifier(names[i]);
    sql += (i == 0 ? "" : ", ") + column;
    placeholders += fmt::format("{}?{}", i == 0 ? "" : ", ", i + 1);
    // The key is what matched, so it is not updated. An image with nothing but its key leaves
    // updates empty and ends in DO NOTHING.
    if (names[i] == key) continue;
    updates += fmt::format("{}{}=excluded.{}", updates.empty() ? "" : ", ", column, column);
  }
  sql += ") VALUES (" + placeholders + ") ON CONFLICT(" + sql_identifier(key) + ")";
  sql += updates.empty() ? " DO NOTHING" : " DO UPDATE SET " + updates;
  return run_with_values(db, statements, sql, values);
}

// --- The journal ----------------------------------------------------------------------------

struct StoredEntry {
  std::int64_t seq = 0;
  std::string kind;
  std::string label;
  std::string affected;
  // Both sides stay as JSON text here; replay parses them once the entry has been chosen.
  std::string before;
  std::string after;
};

// All or nothing: one element that is not an integer empties the whole list. Bad text gives an
// empty list as well, so it does not stop the replay of the rows themselves.
std::vector<std::int64_t> parse_affected(std::string_view text) {
  const json value = json::parse(text, nullptr, false);
  if (!value.is_array()) return {};
  std::vector<std::int64_t> ids;
  for (const auto& element : value) {
    auto id = as_int64(element);
    if (!id) return {};
    ids.push_back(*id);
  }
  return ids;
}

// What sets undo and redo apart: which entry is picked, how its applied flag is changed, the word
// used in messages, and whether the before or the after side is put back.
struct Direction {
  std::string_view select;
  std::string_view flip;
  std::string_view verb;
  bool restore_before;
};

// Takes the newest applied entry. With 1, 2 and 3 applied, two undos take 3 and then 2.
constexpr Direction UNDO{
    "SELECT seq, kind, label, affected, before_json, after_json\n"
    "FROM op_history WHERE applied = 1 ORDER BY seq DESC LIMIT 1",
    "UPDATE op_history SET applied = 0 WHERE seq = ?1", "undo", true};
// Takes the oldest undone entry, so edits return in the order they were made: after 3 and 2 were
// undone, 2 comes back first. The columns must keep the order read_entry expects, as in UNDO.
constexpr Direction REDO{
    "SELECT seq, kind, label, affected, before_json, after_json\n"
    "FROM op_history WHERE applied = 0 ORDER BY seq ASC LIMIT 1",
    "UPDATE op_history SET applied = 1 WHERE seq = ?1", "redo", false};

Result<StoredEntry> read_entry(const sqlite::Row& row) {
  StoredEntry entry;
  auto seq = KVR_TRY(row.get_int64(0));
  entry.seq = seq;
  // The order must match columns 1 to 5 of the select, since the loop fills each text by its
  // position.
  std::array<std::string*, 5> texts = {&entry.kind, &entry.label, &entry.affected, &entry.before,
                                       &entry.after};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto text = KVR_TRY(row.get_text(static_cast<int>(i + 1)));
    *texts[i] = std::move(text);
  }
  return entry;
}

// The rows and the applied flag change in one transaction, so the journal cannot claim a state the
// tables do not have. A COMMIT that fails is returned like any other error and rolled back by
// replay.
Result<void> replay_in_transaction(sqlite::Connection& db, const Direction& direction,
                                   const StoredEntry& entry, const RowImages& before,
                                   const RowImages& after) {
  KVR_TRY(direction.restore_before ? apply_side(db, before, after) : apply_side(db, after, before));
  KVR_TRY(db.execute(direction.flip, {entry.seq}));
  return db.execute_batch("COMMIT");
}

// Having nothing to undo or redo is a success with an empty result. Both sides are parsed before
// the transaction begins, so a damaged entry is refused with no row touched.
Result<std::optional<HistoryEntry>> replay(sqlite::Connection& db, const Direction& direction) {
  auto found = KVR_TRY(db.query_optional<StoredEntry>(direction.select, {}, read_entry));
  if (!found) return std::optional<HistoryEntry>();
  const StoredEntry& entry = *found;
  const auto before = parse_row_images(entry.before);
  const auto after = parse_row_images(entry.after);
  if (!before || !after)
    return fail_message(fmt::format(
        "Cannot {} \"{}\": the saved history of this edit is damaged, so nothing was changed.",
        direction.verb, entry.label));
  // A transaction that is already open is the caller's: refused, and not rolled back here.
  KVR_TRY(db.execute_batch("BEGIN DEFERRED"));
  if (auto done = replay_in_transaction(db, direction, entry, *before, *after); !done) {
    // SQLite may already have rolled back by itself after some errors, in which case there is no
    // transaction left to end. The first error is the one returned.
    if (!db.is_autocommit()) (void)db.execute_batch("ROLLBACK");
    return std::unexpected(std::move(done.error()));
  }
  return HistoryEntry{entry.kind, entry.label, parse_affected(entry.affected)};
}

}  // namespace

// --- Images ---------------------------------------------------------------------------------

RowImage image_value(const sqlite::Value& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  // JSON has no form for infinity or NaN, so such a number is kept as null.
  if (const auto* real = std::get_if<double>(&value))
    return std::isfinite(*real) ? json(*real) : json(nullptr);
  if (const auto* text = std::get_if<std::string>(&value)) {
    std::string decoded = kvr_core::unicode::decode_lossy(*text);
    // Text that happens to start with one of the prefixes gets TEXT_PREFIX in front, or
    // replay_value would read it as a blob or strip part of it.
    if (starts_with(decoded, BLOB_PREFIX) || starts_with(decoded, TEXT_PREFIX))
      decoded.insert(0, TEXT_PREFIX);
    return decoded;
  }
  if (const auto* blob = std::get_if<sqlite::Blob>(&value)) {
    std::string text(BLOB_PREFIX);
    // Always two digits to a byte, so 10 is written "0a"; hex_bytes relies on those pairs.
    for (std::uint8_t byte : blob->bytes) text += fmt::format("{:02x}", byte);
    return text;
  }
  return nullptr;
}

// Turns an image member back into a value to bind. JSON types that a table value never produces
// are still accepted: booleans become 1 or 0, arrays and objects their JSON text.
sqlite::Value replay_value(const RowImage& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return nullptr;
    case json::value_t::boolean:
      return std::int64_t{value.get<bool>() ? 1 : 0};
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      // An unsigned number too large for SQLite's signed integer is bound as a double instead.
      if (auto number = as_int64(value)) return *number;
      return value.get<double>();
    case json::value_t::number_float:
      return value.get<double>();
    case json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // Exactly one prefix is removed and the rest is returned as text, even if it begins with
      // BLOB_PREFIX; that is how text marked by image_value gets back its own form.
      if (starts_with(text, TEXT_PREFIX)) return text.substr(TEXT_PREFIX.size());
      // Text behind BLOB_PREFIX that is not valid hex falls through and is kept as text, prefix
      // included.
      if (starts_with(text, BLOB_PREFIX))
        if (auto blob = hex_bytes(std::string_view(text).substr(BLOB_PREFIX.size())))
          return std::move(*blob);
      return text;
    }
    default:
      return dump(value);
  }
}

// The condition goes into the SQL as it stands, so values belong in params. Each row becomes an
// object with every column of the table, in the form image_value gives.
Result<std::vector<RowImage>> dump_where(sqlite::Connection& db, std::string_view table,
                                         sqlite::Clause where, sqlite::Params params) {
  auto stmt = KVR_TRY(
      db.prepare(fmt::format("SELECT * FROM {} WHERE {}", sql_identifier(table), where.text())));
  KVR_TRY(stmt.bind(params));
  std::vector<RowImage> rows;
  std::vector<std::string> names;
  for (;;) {
    auto more = KVR_TRY(stmt.step());
    if (!more) return rows;
    const sqlite::Row row = stmt.row();
    // Column names are read with the first row and reused for the rest; a query without rows never
    // needs them.
    if (names.empty())
      for (int i = 0; i < row.column_count(); ++i)
        names.push_back(kvr_core::unicode::decode_lossy(row.column_name(i)));
    RowImage image = json::object();
    for (int i = 0; i < row.column_count(); ++i)
      image[names[static_cast<std::size_t>(i)]] = image_value(row.value(i));
    rows.push_back(std::move(image));
  }
}

// Reads the present state of the rows named in images, giving the same tables. Rows that no longer
// exist are simply missing from the result.
Result<RowImages> current_rows(sqlite::Connection& db, const RowImages& images) {
  RowImages current;
  for (const auto& [table, rows] : images) {
    const std::string_view key = key_column(table);
    std::set<std::string> keys;  // by JSON text, which also drops repeats
    for (const auto& image : rows)
      if (image.is_object())
        if (const auto found = image.find(key); found != image.end())
          keys.insert(dump(stored_key(*found)));
    // Rows without the key cannot be looked up again (nor replayed).
    if (keys.empty()) {
      // The table stays listed with no rows, so that it is still known to be covered.
      current[table] = {};
      continue;
    }
    std::string array = "[";
    // Each key is JSON text already, quotes included, so joining them makes a valid array: 3 and 7
    // give [3,7].
    for (const auto& text : keys) array += (array.size() > 1 ? "," : "") + text;
    array += "]";
    const sqlite::Clause where = key == "name"
                                     ? sqlite::Clause("name IN (SELECT value FROM json_each(?1))")
                                     : sqlite::Clause("id IN (SELECT value FROM json_each(?1))");
    auto now = KVR_TRY(dump_where(db, table, where, {array}));
    current[table] = std::move(now);
  }
  return current;
}

// A table in later replaces the whole list held in into; rows are not merged one by one. Tables
// found only in into are left alone.
void merge_images(RowImages& into, RowImages later) {
  for (auto& [table, rows] : later) into[table] = std::move(rows);
}

// Compares each row only with the last one kept, so equal ids must be next to each other: 1, 1, 2
// becomes 1, 2, while 1, 2, 1 stays. The first of a run is kept, and rows without an integer id
// are not dropped.
void dedup_rows_by_id(std::vector<RowImage>& rows) {
  std::vector<RowImage> kept;
  kept.reserve(rows.size());
  for (auto& image : rows) {
    const auto id = integer_member(image, "id");
    if (id && !kept.empty() && integer_member(kept.back(), "id") == id) continue;
    kept.push_back(std::move(image));
  }
  rows = std::move(kept);
}

std::string to_json_text(const RowImages& images) {
  json object = json::object();
  for (const auto& [table, rows] : images) object[table] = rows;
  return dump(object);
}

// Empty when the text is not JSON, is not an object or has a table whose value is not an array.
// The rows are not checked here; apply_side passes over those that are not objects.
std::optional<RowImages> parse_row_images(std::string_view text) {
  const json value = json::parse(text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  RowImages images;
  for (const auto& [table, rows] : value.items()) {
    if (!rows.is_array()) return std::nullopt;
    images.emplace(table, rows.get<std::vector<RowImage>>());
  }
  return images;
}

// --- Journal --------------------------------------------------------------------------------

Result<void> record(sqlite::Connection& db, std::string_view kind, std::string_view label,
                    std::span<const std::int64_t> affected, const RowImages& before,
                    const RowImages& after) {
  // A new edit ends the chance to redo: undone entries describe a state that no longer follows
  // from the present one.
  KVR_TRY(db.execute("DELETE FROM op_history WHERE applied = 0"));
  const std::string ids = sqlite::json_list(affected);
  const std::string before_text = to_json_text(before);
  const std::string after_text = to_json_text(after);
  KVR_TRY(
      db.execute("INSERT INTO op_history(kind, label, affected, before_json, after_json, applied) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, 1)",
                 {kind, label, ids, before_text, after_text}));
  // The limit works on numbers, not on a count of rows. If it were 100 and the highest seq 250,
  // the rows up to 150 would go.
  KVR_TRY(db.execute("DELETE FROM op_history WHERE seq <= (SELECT MAX(seq) FROM op_history) - ?1",
                     {JOURNAL_LIMIT}));
  return {};
}

Result<std::optional<HistoryEntry>> undo(sqlite::Connection& db) { return replay(db, UNDO); }
Result<std::optional<HistoryEntry>> redo(sqlite::Connection& db) { return replay(db, REDO); }

Result<HistoryDepth> depth(Store& store) { return depth(connection(store)); }

Result<HistoryDepth> depth(sqlite::Connection& db) {
  auto undoable = KVR_TRY(db.query_int64("SELECT COUNT(*) FROM op_history WHERE applied = 1"));
  auto redoable = KVR_TRY(db.query_int64("SELECT COUNT(*) FROM op_history WHERE applied = 0"));
  return HistoryDepth{undoable, redoable};
}

// Takes the tables from the state in other to the state in target. It opens no transaction itself,
// so the caller must have one if a failure halfway is to leave no trace.
Result<void> apply_side(sqlite::Connection& db, const RowImages& target, const RowImages& other) {
  // Only tables named in DELETE_ORDER are handled; images of another table would be passed over
  // without an error. All deletions come before the first write.
  for (std::string_view table : DELETE_ORDER) {
    if (!rows_of(target, table) && !rows_of(other, table)) continue;
    KVR_TRY(table == "setting" ? delete_setting_rows(db, target, other)
                               : delete_rows_by_id(db, table, target, other));
  }
  // Lives only as long as this call, so the prepared statements are finalized before replay
  // commits.
  ReplayStatements statements;
  for (auto table = DELETE_ORDER.rbegin(); table != DELETE_ORDER.rend(); ++table) {
    const auto* rows = rows_of(target, *table);
    if (rows == nullptr) continue;
    auto columns = KVR_TRY(table_columns(db, *table));
    for (const auto& image : *rows)
      if (image.is_object() && !image.empty())
        KVR_TRY(write_row(db, statements, *table, columns, image));
  }
  return {};
}

// --- Frames ---------------------------------------------------------------------------------

Result<void> run_workspace_edit(Store& store, std::string_view label, const Scope& scope,
                                const std::function<Result<void>(sqlite::Connection&)>& change) {
  auto& db = connection(store);
  const auto edit = [&]() -> Result<void> {
    // The scope runs once before and once after the change and may find different rows, for
    // example one that the change inserts. It must cover every row the change can touch, since
    // undo restores nothing else.
    auto before = KVR_TRY(scope(db));
    KVR_TRY(change(db));
    auto after = KVR_TRY(scope(db));
    // An edit that changed nothing leaves no entry, and so undone entries can still be redone.
    if (before == after) return {};
    return record(db, "workspace", label, {}, before, after);
  };
  // The change and its journal entry share the savepoint, so that neither is kept if the other
  // fails.
  return in_savepoint(db, "workspace_edit", edit);
}

Result<void> run_genealogy_edit(
    Store& store, std::string_view kind, std::string_view label,
    const std::function<Result<void>(sqlite::Connection&, GenealogyImages&)>& change) {
  auto& db = connection(store);
  const auto edit = [&]() -> Result<void> {
    GenealogyImages images;
    // The change fills in both sides and the affected ids itself, and may replace the label. No
    // comparison follows, so an entry is written even if the two sides are equal.
    KVR_TRY(change(db, images));
    return record(db, kind, images.label.value_or(std::string(label)), images.affected,
                  images.before, images.after);
  };
  return in_savepoint(db, "genealogy_edit", edit);
}

}  // namespace kvr_store::history
