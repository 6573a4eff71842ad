#include "kvr_store/db/bulk_load.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_mode.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "kvr_core/json.hpp"

namespace kvr_store {

namespace {

// The triggers that keep the person search index up to date row by row.
constexpr std::array<std::string_view, 3> SEARCH_TRIGGERS = {"person_fts_ai", "person_fts_ad",
                                                             "person_fts_au"};
// Those that keep the family order's key, which the fill makes again in its order at the end.
constexpr std::array<std::string_view, 3> FAMILY_KEY_TRIGGERS = {
    "person_family_key_ai", "person_family_key_ad", "person_family_key_au"};

struct Deferred {
  std::string_view type;  // "index" or "trigger"
  std::string_view name;
  // Kept up to date row by row in a bulk load: a fill writes the facts in their owners'
  // order, so each new entry of these goes at the end of a run of equal keys, which costs
  // less kept than built again from the rows at the end.
  bool kept_in_bulk = false;
  // Of the people alone: built as soon as the people are written (see finish_people_of_bulk_load).
  bool of_people = false;
};

// What the fill would otherwise keep up to date row by row although it never reads it: the
// person search index and the family order's key (through their triggers) and the indexes
// that serve only the tree's lists, searches and duplicate checks, and those of the facts and
// notes by their owner, which a fill of new owners only adds to. Every index the fill looks
// rows up by stays.
constexpr std::array<Deferred, 14> DEFERRED = {{
    {"trigger", SEARCH_TRIGGERS[0], false, true},
    {"trigger", SEARCH_TRIGGERS[1], false, true},
    {"trigger", SEARCH_TRIGGERS[2], false, true},
    {"trigger", FAMILY_KEY_TRIGGERS[0], false, true},
    {"trigger", FAMILY_KEY_TRIGGERS[1], false, true},
    {"trigger", FAMILY_KEY_TRIGGERS[2], false, true},
    {"index", "ix_person_dup", false, true},
    {"index", "ix_person_name_ci", false, true},
    {"index", "ix_fact_tag", true, false},
    {"index", "ix_fact_target", true, false},
    {"index", "ix_fact_preferred", true, false},
    {"index", "ix_note_target", false, false},
    {"index", "ix_change_log_entity", false, false},
    {"index", "ix_change_log_ts", false, false},
}};

// The page cache of the fill, in KiB; the connection's usual one is SQLite's default. Each new
// person's unique key is a random guid, so it lands on a random page of its index, and a page
// the cache lost is written out and read back for the next key there: 16 MB holds that index
// for about 300,000 people, where 3 MB held it for 60,000.
constexpr int BULK_CACHE_KIB = 16 * 1024;
constexpr int DEFAULT_CACHE_KIB = 2000;
// The widened cache of a long run in WAL mode: 64 bytes a record, enough for the pages of the
// unique keys its rows go into at scattered places (a person's random guid), within these
// bounds; the low one is SQLite's default.
constexpr std::size_t WIDE_CACHE_RECORDS_A_KIB = 16;
constexpr std::int64_t WIDE_CACHE_MIN_KIB = DEFAULT_CACHE_KIB;
constexpr std::int64_t WIDE_CACHE_MAX_KIB = 512 * 1024;

// The names as one JSON list, for json_each.
std::string json_names(std::span<const std::string_view> names) {
  std::string list = "[";
  for (std::string_view name : names) {
    if (list.size() > 1) list += ',';
    kvr_core::json::append_string(list, name);
  }
  return list + "]";
}

// The names of the objects that wait in an import into an open tree (its indexes only) or in
// a bulk load (triggers and indexes).
std::string deferred_names(bool indexes_only) {
  std::vector<std::string_view> names;
  for (const Deferred& object : DEFERRED) {
    const bool waits = indexes_only ? object.type == "index" : !object.kept_in_bulk;
    if (waits) names.push_back(object.name);
  }
  return json_names(names);
}

std::string people_names() {
  std::vector<std::string_view> names;
  for (const Deferred& object : DEFERRED)
    if (object.of_people) names.push_back(object.name);
  return json_names(names);
}

// The definitions still waiting, in the file's order, with whether they include the triggers
// of the search index and of the family order key; only those named in `names` when given.
struct Waiting {
  std::vector<std::string> definitions;
  bool search_index = false;
  bool family_key = false;
};

Result<Waiting> waiting(sqlite::Connection& db, std::optional<std::string> names) {
  Waiting found;
  const auto take = [&](const sqlite::Row& row) -> Result<void> {
    const std::string name = KVR_TRY(row.get_text(0));
    found.search_index = found.search_index || name == SEARCH_TRIGGERS[0];
    found.family_key = found.family_key || name == FAMILY_KEY_TRIGGERS[0];
    found.definitions.push_back(KVR_TRY(row.get_text(1)));
    return {};
  };
  if (!names) {
    KVR_TRY(db.query("SELECT name, sql FROM temp.bulk_load_deferred ORDER BY rowid", {}, take));
    return found;
  }
  KVR_TRY(
      db.query("SELECT name, sql FROM temp.bulk_load_deferred WHERE name IN (SELECT value FROM "
               "json_each(?1)) ORDER BY rowid",
               {*names}, take));
  return found;
}

// The waiting definitions replayed, then the search index and the family order key made
// again from every person when their triggers were among them: each statement given to `run`.
template <typename Run>
Result<void> rebuild(const Waiting& found, Run&& run) {
  std::vector<std::string_view> statements(found.definitions.begin(), found.definitions.end());
  if (found.search_index)
    statements.push_back("INSERT INTO person_fts(person_fts) VALUES('rebuild')");
  if (found.family_key) {
    statements.push_back("DELETE FROM person_family_key");
    statements.push_back(
        "INSERT INTO person_family_key(surname, given, person_id, display_name)\n"
        "SELECT family_surname, family_given, id, display_name FROM person\n"
        "ORDER BY family_surname COLLATE NOCASE, family_given COLLATE NOCASE, id");
  }
  for (std::string_view statement : statements) KVR_TRY(run(statement));
  return {};
}

}  // namespace

Result<void> begin_bulk_load(Store& store) {
  sqlite::Connection& db = connection(store);
  if (!db.is_autocommit()) return fail_message("a bulk load must begin outside a transaction");
  // The rollback journal stays in memory, so that the savepoints of the writes still undo a
  // failed step; the pages new to the file, which are nearly all of them, are never journaled.
  // The fill's foreign keys are not looked up row by row: it only adds rows, and the caller
  // checks the whole file's keys before anyone sees it.
  KVR_TRY(db.execute_batch(fmt::format(
      "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
      "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -{};",
      BULK_CACHE_KIB)));
  state_of(store).bulk_load = true;
  return in_savepoint(db, "begin_bulk_load", [&]() -> Result<void> {
    // The definitions wait on this connection, never in the file, for finish to replay them.
    KVR_TRY(db.execute(
        "CREATE TEMP TABLE bulk_load_deferred(name TEXT PRIMARY KEY, sql TEXT NOT NULL)"));
    KVR_TRY(db.execute(
        "INSERT INTO temp.bulk_load_deferred(name, sql) SELECT name, sql FROM main.sqlite_master "
        "WHERE name IN (SELECT value FROM json_each(?1)) ORDER BY rowid",
        {deferred_names(false)}));
    for (const Deferred& object : DEFERRED) {
      if (object.kept_in_bulk) continue;
      KVR_TRY(db.execute_batch(
          fmt::format("DROP {} IF EXISTS main.{}", object.type, sql_identifier(object.name))));
    }
    return {};
  });
}

Result<void> finish_bulk_load(Store& store) {
  sqlite::Connection& db = connection(store);
  if (!db.is_autocommit()) return fail_message("a bulk load must finish outside a transaction");
  KVR_TRY(in_savepoint(db, "finish_bulk_load", [&]() -> Result<void> {
    // The file's own schema text, read from it at begin.
    const Waiting found = KVR_TRY(waiting(db, std::nullopt));
    KVR_TRY(rebuild(found, [&](std::string_view sql) { return db.execute_batch(sql); }));
    KVR_TRY(db.execute("DROP TABLE temp.bulk_load_deferred"));
    return {};
  }));
  state_of(store).bulk_load = false;
  return db.execute_batch(fmt::format("PRAGMA cache_size = -{}; PRAGMA temp_store = DEFAULT; {}",
                                      DEFAULT_CACHE_KIB, CONNECTION_MODE));
}

Result<void> finish_people_of_bulk_load(Store& store) {
  if (!state_of(store).bulk_load) return {};
  sqlite::Connection& db = connection(store);
  const std::string names = people_names();
  const Waiting found = KVR_TRY(waiting(db, names));
  // In the order finish would run them, after the people's own rows on the writer thread.
  KVR_TRY(rebuild(found, [&](std::string_view sql) {
    return db.execute_owned(std::make_shared<const std::string>(sql), {});
  }));
  return db.execute_owned(std::make_shared<const std::string>(
                              "DELETE FROM temp.bulk_load_deferred WHERE name IN (SELECT value "
                              "FROM json_each(?1))"),
                          {names});
}

namespace {

// The definitions of `names`, dropped for the rest of the transaction, and the last person
// before it; none when outside a transaction or when not all of them are there (a partial set
// is a schema this does not know how to wait for, and a bulk load has dropped them already).
Result<DeferredTriggers> defer_triggers(sqlite::Connection& db,
                                        std::span<const std::string_view> names) {
  DeferredTriggers deferred;
  if (db.is_autocommit()) return deferred;
  KVR_TRY(
      db.query("SELECT sql FROM main.sqlite_master WHERE type='trigger' AND name IN "
               "(SELECT value FROM json_each(?1)) ORDER BY rowid",
               {json_names(names)}, [&](const sqlite::Row& row) -> Result<void> {
                 deferred.triggers.push_back(KVR_TRY(row.get_text(0)));
                 return {};
               }));
  if (deferred.triggers.size() != names.size()) return DeferredTriggers{};
  KVR_READ(deferred.last_person, db.query_int64("SELECT COALESCE(MAX(id), 0) FROM person"));
  for (std::string_view name : names) {
    KVR_TRY(db.execute_batch(fmt::format("DROP TRIGGER main.{}", sql_identifier(name))));
  }
  return deferred;
}

// The triggers back, and the rows they would have written for the people after `last_person`
// written by one statement.
Result<void> resume_triggers(Store& store, const DeferredTriggers& deferred,
                             sqlite::Clause add_new_people) {
  if (deferred.triggers.empty()) return {};
  sqlite::Connection& db = connection(store);
  for (const std::string& definition : deferred.triggers) KVR_TRY(db.execute_batch(definition));
  KVR_TRY(db.execute(add_new_people.text(), {deferred.last_person}));
  return {};
}

}  // namespace

Result<DeferredSearchIndex> defer_search_index(Store& store) {
  return defer_triggers(connection(store), SEARCH_TRIGGERS);
}

Result<void> resume_search_index(Store& store, const DeferredSearchIndex& deferred) {
  return resume_triggers(
      store, deferred,
      "INSERT INTO person_fts(rowid, display_name, birth_display, death_display)\n"
      "SELECT id, display_name, birth_display, death_display FROM person WHERE id > ?1");
}

Result<DeferredFamilyKey> defer_family_key(Store& store) {
  return defer_triggers(connection(store), FAMILY_KEY_TRIGGERS);
}

Result<void> resume_family_key(Store& store, const DeferredFamilyKey& deferred) {
  // In the key's order, so that the new keys go in one after the other.
  return resume_triggers(
      store, deferred,
      "INSERT INTO person_family_key(surname, given, person_id, display_name)\n"
      "SELECT family_surname, family_given, id, display_name FROM person WHERE id > ?1\n"
      "ORDER BY family_surname COLLATE NOCASE, family_given COLLATE NOCASE, id");
}

Result<DeferredIndexes> defer_indexes(Store& store, std::size_t people_added) {
  sqlite::Connection& db = connection(store);
  DeferredIndexes deferred;
  if (db.is_autocommit() || state_of(store).bulk_load) return deferred;
  const std::int64_t people = KVR_TRY(db.query_int64("SELECT COUNT(*) FROM person"));
  if (static_cast<std::uint64_t>(people) > people_added) return deferred;
  std::vector<std::string> names;
  KVR_TRY(
      db.query("SELECT name, sql FROM main.sqlite_master WHERE type='index' AND name IN "
               "(SELECT value FROM json_each(?1)) ORDER BY rowid",
               {deferred_names(true)}, [&](const sqlite::Row& row) -> Result<void> {
                 names.push_back(KVR_TRY(row.get_text(0)));
                 deferred.definitions.push_back(KVR_TRY(row.get_text(1)));
                 return {};
               }));
  for (const std::string& name : names) {
    KVR_TRY(db.execute_batch(fmt::format("DROP INDEX main.{}", sql_identifier(name))));
  }
  return deferred;
}

Result<void> resume_indexes(Store& store, const DeferredIndexes& deferred) {
  for (const std::string& definition : deferred.definitions) {
    KVR_TRY(connection(store).execute_batch(definition));
  }
  return {};
}

Result<WidenedPageCache> widen_page_cache(Store& store, std::size_t records) {
  sqlite::Connection& db = connection(store);
  const std::string mode = KVR_TRY(db.query_text("PRAGMA journal_mode"));
  // A bulk load, which flushes nothing, keeps the cache it chose, whatever its journal.
  const std::int64_t synchronous = KVR_TRY(db.query_int64("PRAGMA synchronous"));
  if ((mode != "wal" && mode != "delete") || synchronous == 0) return WidenedPageCache{};
  const std::int64_t previous = KVR_TRY(db.query_int64("PRAGMA cache_size"));
  // A positive size counts pages, a negative one KiB.
  const std::int64_t page_kib = KVR_TRY(db.query_int64("PRAGMA page_size")) / 1024;
  const std::int64_t previous_kib = previous < 0 ? -previous : previous * page_kib;
  const std::int64_t wanted_kib =
      std::clamp(static_cast<std::int64_t>(records / WIDE_CACHE_RECORDS_A_KIB), WIDE_CACHE_MIN_KIB,
                 WIDE_CACHE_MAX_KIB);
  if (wanted_kib <= previous_kib) return WidenedPageCache{};
  KVR_TRY(db.execute_batch(fmt::format("PRAGMA cache_size = -{}", wanted_kib)));
  return WidenedPageCache{previous};
}

Result<void> restore_page_cache(Store& store, const WidenedPageCache& widened) {
  if (!widened.previous) return {};
  return connection(store).execute_batch(fmt::format("PRAGMA cache_size = {}", *widened.previous));
}

}  // namespace kvr_store
