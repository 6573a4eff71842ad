#include "db/file_integrity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "db/entry_sum.hpp"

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
constexpr std::string_view TABLE_STRUCTURE_CHECK = "SELECT * FROM pragma_quick_check(?1)";
// The schema's own tree is named "sqlite_schema" by the SQLite here and "sqlite_master" by
// those before 3.33.
constexpr std::string_view TREE_PAGES =
    "SELECT pageno FROM dbstat WHERE name = ?1 OR (?1 = 'sqlite_schema' AND name = "
    "'sqlite_master')";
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

// One part: the structure check (no table), a table's whole check, the structure of one table
// and its indexes with its rows' constraints, the pages of one tree (`table` names it), the
// count of a table's rows whose foreign keys find no parent, the count and entry sums of a
// table's rows (over the rowids `rows`) or of its `index`-th index, or a query counting where
// a unique index holds a key twice.
struct Part {
  enum class Kind {
    Structure,
    Table,
    TableStructure,
    Pages,
    ForeignKeys,
    RowSums,
    IndexSum,
    Agreement
  } kind;
  std::string table;
  std::string query;
  std::optional<std::pair<std::int64_t, std::int64_t>> rows;
  std::size_t index = 0;
};

struct Outcome {
  std::optional<StoreError> error;  // the part could not run
  std::string first_row = "ok";     // of an integrity part
  std::int64_t violations = 0;      // of the foreign-key part
  std::vector<std::int64_t> pages;  // of a tree's pages part
  std::int64_t entries = 0;         // of a sums part: its rows or index entries
  std::vector<std::uint64_t> sums;  // and their sums, one an index
};

// The count and the sums a sums part's query gives in one row.
Result<void> read_sums(sqlite::Connection& db, const Part& part, Outcome& outcome) {
  const auto read = [&](const sqlite::Row& row) -> Result<void> {
    KVR_READ(outcome.entries, row.get_int64(0));
    for (int column = 1; column < row.column_count(); ++column)
      outcome.sums.push_back(static_cast<std::uint64_t>(KVR_TRY(row.get_int64(column))));
    return {};
  };
  if (part.rows) return db.query(part.query, {part.rows->first, part.rows->second}, read);
  return db.query(part.query, {}, read);
}

Result<void> run_part(sqlite::Connection& db, const Part& part, Outcome& outcome) {
  switch (part.kind) {
    case Part::Kind::Structure:
      KVR_READ(outcome.first_row, db.query_text(STRUCTURE_CHECK));
      break;
    case Part::Kind::Table:
      KVR_READ(outcome.first_row, db.query_text(TABLE_CHECK, {part.table}));
      break;
    case Part::Kind::TableStructure:
      KVR_READ(outcome.first_row, db.query_text(TABLE_STRUCTURE_CHECK, {part.table}));
      break;
    case Part::Kind::Pages: {
      // A tree too damaged to walk is damage for the full check to name.
      auto walked = db.query(TREE_PAGES, {part.table}, [&](const sqlite::Row& row) -> Result<void> {
        outcome.pages.push_back(KVR_TRY(row.get_int64(0)));
        return {};
      });
      if (!walked) outcome.first_row = walked.error().message();
      break;
    }
    case Part::Kind::ForeignKeys:
      KVR_READ(outcome.violations, db.query_int64(TABLE_FOREIGN_KEY_COUNT, {part.table}));
      break;
    case Part::Kind::RowSums:
    case Part::Kind::IndexSum:
      KVR_TRY(read_sums(db, part, outcome));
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
// has rows, and that a unique index holds each key with no NULL in it once. The first two ask
// that the rows' entries and the index's be the same, which their counts and entry sums
// compare (each read in its own order, the rows split by rowid so that the largest tables are
// summed on several threads); a query over each unique index asks the third.
struct IndexColumn {
  std::string name;
  char collation = 'b';  // as entry_sum names it
};
struct IndexShape {
  std::string name;
  bool unique = false;
  std::vector<IndexColumn> columns;  // the key columns, the rowid after them
};

std::optional<char> collation_letter(std::string_view collation) {
  if (collation == "BINARY") return 'b';
  if (collation == "NOCASE") return 'n';
  if (collation == "RTRIM") return 'r';
  return std::nullopt;
}

std::string_view collation_name(char letter) {
  return letter == 'n' ? "NOCASE" : letter == 'r' ? "RTRIM" : "BINARY";
}

// The table's indexes, or none when one is partial, on an expression or under a collation of
// the file's own: such a table keeps the whole check of its own.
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
                       auto letter =
                           collation_letter(KVR_TRY(row.get_optional_text(2)).value_or("BINARY"));
                       if (KVR_TRY(row.get_int64(0)) < 0 || !name || !letter) plain = false;
                       index.columns.push_back({name.value_or(""), letter.value_or('b')});
                       return {};
                     }));
  }
  if (!plain) return std::optional<std::vector<IndexShape>>();
  return std::optional<std::vector<IndexShape>>(std::move(indexes));
}

