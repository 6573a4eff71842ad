#include "db/file_integrity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kvr_store {

namespace {

namespace fs = std::filesystem;

constexpr int READ_ONLY_FLAGS = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// Below this the parts take as long as the whole (a tree of 100,000 people in 25 MB does).
constexpr std::int64_t PARTED_FROM_BYTES = 64 * 1024 * 1024;
// With the largest tables split, the parts keep every thread busy to the end: more threads
// finish sooner, up to the cores there are.
constexpr std::size_t MAX_WORKERS = 10;

constexpr std::string_view FULL_CHECK = "PRAGMA integrity_check";
constexpr std::string_view STRUCTURE_CHECK = "SELECT * FROM pragma_quick_check";
constexpr std::string_view TABLE_CHECK = "SELECT * FROM pragma_integrity_check(?1)";
constexpr std::string_view FOREIGN_KEY_COUNT = "SELECT COUNT(*) FROM pragma_foreign_key_check";
constexpr std::string_view TABLE_FOREIGN_KEY_COUNT =
    "SELECT COUNT(*) FROM pragma_foreign_key_check(?1)";
// Index entries that one part reads against its table's rows: a table of many indexes is cut
// into more parts of fewer rows, so that no part holds the others up.
constexpr std::uint64_t ENTRIES_PER_PART = 1 << 17;
constexpr std::uint64_t MAX_PARTS_PER_TABLE = 64;

StoreError integrity_failure(std::string_view first_row) {
  return StoreError::message_text(fmt::format("SQLite integrity check failed: {}", first_row));
}

StoreError foreign_key_failure(std::int64_t violations) {
  return StoreError::message_text(
      fmt::format("SQLite foreign key check failed: {} violations", violations));
}

// A name of the file's own schema as SQL reads it, whatever it holds.
std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// One part: the structure check (no table), a table's whole check, the count of a table's rows
// whose foreign keys find no parent, or a query counting where a table's rows and its indexes
// disagree (over the rowids `rows` when it takes them).
struct Part {
  enum class Kind { Structure, Table, ForeignKeys, Agreement } kind;
  std::string table;
  std::string query;
  std::optional<std::pair<std::int64_t, std::int64_t>> rows;
};

struct Outcome {
  std::optional<StoreError> error;  // the part could not run
  std::string first_row = "ok";     // of an integrity part
  std::int64_t violations = 0;      // of the foreign-key part
};

Result<void> run_part(sqlite::Connection& db, const Part& part, Outcome& outcome) {
  switch (part.kind) {
    case Part::Kind::Structure:
      KVR_READ(outcome.first_row, db.query_text(STRUCTURE_CHECK));
      break;
    case Part::Kind::Table:
      KVR_READ(outcome.first_row, db.query_text(TABLE_CHECK, {part.table}));
      break;
    case Part::Kind::ForeignKeys:
      KVR_READ(outcome.violations, db.query_int64(TABLE_FOREIGN_KEY_COUNT, {part.table}));
      break;
    case Part::Kind::Agreement: {
      const std::int64_t faults =
          KVR_TRY(part.rows ? db.query_int64(part.query, {part.rows->first, part.rows->second})
                            : db.query_int64(part.query));
      if (faults != 0)
        outcome.first_row = fmt::format("an index of {} does not match the table", part.table);
      break;
    }
  }
  return {};
}

// What the full check adds to the structure check is, for each table with a rowid, that
// every row has its entry in each index, that each index holds as many entries as the table
// has rows, and that a unique index holds each key with no NULL in it once. These queries ask
// the same, the rows split by rowid so that the largest tables are checked on several threads.
struct IndexColumn {
  std::string name;
  std::string collation;
};
struct IndexShape {
  std::string name;
  bool unique = false;
  std::vector<IndexColumn> columns;  // the key columns, the rowid after them
};

// The table's indexes, or none when one is partial or on an expression: such a table keeps
// the whole check of its own.
Result<std::optional<std::vector<IndexShape>>> plain_indexes(sqlite::Connection& db,
                                                             const std::string& table) {
  std::vector<IndexShape> indexes;
  bool plain = true;
  KVR_TRY(db.query("SELECT name, \"unique\", partial FROM pragma_index_list(?1)", {table},
                   [&](const sqlite::Row& row) -> Result<void> {
                     if (KVR_TRY(row.get_int64(2)) != 0) plain = false;
                     indexes.push_back(
                         {KVR_TRY(row.get_text(0)), KVR_TRY(row.get_int64(1)) != 0, {}});
                     return {};
                   }));
  for (IndexShape& index : indexes) {
    KVR_TRY(db.query("SELECT cid, name, coll FROM pragma_index_xinfo(?1) WHERE key", {index.name},
                     [&](const sqlite::Row& row) -> Result<void> {
                       auto name = KVR_TRY(row.get_optional_text(1));
                       if (KVR_TRY(row.get_int64(0)) < 0 || !name) plain = false;
                       index.columns.push_back(
                           {name.value_or(""), KVR_TRY(row.get_optional_text(2)).value_or("")});
                       return {};
                     }));
  }
  if (!plain) return std::optional<std::vector<IndexShape>>();
  return std::optional<std::vector<IndexShape>>(std::move(indexes));
}

// Rows without their entry in one of the indexes: each index joined on the row's key, under
// the index's collations, and its rowid, finds nothing. (A join opens each index once, where a
// subquery a row would open it for every row.)
std::string missing_entries_query(const std::string& table,
                                  const std::vector<IndexShape>& indexes) {
  std::string joins, missing;
  for (std::size_t n = 0; n < indexes.size(); ++n) {
    fmt::format_to(std::back_inserter(joins), " LEFT JOIN {} AS i{} INDEXED BY {} ON ",
                   sql_name(table), n, sql_name(indexes[n].name));
    for (const IndexColumn& column : indexes[n].columns)
      fmt::format_to(std::back_inserter(joins), "i{0}.{1} IS t.{1} COLLATE {2} AND ", n,
                     sql_name(column.name), sql_name(column.collation));
    fmt::format_to(std::back_inserter(joins), "i{}.rowid = t.rowid", n);
    fmt::format_to(std::back_inserter(missing), "{}i{}.rowid IS NULL", n == 0 ? "" : " OR ", n);
  }
  return fmt::format(
      "SELECT count(*) FROM {} AS t NOT INDEXED{} WHERE t.rowid BETWEEN ?1 AND ?2 AND ({})",
      sql_name(table), joins, missing);
}

// The indexes whose entries are not as many as the rows (`rowid IS NOT NULL` makes SQLite
// walk the named index rather than count the smallest).
std::string entry_counts_query(const std::string& table, const std::vector<IndexShape>& indexes) {
  std::string out = "SELECT 0";
  for (const IndexShape& index : indexes)
    fmt::format_to(std::back_inserter(out),
                   " + (rows != (SELECT count(*) FROM {} INDEXED BY {} WHERE rowid IS NOT NULL))",
                   sql_name(table), sql_name(index.name));
  return out + fmt::format(" FROM (SELECT count(*) AS rows FROM {} NOT INDEXED)", sql_name(table));
}

std::string duplicate_keys_query(const std::string& table, const IndexShape& index) {
  std::string present, groups;
  for (const IndexColumn& column : index.columns) {
    const std::string name = sql_name(column.name);
    fmt::format_to(std::back_inserter(present), "{}{} IS NOT NULL", present.empty() ? "" : " AND ",
                   name);
    fmt::format_to(std::back_inserter(groups), "{}{} COLLATE {}", groups.empty() ? "" : ", ", name,
                   sql_name(column.collation));
  }
  return fmt::format(
      "SELECT count(*) FROM (SELECT 1 FROM {} INDEXED BY {} WHERE {} GROUP BY {} HAVING "
      "count(*) > 1)",
      sql_name(table), sql_name(index.name), present, groups);
}

// The parts of a table with a rowid, or false when one of its indexes keeps it to a whole
// check of its own. A table without indexes needs none beside the structure check.
Result<bool> add_index_parts(sqlite::Connection& db, const std::string& table,
                             std::vector<Part>& parts) {
  auto indexes = KVR_TRY(plain_indexes(db, table));
  if (!indexes) return false;
  if (indexes->empty()) return true;
  parts.push_back({Part::Kind::Agreement, table, entry_counts_query(table, *indexes), {}});
  for (const IndexShape& index : *indexes)
    if (index.unique)
      parts.push_back({Part::Kind::Agreement, table, duplicate_keys_query(table, index), {}});
  std::optional<std::int64_t> first, last;
  KVR_TRY(db.query(fmt::format("SELECT (SELECT min(rowid) FROM {0}), (SELECT max(rowid) FROM {0})",
                               sql_name(table)),
                   {}, [&](const sqlite::Row& row) -> Result<void> {
                     KVR_READ(first, row.get_optional_int64(0));
                     KVR_READ(last, row.get_optional_int64(1));
                     return {};
                   }));
  if (!first || !last) return true;
  // Rowids need not be dense, so the span is cut into at most MAX_PARTS_PER_TABLE pieces.
  const std::string query = missing_entries_query(table, *indexes);
  const auto span = static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(*first);
  const std::uint64_t pieces = std::clamp<std::uint64_t>(
      span / (ENTRIES_PER_PART / indexes->size() + 1) + 1, 1, MAX_PARTS_PER_TABLE);
  const std::uint64_t step = span / pieces + 1;
  for (std::uint64_t offset = 0; offset <= span; offset += step) {
    const std::int64_t from = *first + static_cast<std::int64_t>(offset);
    const std::int64_t to =
        span - offset < step ? *last : from + static_cast<std::int64_t>(step - 1);
    parts.push_back({Part::Kind::Agreement, table, query, std::pair(from, to)});
  }
  return true;
}

// The structure check first, since it reads the whole file, then the foreign keys of each
// table that has any, the whole checks of the tables that keep one (virtual tables, tables
// without rowid, tables with a partial or expression index), then the queries over the other
// tables' indexes.
Result<std::vector<Part>> parts_of(sqlite::Connection& db) {
  std::vector<Part> parts = {{Part::Kind::Structure, {}, {}, {}}};
  struct Table {
    std::string name;
    bool ordinary = false;  // an ordinary table with rowids
    bool foreign_keys = false;
  };
  std::vector<Table> tables;
  KVR_TRY(
      db.query("SELECT m.name, l.type IN ('table', 'shadow') AND NOT l.wr, "
               "EXISTS (SELECT 1 FROM pragma_foreign_key_list(m.name)) FROM sqlite_master AS m "
               "LEFT JOIN pragma_table_list AS l ON l.schema = 'main' AND l.name = m.name "
               "WHERE m.type = 'table' ORDER BY m.rowid",
               {}, [&](const sqlite::Row& row) -> Result<void> {
                 auto ordinary = KVR_TRY(row.get_optional_int64(1));
                 tables.push_back({KVR_TRY(row.get_text(0)), ordinary.value_or(0) != 0,
                                   KVR_TRY(row.get_int64(2)) != 0});
                 return {};
               }));
  for (const Table& table : tables)
    if (table.foreign_keys) parts.push_back({Part::Kind::ForeignKeys, table.name, {}, {}});
  std::vector<Part> agreements;
  for (const Table& table : tables) {
    if (!table.ordinary || !KVR_TRY(add_index_parts(db, table.name, agreements)))
      parts.push_back({Part::Kind::Table, table.name, {}, {}});
  }
  std::ranges::move(agreements, std::back_inserter(parts));
  return parts;
}

// Each worker takes the next part not yet taken, on a connection of its own.
std::vector<Outcome> run_parts(const fs::path& path, const std::vector<Part>& parts,
                               std::size_t workers) {
  std::vector<Outcome> outcomes(parts.size());
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    auto db = open_read_only(path);
    for (std::size_t i = next++; i < parts.size(); i = next++) {
      auto ran =
          db ? run_part(*db, parts[i], outcomes[i]) : Result<void>(std::unexpected(db.error()));
      if (!ran) outcomes[i].error = std::move(ran.error());
    }
  };
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
  }
  return outcomes;
}

