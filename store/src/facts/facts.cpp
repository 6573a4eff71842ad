// Facts of people and couples: inserting and rewriting them with their dates and places,
// keeping one preferred fact per owner and tag, listing them with their attachment counts,
// and the tree's fact types.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <unordered_map>

#include "db/held_rows.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/fact_dates.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::Fact;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

constexpr std::string_view FACT_NOT_FOUND = "fact not found";

// The stored form of a fact's typed date and place.
struct DateAndPlace {
  FactDate date;
  // Empty when no place was typed, and then stored as NULL.
  std::optional<std::int64_t> place_id;
};

// Missing and blank text both come out as no value, so a blank date or place is stored as NULL and
// not as an empty string: "  " gives nothing, " Oslo " gives "Oslo".
std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = kvr_core::unicode::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// This can add a place row, so it counts as a write; upsert_fact and update_fact_row reach it
// inside their savepoints.
Result<DateAndPlace> date_and_place(Store& store, const FactInput& input) {
  DateAndPlace out;
  out.date = fact_date(input.date_text);
  if (auto place = trimmed_text(input.place)) {
    auto id = KVR_TRY(store.find_or_create_place(*place));
    out.place_id = id;
  }
  return out;
}

// Writes the preferred flag as given without looking at the owner's other facts; keeping one per
// group is left to the caller. Description and status go in untrimmed, unlike the date and place.
Result<std::int64_t> insert_fact(sqlite::Connection& db, const FactInput& input,
                                 const DateAndPlace& stored) {
  KVR_TRY(db.execute(
      "INSERT INTO fact(target_kind, target_id, tag, date_text, date_sort1, date_sort2,\n"
      "  place_id, description, status, preferred, private)\n"
      "  VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
      {kvr_core::model::link_target_kind_code(input.owner.kind), input.owner.id, input.tag,
       stored.date.text, stored.date.sort1, stored.date.sort2, stored.place_id, input.description,
       input.status, input.preferred ? 1 : 0, input.is_private ? 1 : 0}));
  // The connection remembers only its latest insert, so this has to be read before any other row
  // is added.
  return db.last_insert_rowid();
}

// insert_fact's row, numbered in advance and written with others in one statement.
Result<std::int64_t> hold_fact(sqlite::Connection& db, HeldTable& facts, const FactInput& input,
                               const DateAndPlace& stored) {
  const std::int64_t id = KVR_TRY(facts.next_id(db));
  // After the id, the values follow the same column order as insert_fact; a column added or moved
  // there has to change here as well.
  KVR_TRY(facts.rows.add(
      db, id, std::string(kvr_core::model::link_target_kind_code(input.owner.kind)), input.owner.id,
      input.tag, optional_value(stored.date.text), optional_value(stored.date.sort1),
      optional_value(stored.date.sort2), optional_value(stored.place_id),
      optional_value(input.description), optional_value(input.status),
      std::int64_t{input.preferred ? 1 : 0}, std::int64_t{input.is_private ? 1 : 0}));
  return id;
}

}  // namespace

// The text is kept as typed apart from trimming, and the sort keys are derived from it. Without
// text all three stay empty, which puts the fact after the dated ones in the lists.
FactDate fact_date(const std::optional<std::string>& text) {
  FactDate out;
  out.text = trimmed_text(text);
  if (out.text) {
    auto keys = kvr_core::date::parse_date(*out.text).sort_keys();
    out.sort1 = std::move(keys.first);
    out.sort2 = std::move(keys.second);
  }
  return out;
}

// Adds a new row on every call; it never looks for an existing fact, which is changed through
// update_fact_row instead. The change is logged only after the savepoint has succeeded, since
// KVR_TRY returns early on failure.
Result<std::int64_t> Store::upsert_fact(const FactInput& input) {
  auto id = KVR_TRY(in_savepoint(state_->db, "upsert_fact", [&] { return write_fact(input); }));
  log_change("fact", id, "create", input.tag);
  return id;
}