// `entry_sum` of one index's key and the rowid, its columns read through `prefix`.
std::string entry_sum_of(const IndexShape& index, std::string_view prefix) {
  std::string letters, columns;
  for (const IndexColumn& column : index.columns) {
    letters += column.collation;
    fmt::format_to(std::back_inserter(columns), "{}{}, ", prefix, sql_name(column.name));
  }
  return fmt::format("entry_sum('{}', {}{}rowid)", letters, columns, prefix);
}

// The rows' count and their entry sums, one an index, over a span of rowids.
std::string row_sums_query(const std::string& table, const std::vector<IndexShape>& indexes) {
  std::string sums;
  for (const IndexShape& index : indexes) sums += ", " + entry_sum_of(index, "t.");
  return fmt::format("SELECT count(*){} FROM {} AS t NOT INDEXED WHERE t.rowid BETWEEN ?1 AND ?2",
                     sums, sql_name(table));
}

// The index's count and entry sum, read from the index alone (`rowid IS NOT NULL` makes SQLite
// walk the named index).
std::string index_sum_query(const std::string& table, const IndexShape& index) {
  return fmt::format("SELECT count(*), {} FROM {} INDEXED BY {} WHERE rowid IS NOT NULL",
                     entry_sum_of(index, ""), sql_name(table), sql_name(index.name));
}