// `db` lists the parts and, when one finds damage, names it by the full check's first row, as
// the user would read it from a check in one piece.
Result<void> verify_in_parts(sqlite::Connection& db, const fs::path& path, std::size_t workers) {
  const std::vector<Part> parts = KVR_TRY(parts_of(db));
  const std::vector<Outcome> outcomes = run_parts(path, parts, workers);
  for (const Outcome& outcome : outcomes)
    if (outcome.error) return std::unexpected(*outcome.error);
  const auto damaged = std::ranges::find_if(
      outcomes, [](const Outcome& outcome) { return outcome.first_row != "ok"; });
  // SQLite's own check has the last word: a file it passes opens, so that a fault of the parts
  // alone can never keep a sound tree from its user.
  if (damaged != outcomes.end()) {
    auto first = KVR_TRY(db.query_text(FULL_CHECK));
    if (first != "ok") return std::unexpected(integrity_failure(first));
  }
  std::int64_t violations = 0;
  for (const Outcome& outcome : outcomes) violations += outcome.violations;
  if (violations != 0) return std::unexpected(foreign_key_failure(violations));
  return {};
}

}  // namespace

Result<sqlite::Connection> open_read_only(const fs::path& path) {
  return sqlite::Connection::open(path, READ_ONLY_FLAGS);
}

Result<void> verify_connection(sqlite::Connection& db) {
  auto first = KVR_TRY(db.query_text(FULL_CHECK));
  if (first != "ok") return std::unexpected(integrity_failure(first));
  auto violations = KVR_TRY(db.query_int64(FOREIGN_KEY_COUNT));
  if (violations != 0) return std::unexpected(foreign_key_failure(violations));
  return {};
}

Result<void> verify_file_integrity(const fs::path& path) {
  auto db = KVR_TRY(open_read_only(path));
  const std::int64_t bytes =
      KVR_TRY(db.query_int64("PRAGMA page_count")) * KVR_TRY(db.query_int64("PRAGMA page_size"));
  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_WORKERS);
  if (bytes < PARTED_FROM_BYTES || workers == 1) return verify_connection(db);
  return verify_in_parts(db, path, workers);
}

Result<void> verify_file_in_parts(const fs::path& path, std::size_t workers) {
  auto db = KVR_TRY(open_read_only(path));
  return verify_in_parts(db, path, std::max<std::size_t>(workers, 1));
}

}  // namespace kvr_store