// Resolves the date and place first, because the row needs the place's id, then inserts, settles
// the preferred flag and refreshes the person. These are several separate writes, so the caller
// has to supply the savepoint that holds them together.
Result<std::int64_t> Store::write_fact(const FactInput& input) {
  const std::int64_t id =
      KVR_TRY(insert_fact(state_->db, input, KVR_TRY(date_and_place(*this, input))));
  // The new row is preferred already; only the others of its group give up the flag.
  if (input.preferred) {
    // The last condition limits the update to rows that carry the flag, so the other facts of the
    // group are not rewritten for nothing.
    KVR_TRY(state_->db.execute(
        "UPDATE fact SET preferred=0 WHERE target_kind=?1 AND target_id=?2 AND tag=?3 AND id<>?4 "
        "AND preferred<>0",
        {kvr_core::model::link_target_kind_code(input.owner.kind), input.owner.id, input.tag, id}));
  }
  // Comes last so that the cache is written after the row and the flags are final. Facts of other
  // owners have no such refresh.
  if (input.owner.kind == LinkTargetKind::Person) KVR_TRY(write_person_cache(input.owner.id));
  return id;
}

// The short way in for a caller that already has the place's id. It neither clears the preferred
// flag of the owner's other facts nor refreshes the person cache, so the caller has to see to
// both. While rows are being held, the returned id belongs to a row that may not be in the table
// yet.
Result<std::int64_t> Store::add_known_fact(const FactInput& input,
                                           std::optional<std::int64_t> place_id) {
  const DateAndPlace stored{
      held_rows_ ? held_rows_->date_of(input.date_text) : fact_date(input.date_text), place_id};
  const std::int64_t id =
      KVR_TRY(held_rows_ ? hold_fact(state_->db, held_rows_->facts, input, stored)
                         : insert_fact(state_->db, input, stored));
  log_change("fact", id, "create", input.tag);
  return id;
}

Result<void> Store::update_fact_row(std::int64_t fact_id, const FactInput& input) {
  return in_savepoint(state_->db, "update_fact_row",
                      [&] { return write_fact_row(fact_id, input); });
}

// Leaves the owner and the preferred flag as stored, even though the input carries both. A change
// of tag can therefore put two preferred facts in one group until refresh_after_fact_edit has run.
Result<void> Store::write_fact_row(std::int64_t fact_id, const FactInput& input) {
  // An UPDATE that matches nothing is no error in SQL, so a missing fact has to be detected
  // separately. Doing it before date_and_place also means no place is created for a fact that
  // isn't there.
  auto count = KVR_TRY(state_->db.query_int64("SELECT COUNT(*) FROM fact WHERE id=?1", {fact_id}));
  if (count == 0) return fail_message(std::string(FACT_NOT_FOUND));
  auto stored = KVR_TRY(date_and_place(*this, input));
  KVR_TRY(state_->db.execute(
      "UPDATE fact SET tag=?2, date_text=?3, date_sort1=?4, date_sort2=?5,\n"
      "  place_id=?6, description=?7, status=?8, private=?9, updated_at=datetime('now')\n"
      "  WHERE id=?1",
      {fact_id, input.tag, stored.date.text, stored.date.sort1, stored.date.sort2, stored.place_id,
       input.description, input.status, input.is_private ? 1 : 0}));
  return {};
}

// Meant to run after the row has been rewritten, as it reads the flag and, through
// write_preferred_fact, the tag from the table. If a preferred fact moves from tag A to tag B, it
// becomes the only preferred one under B; no other fact under A is promoted in its place.
Result<void> Store::refresh_after_fact_edit(const LinkTarget& owner, std::int64_t fact_id) {
  return in_savepoint(state_->db, "fact_edit", [&]() -> Result<void> {
    auto preferred =
        KVR_TRY(state_->db.query_int64("SELECT preferred FROM fact WHERE id=?1", {fact_id}));
    // A preferred fact that moved to another tag must clear the flag in its new group.
    if (preferred != 0) KVR_TRY(write_preferred_fact(fact_id));
    // Covers facts that are not preferred, for which write_preferred_fact and the refresh at its
    // end did not run.
    if (owner.kind == LinkTargetKind::Person) KVR_TRY(write_person_cache(owner.id));
    return {};
  });
}

Result<void> Store::set_preferred_fact(std::int64_t fact_id) {
  return in_savepoint(state_->db, "preferred_fact", [&] { return write_preferred_fact(fact_id); });
}

