// The privatized mode: temporary objects on this connection only, never in the file. Views
// named like the tables hide living people's data from every unqualified read, and triggers
// refuse every write but the user interface's own settings. This file's statements name the
// real tables with "main." so that the views do not apply to them.
#include "kvr_store/people/privacy.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace {

// The name lacks the "ui:" start, so the triggers refuse a change of this row too while they are
// in place.
constexpr std::string_view SETTING = "privatized";
// Put as text into the view definitions. The views therefore look the ids up on each read instead
// of holding a fixed list.
constexpr std::string_view LIVING = "(SELECT id FROM temp.privatized_living)";
constexpr std::array<std::string_view, 3> OPERATIONS = {"INSERT", "UPDATE", "DELETE"};
// Both the views and their triggers exist for these three names; drop_privacy_objects spells the
// same names out in its query, so a new view has to be added there as well.
constexpr std::array<std::string_view, 3> VIEWS = {"person", "person_name", "fact"};

// Collects the text of the first result column, for column names and table names alike.
Result<std::vector<std::string>> column_names(sqlite::Connection& db, std::string_view sql) {
  std::vector<std::string> names;
  KVR_TRY(db.query(sql, {}, [&](const sqlite::Row& row) -> Result<void> {
    names.push_back(KVR_TRY(row.get_text(0)));
    return {};
  }));
  return names;
}

// The columns of `person`, the cached birth and death ones empty for a living person; read
// from the table each time, so that a column added later is covered too.
Result<std::string> person_columns(sqlite::Connection& db) {
  const auto names =
      KVR_TRY(column_names(db, "SELECT name FROM pragma_table_info('person', 'main')"));
  // Quoted forms in the same order as names, so index i means the same column in both lists.
  const auto plain = quote_identifier(names);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!list.empty()) list += ", ";
    const auto& name = names[i];
    // A column birth_year becomes "CASE WHEN t.id IN (...) THEN NULL ELSE birth_year END AS
    // birth_year". The alias keeps the column's name, so queries written for the table work on the
    // view. The letter t must be the alias of main.person in the statement that takes this list.
    if (name.size() >= 6 && (name.starts_with("birth_") || name.starts_with("death_")))
      list += fmt::format("CASE WHEN t.id IN {} THEN NULL ELSE {} END AS {}", LIVING, plain[i],
                          sql_identifier(name));
    else
      list += plain[i];
  }
  return list;
}

// Blanks no column: a living person's names are held back row by row in the view's WHERE clause.
Result<std::string> person_name_columns(sqlite::Connection& db) {
  const auto names =
      KVR_TRY(column_names(db, "SELECT name FROM pragma_table_info('person_name', 'main')"));
  return fmt::format("{}", fmt::join(quote_identifier(names), ", "));
}

// RAISE(ABORT) undoes the refused statement and hands the message to the caller as an error. The
// message is placed between single quotes as it stands, so it must not contain one.
std::string refusal_body() {
  return fmt::format("BEGIN SELECT RAISE(ABORT, '{}'); END;", PRIVATIZED_REFUSAL);
}

// Builds the text only; create_privacy_objects runs it after the tables of living ids are filled.
Result<std::string> view_statements(sqlite::Connection& db) {
  const auto person = KVR_TRY(person_columns(db));
  const auto person_name = KVR_TRY(person_name_columns(db));
  std::string sql =
      fmt::format("CREATE TEMP VIEW person AS SELECT {} FROM main.person t;\n", person);
  // A living person keeps exactly one name: the preferred one first, then a primary one, then the
  // lowest id. With name 4 primary and name 9 preferred, only 9 is visible.
  sql += fmt::format(
      "CREATE TEMP VIEW person_name AS SELECT {} FROM main.person_name t WHERE t.person_id NOT "
      "IN {} OR t.id = (SELECT m.id FROM main.person_name m WHERE m.person_id = t.person_id "
      "ORDER BY m.preferred DESC, CASE WHEN m.kind = 'primary' THEN 0 ELSE 1 END, m.id "
      "LIMIT 1);\n",
      person_name, LIVING);
  // For a living person only SEX facts remain. A relationship listed in privatized_relationship
  // loses all its facts, whatever their tag, and facts of other target kinds pass through.
  sql +=
      "CREATE TEMP VIEW fact AS SELECT * FROM main.fact t WHERE NOT (t.target_kind = 'person' "
      "AND t.tag <> 'SEX' AND t.target_id IN (SELECT id FROM temp.privatized_living)) AND NOT "
      "(t.target_kind = 'relationship' AND t.target_id IN (SELECT id FROM "
      "temp.privatized_relationship));\n";
  const auto body = refusal_body();
  // A view takes only INSTEAD OF triggers. Without them SQLite would still refuse the write, but
  // with its own message in place of the common one.
  for (const auto view : VIEWS)
    for (const auto op : OPERATIONS)
      sql += fmt::format("CREATE TEMP TRIGGER privatized_{}_{} INSTEAD OF {} ON {} {}\n", view, op,
                         op, view, body);
  return sql;
}