std::string duplicate_keys_query(const std::string& table, const IndexShape& index) {
  std::string present, groups;
  for (const IndexColumn& column : index.columns) {
    const std::string name = sql_name(column.name);
    fmt::format_to(std::back_inserter(present), "{}{} IS NOT NULL", present.empty() ? "" : " AND ",
                   name);
    fmt::format_to(std::back_inserter(groups), "{}{} COLLATE {}", groups.empty() ? "" : ", ", name,
                   collation_name(column.collation));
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
  for (std::size_t n = 0; n < indexes->size(); ++n) {
    const IndexShape& index = (*indexes)[n];
    parts.push_back({Part::Kind::IndexSum, table, index_sum_query(table, index), {}, n});
    if (index.unique)
      parts.push_back({Part::Kind::Agreement, table, duplicate_keys_query(table, index), {}});
  }
  std::optional<std::int64_t> first, last;
  KVR_TRY(db.query(fmt::format("SELECT (SELECT min(rowid) FROM {0}), (SELECT max(rowid) FROM {0})",
                               sql_name(table)),
                   {}, [&](const sqlite::Row& row) -> Result<void> {
                     KVR_READ(first, row.get_optional_int64(0));
                     KVR_READ(last, row.get_optional_int64(1));
                     return {};
                   }));
  // Even an empty table is summed, so that its indexes are found to hold nothing.
  const std::string query = row_sums_query(table, *indexes);
  if (!first || !last) {
    parts.push_back(
        {Part::Kind::RowSums, table, query, std::pair(std::int64_t{1}, std::int64_t{0})});
    return true;
  }
  // Rowids need not be dense, so the span is cut into at most MAX_PARTS_PER_TABLE pieces.
  const auto span = static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(*first);
  const std::uint64_t pieces = std::clamp<std::uint64_t>(
      span / (ENTRIES_PER_PART / indexes->size() + 1) + 1, 1, MAX_PARTS_PER_TABLE);
  const std::uint64_t step = span / pieces + 1;
  for (std::uint64_t offset = 0; offset <= span; offset += step) {
    const std::int64_t from = *first + static_cast<std::int64_t>(offset);
    const std::int64_t to =
        span - offset < step ? *last : from + static_cast<std::int64_t>(step - 1);
    parts.push_back({Part::Kind::RowSums, table, query, std::pair(from, to)});
  }
  return true;
}

// The first table whose rows' counts and sums, added over its parts, differ from one of its
// indexes'.
std::optional<std::string> unmatched_index(const std::vector<Part>& parts,
                                           const std::vector<Outcome>& outcomes) {
  struct Totals {
    std::int64_t rows = 0;
    std::vector<std::uint64_t> sums;
  };
  std::map<std::string, Totals> tables;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].kind != Part::Kind::RowSums) continue;
    Totals& totals = tables[parts[i].table];
    totals.rows += outcomes[i].entries;
    totals.sums.resize(outcomes[i].sums.size());
    for (std::size_t n = 0; n < outcomes[i].sums.size(); ++n) totals.sums[n] += outcomes[i].sums[n];
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].kind != Part::Kind::IndexSum) continue;
    const Totals& totals = tables[parts[i].table];
    if (outcomes[i].entries != totals.rows || outcomes[i].sums.size() != 1 ||
        parts[i].index >= totals.sums.size() || outcomes[i].sums[0] != totals.sums[parts[i].index])
      return parts[i].table;
  }
  return std::nullopt;
}

// The whole file's structure check also finds the pages that no tree and no free list uses,
// or that two trees use. A file without free pages or pointer maps (as a tree just written is)
// is checked tree by tree instead, each table with its indexes and each tree's pages counted
// against the file's, so that its largest table rather than the whole file bounds the check.
// The pages are listed by SQLite's dbstat table, which a build of SQLite may leave out.
Result<bool> structure_by_tree(sqlite::Connection& db) {
  if (!db.query_int64("SELECT count(*) FROM (SELECT 1 FROM dbstat LIMIT 1)")) return false;
  return KVR_TRY(db.query_int64("PRAGMA freelist_count")) == 0 &&
         KVR_TRY(db.query_int64("PRAGMA auto_vacuum")) == 0;
}

// The structure of each table that no whole check of its own covers, and of the schema's own
// table, then the pages of every tree.
Result<std::vector<Part>> structure_parts(sqlite::Connection& db,
                                          const std::vector<std::string>& unchecked) {
  std::vector<Part> parts = {{Part::Kind::TableStructure, "sqlite_master", {}, {}}};
  for (const std::string& table : unchecked)
    parts.push_back({Part::Kind::TableStructure, table, {}, {}});
  parts.push_back({Part::Kind::Pages, "sqlite_schema", {}, {}});
  KVR_TRY(db.query("SELECT name FROM sqlite_master WHERE rootpage > 0 ORDER BY rowid", {},
                   [&](const sqlite::Row& row) -> Result<void> {
                     parts.push_back({Part::Kind::Pages, KVR_TRY(row.get_text(0)), {}, {}});
                     return {};
                   }));
  return parts;
}

// The structure first, since it reads the whole file, then the foreign keys of each table that
// has any, the whole checks of the tables that keep one (virtual tables, tables without rowid,
// tables with a partial or expression index), then the queries over the other tables' indexes.
Result<std::vector<Part>> parts_of(sqlite::Connection& db) {
  const bool by_tree = KVR_TRY(structure_by_tree(db));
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
  std::vector<Part> checks;
  for (const Table& table : tables)
    if (table.foreign_keys) checks.push_back({Part::Kind::ForeignKeys, table.name, {}, {}});
  std::vector<Part> agreements;
  std::vector<std::string> unchecked;
  for (const Table& table : tables) {
    if (!table.ordinary || !KVR_TRY(add_index_parts(db, table.name, agreements)))
      checks.push_back({Part::Kind::Table, table.name, {}, {}});
    else
      unchecked.push_back(table.name);
  }
  std::vector<Part> parts = {{Part::Kind::Structure, {}, {}, {}}};
  if (by_tree) parts = KVR_TRY(structure_parts(db, unchecked));
  std::ranges::move(checks, std::back_inserter(parts));
  std::ranges::move(agreements, std::back_inserter(parts));
  return parts;
}