// The group is read from the fact's own row, so the flag moves within the owner and tag it has
// now, whatever it had before.
Result<void> Store::write_preferred_fact(std::int64_t fact_id) {
  struct Group {
    std::string kind;
    std::int64_t owner_id = 0;
    std::string tag;
  };
  const auto read_group = [](const sqlite::Row& row) -> Result<Group> {
    Group found;
    KVR_READ(found.kind, row.get_text(0));
    KVR_READ(found.owner_id, row.get_int64(1));
    KVR_READ(found.tag, row.get_text(2));
    return found;
  };
  const auto group = KVR_TRY(state_->db.query_optional<Group>(
      "SELECT target_kind, target_id, tag FROM fact WHERE id=?1", {fact_id}, read_group));
  if (!group) return fail_message(std::string(FACT_NOT_FOUND));
  const Group& g = *group;
  // Clears the whole group, this fact included, and only then sets the one flag; the other way
  // round, none would be left. Between the two statements the group has no preferred fact, which
  // is why callers wrap this in a savepoint.
  KVR_TRY(state_->db.execute(
      "UPDATE fact SET preferred=0 WHERE target_kind=?1 AND target_id=?2 AND tag=?3",
      {g.kind, g.owner_id, g.tag}));
  KVR_TRY(state_->db.execute("UPDATE fact SET preferred=1 WHERE id=?1", {fact_id}));
  // An unknown kind code gives an empty optional, which never equals Person, so the refresh is
  // simply skipped.
  if (kvr_core::model::link_target_kind_from_code(g.kind) == LinkTargetKind::Person)
    KVR_TRY(write_person_cache(g.owner_id));
  return {};
}

namespace {

// A fact's own columns and its type's name, read in this order; the counts of what is attached
// to it follow, one for each table of ATTACHED.
constexpr std::string_view FACT_COLUMNS =
    "SELECT f.id, f.target_kind, f.target_id, f.tag, f.date_text, f.place_id, f.description, "
    "f.status, f.preferred, f.private, (SELECT t.name FROM fact_type t WHERE t.tag=f.tag), ";
// The order matters: fact_from_row reads these counts by position, from column 11 for
// citation_link to column 15 for task. A new table goes at the end, together with a new read
// there.
constexpr std::array<std::string_view, 5> ATTACHED = {"citation_link", "note", "media_link",
                                                      "web_link", "task"};

// The list of a few owners' facts: each count a lookup of its own.
std::string counted_one_by_one() {
  std::vector<std::string> counts;
  for (const auto table : ATTACHED)
    counts.push_back(fmt::format(
        "(SELECT COUNT(*) FROM {} a WHERE a.target_kind='fact' AND a.target_id=f.id)", table));
  // Stops after the FROM clause with a trailing space, so that the caller can append its WHERE and
  // ORDER BY.
  return fmt::format("{}{}\n  FROM fact f ", FACT_COLUMNS, fmt::join(counts, ", "));
}

// The list of all facts of a kind: each table counted in one pass, by fact.
std::string counted_together() {
  std::vector<std::string> counts;
  std::vector<std::string> joins;
  for (std::size_t i = 0; i < ATTACHED.size(); ++i) {
    // A fact with nothing attached finds no partner in the LEFT JOIN and gets NULL, which has to
    // become 0 because the count is read as a plain integer.
    counts.push_back(fmt::format("coalesce(a{}.n, 0)", i));
    // Each table is grouped down to one row per fact before it is joined. Joined directly, a fact
    // with 2 notes and 3 citations would come out as 6 rows with wrong counts. For i = 1 this
    // joins the note counts as a1.
    joins.push_back(
        fmt::format("LEFT JOIN (SELECT target_id, COUNT(*) n FROM {} WHERE target_kind='fact' "
                    "GROUP BY target_id) a{} ON a{}.target_id = f.id",
                    ATTACHED[i], i, i));
  }
  return fmt::format("{}{}\n  FROM fact f {}\n  ", FACT_COLUMNS, fmt::join(counts, ", "),
                     fmt::join(joins, "\n  "));
}

// Reads by position, so the indexes must match FACT_COLUMNS (0 to 10) followed by ATTACHED (11 to
// 15). The place name is not among them and is filled in later by add_place_names.
Result<Fact> fact_from_row(const sqlite::Row& row) {
  Fact fact;
  KVR_READ(fact.id, row.get_int64(0));
  // A kind code that isn't recognised is read as Person instead of failing the row.
  fact.owner.kind = kvr_core::model::link_target_kind_from_code(KVR_TRY(row.get_text(1)))
                        .value_or(LinkTargetKind::Person);
  KVR_READ(fact.owner.id, row.get_int64(2));
  KVR_READ(fact.tag, row.get_text(3));
  KVR_READ(fact.date_raw, row.get_optional_text(4));
  KVR_READ(fact.place_id, row.get_optional_int64(5));
  KVR_READ(fact.description, row.get_optional_text(6));
  KVR_READ(fact.status, row.get_optional_text(7));
  fact.preferred = KVR_TRY(row.get_int64(8)) != 0;
  fact.is_private = KVR_TRY(row.get_int64(9)) != 0;
  // A type name that cannot be read falls back to the tag's own name.
  const auto type_name = row.get_optional_text(10);
  KVR_READ(fact.citation_count, row.get_int64(11));
  KVR_READ(fact.note_count, row.get_int64(12));
  KVR_READ(fact.media_count, row.get_int64(13));
  KVR_READ(fact.web_link_count, row.get_int64(14));
  KVR_READ(fact.task_count, row.get_int64(15));
  // Two things can be missing: the read may have failed, or the subquery may have returned NULL
  // because no fact_type row has this tag. Either way the default name for the tag is used.
  fact.name =
      type_name && *type_name ? **type_name : kvr_core::fact_types::default_name_for_tag(fact.tag);
  // The date is parsed again from its text on each read; the stored sort keys serve only the ORDER
  // BY.
  if (fact.date_raw) fact.date = kvr_core::date::parse_date(*fact.date_raw);
  return fact;
}

// Runs after the list statement has finished, each place looked up once; a place that cannot
// be read is shown as no place rather than failing the list.
void add_place_names(Store& store, std::vector<Fact>& facts) {
  // An empty value marks a place whose name was not found, so a failed lookup is remembered as
  // well and not repeated.
  std::unordered_map<std::int64_t, std::optional<std::string>> names;
  for (Fact& fact : facts) {
    if (!fact.place_id) continue;
    // Adds an entry only if the place is new and otherwise returns the existing one. Facts at
    // places 4, 4 and 9 thus cause two lookups.
    auto [it, added] = names.try_emplace(*fact.place_id);
    if (added)
      if (auto name = store.place_name(*fact.place_id)) it->second = std::move(*name);
    if (it->second) fact.place = it->second;
  }
}

// The statement must select the columns fact_from_row expects. One unreadable row fails the whole
// list, and the facts gathered so far are dropped.
Result<std::vector<Fact>> read_facts(Store& store, std::string_view sql, sqlite::Params params) {
  std::vector<Fact> facts;
  KVR_TRY(connection(store).query(sql, params, [&](const sqlite::Row& row) -> Result<void> {
    facts.push_back(KVR_TRY(fact_from_row(row)));
    return {};
  }));
  add_place_names(store, facts);
  return facts;
}

}  // namespace