// One BEFORE trigger per write on every ordinary table, apart from the bookkeeping tables and
// the full-text index's shadow tables; "ui:" settings stay writable.
Result<std::string> table_triggers(sqlite::Connection& db) {
  // SQLite allows no triggers on its internal tables or on virtual tables, so either kind in this
  // list would make the whole batch fail.
  const auto tables = KVR_TRY(column_names(
      db,
      "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%'"));
  // Needed to recognize shadow tables by name: with a virtual table "search", the table
  // "search_data" is skipped. An ordinary table must not be named in that way if its writes are to
  // be refused.
  const auto virtual_tables = KVR_TRY(column_names(
      db, "SELECT name FROM main.sqlite_master WHERE sql LIKE 'CREATE VIRTUAL TABLE%'"));
  const auto body = refusal_body();
  std::string sql;
  for (const auto& table : tables) {
    if (table == "schema_migrations" || table == "kvr_metadata") continue;
    if (std::ranges::any_of(virtual_tables,
                            [&](const std::string& v) { return table.starts_with(v + "_"); }))
      continue;
    for (const auto op : OPERATIONS) {
      // A DELETE trigger has no NEW row, so the name is taken from OLD there. Writing "ui:theme"
      // does not meet the condition and passes, while writing "references" is refused.
      const std::string when = table == "setting" ? fmt::format("WHEN {}.name NOT LIKE 'ui:%'",
                                                                op == "DELETE" ? "OLD" : "NEW")
                                                  : "";
      // The "main_" part keeps these names apart from the view triggers:
      // privatized_main_fact_INSERT beside privatized_fact_INSERT. The "privatized_" start is how
      // drop_privacy_objects finds both.
      sql += fmt::format("CREATE TEMP TRIGGER {} BEFORE {} ON main.{} {} {}\n",
                         sql_identifier(fmt::format("privatized_main_{}_{}", table, op)), op,
                         sql_identifier(table), when, body);
    }
  }
  return sql;
}

// Neither table may exist yet, so earlier objects have to be dropped first. The ids come from a
// set, so the primary key meets no duplicates.
Result<void> fill_living(sqlite::Connection& db, const std::unordered_set<std::int64_t>& living) {
  KVR_TRY(
      db.execute_batch("CREATE TEMP TABLE privatized_living(id INTEGER PRIMARY KEY);"
                       "CREATE TEMP TABLE privatized_relationship(id INTEGER PRIMARY KEY);"));
  auto insert = KVR_TRY(db.prepare("INSERT INTO temp.privatized_living(id) VALUES (?1)"));
  for (const auto id : living) {
    KVR_TRY(insert.bind({id}));
    KVR_TRY(insert.run());
    // Makes the statement ready for the next bind.
    insert.reset();
  }
  // One living partner is enough to list the relationship.
  KVR_TRY(db.execute(
      "INSERT INTO temp.privatized_relationship(id) SELECT id FROM main.relationship WHERE "
      "person1_id IN (SELECT id FROM temp.privatized_living) OR person2_id IN (SELECT id FROM "
      "temp.privatized_living)"));
  return {};
}