// With the structure checked tree by tree: whether every page of the file is in exactly one
// tree, but the one that holds the lock byte in a file over 1 GiB, which SQLite never uses.
Result<bool> pages_each_in_one_tree(sqlite::Connection& db, const std::vector<Outcome>& outcomes) {
  const std::int64_t page_count = KVR_TRY(db.query_int64("PRAGMA page_count"));
  const std::int64_t page_size = KVR_TRY(db.query_int64("PRAGMA page_size"));
  constexpr std::int64_t LOCK_BYTE = 0x40000000;
  std::vector<std::uint8_t> uses(static_cast<std::size_t>(page_count) + 1, 0);
  if (LOCK_BYTE / page_size + 1 <= page_count) uses[LOCK_BYTE / page_size + 1] = 1;
  for (const Outcome& outcome : outcomes) {
    for (std::int64_t page : outcome.pages) {
      if (page < 1 || page > page_count || uses[static_cast<std::size_t>(page)]++ != 0)
        return false;
    }
  }
  return std::all_of(uses.begin() + 1, uses.end(), [](std::uint8_t n) { return n == 1; });
}

// A read-only connection with entry_sum on it.
Result<sqlite::Connection> open_for_parts(const fs::path& path, const EntrySumKey& key) {
  auto db = KVR_TRY(open_read_only(path));
  KVR_TRY(add_entry_sum(db, key));
  return db;
}

// Each worker takes the next part not yet taken, on a connection of its own.
std::vector<Outcome> run_parts(const fs::path& path, const std::vector<Part>& parts,
                               std::size_t workers) {
  std::vector<Outcome> outcomes(parts.size());
  std::atomic<std::size_t> next = 0;
  // One key for all the connections, so that their sums add up; a new one each check.
  const EntrySumKey key = random_entry_sum_key();
  auto work = [&] {
    auto db = open_for_parts(path, key);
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

// What the parts found first: a part's own finding, an index whose entries are not its
// table's rows, or, with the structure checked tree by tree, a page in two trees or in none.
Result<std::optional<std::string>> first_fault(sqlite::Connection& db,
                                               const std::vector<Part>& parts,
                                               const std::vector<Outcome>& outcomes) {
  const auto damaged = std::ranges::find_if(
      outcomes, [](const Outcome& outcome) { return outcome.first_row != "ok"; });
  if (damaged != outcomes.end()) return damaged->first_row;
  if (auto table = unmatched_index(parts, outcomes))
    return fmt::format("an index of {} does not match the table", *table);
  const bool by_tree = parts.front().kind != Part::Kind::Structure;
  if (by_tree && !KVR_TRY(pages_each_in_one_tree(db, outcomes)))
    return std::string("a page is in two trees or in none");
  return std::nullopt;
}

// `db` lists the parts and, when one finds damage, names it by the full check's first row, as
// the user would read it from a check in one piece.
Result<void> verify_in_parts(sqlite::Connection& db, const fs::path& path, std::size_t workers) {
  const std::vector<Part> parts = KVR_TRY(parts_of(db));
  const std::vector<Outcome> outcomes = run_parts(path, parts, workers);
  for (const Outcome& outcome : outcomes)
    if (outcome.error) return std::unexpected(*outcome.error);
  const std::optional<std::string> fault = KVR_TRY(first_fault(db, parts, outcomes));
  // SQLite's own check has the last word: a file it passes opens, so that a fault of the parts
  // alone can never keep a sound tree from its user.
  if (fault) {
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