Result<std::vector<Fact>> Store::facts_for(const LinkTarget& target) {
  // The text never changes, so it is built once. SQLite sorts NULL first; ordering by "IS NULL"
  // beforehand gives 0 for dated facts and 1 for undated ones, which moves the undated to the end.
  // The id settles equal dates.
  static const std::string sql = fmt::format(
      "{}WHERE f.target_kind=?1 AND f.target_id=?2\n  ORDER BY f.date_sort1 IS NULL, "
      "f.date_sort1, f.id",
      counted_one_by_one());
  return read_facts(*this, sql, {kvr_core::model::link_target_kind_code(target.kind), target.id});
}

Result<std::vector<Fact>> Store::facts_of_kind(LinkTargetKind kind) {
  // Sorting by owner first keeps each owner's facts together, in the same order facts_for would
  // give them, so a caller can split the list in one pass.
  static const std::string sql = fmt::format(
      "{}WHERE f.target_kind=?1\n  ORDER BY f.target_id, f.date_sort1 IS NULL, f.date_sort1, "
      "f.id",
      counted_together());
  return read_facts(*this, sql, {kvr_core::model::link_target_kind_code(kind)});
}

Result<std::vector<FactTypeEntry>> Store::list_fact_types() {
  std::vector<FactTypeEntry> types;
  KVR_TRY(state_->db.query("SELECT tag, name, class FROM fact_type ORDER BY name COLLATE NOCASE",
                           {}, [&](const sqlite::Row& row) -> Result<void> {
                             FactTypeEntry entry;
                             KVR_READ(entry.tag, row.get_text(0));
                             KVR_READ(entry.name, row.get_text(1));
                             KVR_READ(entry.fact_class, row.get_text(2));
                             types.push_back(std::move(entry));
                             return {};
                           }));
  return types;
}

}  // namespace kvr_store