// The order matters: the living are worked out while no view hides anything, then stored, and only
// then do the views and triggers appear.
Result<void> create_privacy_objects(Store& store) {
  auto& db = connection(store);
  // The current UTC date. Who counts as living is fixed from here until the mode is applied again.
  const auto today = KVR_TRY(db.query_text("SELECT date('now')"));
  const auto living = KVR_TRY(privacy::living_people(store, today));
  KVR_TRY(fill_living(db, living));
  auto batch = KVR_TRY(view_statements(db));
  batch += KVR_TRY(table_triggers(db));
  return db.execute_batch(batch);
}

// Asks the temporary schema what is there, so it also works on a partial set or when there is
// nothing to drop.
Result<void> drop_privacy_objects(sqlite::Connection& db) {
  std::string triggers, views, tables;
  KVR_TRY(db.query(
      "SELECT type, name FROM sqlite_temp_master WHERE (type = 'trigger' AND name LIKE "
      "'privatized_%') OR (type = 'view' AND name IN ('person', 'person_name', 'fact')) OR "
      "(type = 'table' AND name IN ('privatized_living', 'privatized_relationship'))",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto type = KVR_TRY(row.get_text(0));
        const auto name = KVR_TRY(row.get_text(1));
        // The drops are only collected here and run after the query has ended, because SQLite does
        // not drop a table while a read is open. Triggers go first, then views, then the tables
        // the views read.
        auto& group = type == "trigger" ? triggers : type == "view" ? views : tables;
        group += fmt::format("DROP {} IF EXISTS temp.{};\n", kvr_core::unicode::ascii_upper(type),
                             sql_identifier(name));
        return {};
      }));
  return db.execute_batch(triggers + views + tables);
}

}  // namespace

// Tells whether this connection has the objects, judged by the table that is created first. A
// failed look-up counts as no.
bool Store::privacy_applied() {
  auto found = state_->db.query_optional<bool>(
      "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'privatized_living'", {},
      [](const sqlite::Row&) -> Result<bool> { return true; });
  return found && found->has_value();
}

// Reads the stored wish, which can differ from what privacy_applied finds on the connection. A
// missing setting means off.
Result<bool> Store::is_privatized() {
  const auto value = KVR_TRY(get_setting(SETTING));
  return value == "1";
}

// Can be called repeatedly: the old objects always go first, which also renews the list of living
// people.
Result<void> Store::apply_privacy() {
  KVR_TRY(drop_privacy_objects(state_->db));
  if (!KVR_TRY(is_privatized())) return {};
  // All or nothing: a half-built set would report the tree privatized while writes pass.
  auto built =
      in_savepoint(state_->db, "privacy_apply", [&] { return create_privacy_objects(*this); });
  // The outcome of this clean-up is ignored so that the caller gets the error that stopped the
  // build.
  if (!built) (void)drop_privacy_objects(state_->db);
  return built;
}

// The drop has to come before the write, since the trigger on the setting table would refuse to
// change this very row.
Result<void> Store::set_privatized(bool on) {
  KVR_TRY(drop_privacy_objects(state_->db));
  if (on)
    KVR_TRY(state_->db.execute(
        "INSERT INTO setting(name, value) VALUES(?1,?2) ON CONFLICT(name) DO UPDATE SET value=?2",
        {SETTING, "1"}));
  else
    KVR_TRY(state_->db.execute("DELETE FROM setting WHERE name = ?1", {SETTING}));
  // Reads the setting just stored and builds the objects if it is on.
  return apply_privacy();
}

Result<std::unordered_set<std::int64_t>> Store::privatized_living_ids() {
  std::unordered_set<std::int64_t> ids;
  // Without the mode the temporary table does not exist and the query would fail, so an empty set
  // is returned.
  if (!privacy_applied()) return ids;
  KVR_TRY(state_->db.query("SELECT id FROM temp.privatized_living", {},
                           [&](const sqlite::Row& row) -> Result<void> {
                             ids.insert(KVR_TRY(row.get_int64(0)));
                             return {};
                           }));
  return ids;
}

}  // namespace kvr_store
