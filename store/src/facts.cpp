// Facts of people and couples: inserting and rewriting them with their dates and places,
// keeping one preferred fact per owner and tag, listing them with their attachment counts,
// and the tree's fact types.
#include "fact_dates.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/store.hpp"
#include "row_reading.hpp"
#include "savepoint.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::Fact;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

constexpr std::string_view FACT_NOT_FOUND = "fact not found";

// The stored form of a fact's typed date and place.
struct DateAndPlace {
  // Carries the trimmed text together with the sort keys parsed from it, so insert and update
  // write the three columns from one source.
  FactDate date;
  // Empty when the input names no place or only blanks; the column is then stored as NULL.
  std::optional<std::int64_t> place_id;
};

// Absent text and text that trims to nothing both come back as nullopt, so a date of "  " is
// stored as NULL and not as an empty string. The result is a copy, because the trimmed view only
// points into the caller's text.
std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = kvr_core::unicode::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// May add a place row as a side effect, which is why write_fact and write_fact_row call it inside
// their callers' savepoints: a later failure must not leave the new place behind. The lookup uses
// the trimmed name, so " Oslo " and "Oslo" ask for the same place.
Result<DateAndPlace> date_and_place(Store& store, const FactInput& input) {
  DateAndPlace out;
  out.date = fact_date(input.date_text);
  if (auto place = trimmed_text(input.place)) {
    auto id = KVR_TRY(store.find_or_create_place(*place));
    out.place_id = id;
  }
  return out;
}

// Date and place come from `stored` alone; the date_text and place still in `input` are ignored
// here, so the caller must have resolved them first.
Result<std::int64_t> insert_fact(sqlite::Connection& db, const FactInput& input,
                                 const DateAndPlace& stored) {
  KVR_TRY(db.execute(
      "INSERT INTO fact(target_kind, target_id, tag, date_text, date_sort1, date_sort2,\n"
      "  place_id, description, status, preferred, private)\n"
      "  VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
      {kvr_core::model::link_target_kind_code(input.owner.kind), input.owner.id, input.tag,
       stored.date.text, stored.date.sort1, stored.date.sort2, stored.place_id, input.description,
       input.status, input.preferred ? 1 : 0, input.is_private ? 1 : 0}));
  // Read straight after the insert, since another insert on the same connection would replace this
  // value.
  return db.last_insert_rowid();
}

}  // namespace

// The text is kept as the user typed it, apart from trimming; parsing only supplies the sort keys.
// Without text the keys keep their defaults.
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

// Inserts a new row each time and looks for no existing match: two calls with the same input give
// two facts. The change is logged only once the savepoint has succeeded, so a failed write leaves
// no log entry from here.
Result<std::int64_t> Store::upsert_fact(const FactInput& input) {
  auto id = KVR_TRY(in_savepoint(db_, "upsert_fact", [&] { return write_fact(input); }));
  log_change("fact", id, "create", input.tag);
  return id;
}

Result<std::int64_t> Store::write_fact(const FactInput& input) {
  const std::int64_t id = KVR_TRY(insert_fact(db_, input, KVR_TRY(date_and_place(*this, input))));
  // The new row is preferred already; only the others of its group give up the flag.
  if (input.preferred) {
    // With fact 3 preferred and fact 5 just inserted as preferred for the same owner and tag, this
    // clears 3 and the id test spares 5. The last condition leaves rows already at 0 unwritten.
    KVR_TRY(db_.execute(
        "UPDATE fact SET preferred=0 WHERE target_kind=?1 AND target_id=?2 AND tag=?3 AND id<>?4 "
        "AND preferred<>0",
        {kvr_core::model::link_target_kind_code(input.owner.kind), input.owner.id, input.tag, id}));
  }
  // Comes last, so that it sees the fact table with the new row and the settled flags.
  if (input.owner.kind == LinkTargetKind::Person) KVR_TRY(write_person_cache(input.owner.id));
  return id;
}

// Takes a place id the caller has already resolved and ignores input.place. Unlike write_fact it
// neither clears the group's other preferred flags nor writes the person cache; both are left to
// the caller.
Result<std::int64_t> Store::add_known_fact(const FactInput& input,
                                           std::optional<std::int64_t> place_id) {
  const std::int64_t id =
      KVR_TRY(insert_fact(db_, input, DateAndPlace{fact_date(input.date_text), place_id}));
  log_change("fact", id, "create", input.tag);
  return id;
}

Result<void> Store::update_fact_row(std::int64_t fact_id, const FactInput& input) {
  return in_savepoint(db_, "update_fact_row", [&] { return write_fact_row(fact_id, input); });
}

// Owner and preferred flag are not written, whatever the input says; refresh_after_fact_edit deals
// with the flag afterwards.
Result<void> Store::write_fact_row(std::int64_t fact_id, const FactInput& input) {
  // An UPDATE that matches no row still succeeds in SQLite, so existence is checked explicitly,
  // and before date_and_place can create a place for a fact that is not there.
  auto count = KVR_TRY(db_.query_int64("SELECT COUNT(*) FROM fact WHERE id=?1", {fact_id}));
  if (count == 0) return fail_message(std::string(FACT_NOT_FOUND));
  auto stored = KVR_TRY(date_and_place(*this, input));
  KVR_TRY(db_.execute(
      "UPDATE fact SET tag=?2, date_text=?3, date_sort1=?4, date_sort2=?5,\n"
      "  place_id=?6, description=?7, status=?8, private=?9, updated_at=datetime('now')\n"
      "  WHERE id=?1",
      {fact_id, input.tag, stored.date.text, stored.date.sort1, stored.date.sort2, stored.place_id,
       input.description, input.status, input.is_private ? 1 : 0}));
  return {};
}

// Expects the row to be updated already, because write_preferred_fact reads the tag from the
// table. If preferred fact 5 was retagged into a group where fact 9 is preferred, 9 loses the flag
// and 5 keeps it.
Result<void> Store::refresh_after_fact_edit(const LinkTarget& owner, std::int64_t fact_id) {
  return in_savepoint(db_, "fact_edit", [&]() -> Result<void> {
    auto preferred = KVR_TRY(db_.query_int64("SELECT preferred FROM fact WHERE id=?1", {fact_id}));
    // A preferred fact that moved to another tag must clear the flag in its new group.
    if (preferred != 0) KVR_TRY(write_preferred_fact(fact_id));
    // Still needed when the fact is not preferred, as the step above then did nothing.
    if (owner.kind == LinkTargetKind::Person) KVR_TRY(write_person_cache(owner.id));
    return {};
  });
}

Result<void> Store::set_preferred_fact(std::int64_t fact_id) {
  return in_savepoint(db_, "preferred_fact", [&] { return write_preferred_fact(fact_id); });
}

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
  // The group is read from the row itself, so callers need only the id, and a missing row is told
  // apart from a failed query.
  const auto group = KVR_TRY(db_.query_optional<Group>(
      "SELECT target_kind, target_id, tag FROM fact WHERE id=?1", {fact_id}, read_group));
  if (!group) return fail_message(std::string(FACT_NOT_FOUND));
  const Group& g = *group;
  // Clears the whole group, this fact included, so the flag must be set afterwards; in the reverse
  // order no fact would stay preferred.
  KVR_TRY(
      db_.execute("UPDATE fact SET preferred=0 WHERE target_kind=?1 AND target_id=?2 AND tag=?3",
                  {g.kind, g.owner_id, g.tag}));
  KVR_TRY(db_.execute("UPDATE fact SET preferred=1 WHERE id=?1", {fact_id}));
  if (kvr_core::model::link_target_kind_from_code(g.kind) == LinkTargetKind::Person)
    KVR_TRY(write_person_cache(g.owner_id));
  return {};
}

Result<std::vector<Fact>> Store::facts_for(const LinkTarget& target) {
  std::vector<Fact> facts;
  // Counts are subqueries because joining the tables would multiply the rows: two notes and three
  // citations would list one fact six times. The IS NULL term is 0 for dated facts and 1 for
  // undated ones, which puts the undated last; ties follow the id.
  KVR_TRY(db_.query(
      "SELECT f.id, f.tag, f.date_text, f.place_id, f.description, f.status, f.preferred, "
      "f.private,\n"
      "  (SELECT COUNT(*) FROM citation_link c WHERE c.target_kind='fact' AND c.target_id=f.id) "
      "citation_count,\n"
      "  (SELECT COUNT(*) FROM note n WHERE n.target_kind='fact' AND n.target_id=f.id) "
      "note_count,\n"
      "  (SELECT COUNT(*) FROM media_link m WHERE m.target_kind='fact' AND m.target_id=f.id) "
      "media_count,\n"
      "  (SELECT COUNT(*) FROM web_link w WHERE w.target_kind='fact' AND w.target_id=f.id) "
      "web_link_count,\n"
      "  (SELECT COUNT(*) FROM task k WHERE k.target_kind='fact' AND k.target_id=f.id) "
      "task_count,\n"
      "  (SELECT t.name FROM fact_type t WHERE t.tag=f.tag) type_name\n"
      "  FROM fact f WHERE f.target_kind=?1 AND f.target_id=?2\n"
      "  ORDER BY f.date_sort1 IS NULL, f.date_sort1, f.id",
      {kvr_core::model::link_target_kind_code(target.kind), target.id},
      [&](const sqlite::Row& row) -> Result<void> {
        using R = sqlite::Row;
        Fact fact;
        fact.owner = target;
        std::int64_t preferred = 0;
        std::int64_t is_private = 0;
        KVR_READ(fact.place_id, read_named(row, "place_id", &R::get_optional_int64));
        KVR_READ(fact.date_raw, read_named(row, "date_text", &R::get_optional_text));
        KVR_READ(fact.tag, read_named(row, "tag", &R::get_text));
        KVR_READ(fact.id, read_named(row, "id", &R::get_int64));
        KVR_READ(fact.citation_count, read_named(row, "citation_count", &R::get_int64));
        KVR_READ(fact.note_count, read_named(row, "note_count", &R::get_int64));
        // Not read through KVR_READ: a failed read, like a tag without a fact_type row, falls back
        // to the default name below instead of failing the list.
        auto type_name = read_named(row, "type_name", &R::get_optional_text);
        KVR_READ(fact.description, read_named(row, "description", &R::get_optional_text));
        KVR_READ(fact.status, read_named(row, "status", &R::get_optional_text));
        KVR_READ(preferred, read_named(row, "preferred", &R::get_int64));
        KVR_READ(is_private, read_named(row, "private", &R::get_int64));
        KVR_READ(fact.media_count, read_named(row, "media_count", &R::get_int64));
        KVR_READ(fact.web_link_count, read_named(row, "web_link_count", &R::get_int64));
        KVR_READ(fact.task_count, read_named(row, "task_count", &R::get_int64));
        fact.preferred = preferred != 0;
        fact.is_private = is_private != 0;
        fact.name = type_name && *type_name ? **type_name
                                            : kvr_core::fact_types::default_name_for_tag(fact.tag);
        // Parsed again from the stored text; the sort key columns serve only the ordering.
        if (fact.date_raw) fact.date = kvr_core::date::parse_date(*fact.date_raw);
        facts.push_back(std::move(fact));
        return {};
      }));
  // Looked up after the list statement has finished, and a place that cannot be read is
  // shown as no place rather than failing the list.
  for (Fact& fact : facts) {
    if (!fact.place_id) continue;
    auto name = place_name(*fact.place_id);
    if (name) fact.place = std::move(*name);
  }
  return facts;
}

Result<std::vector<FactTypeEntry>> Store::list_fact_types() {
  std::vector<FactTypeEntry> types;
  // NOCASE keeps names differing only in ASCII case together, where plain byte order would put
  // lower-case names after all capitals. Columns are read by position, so the reads must follow
  // the SELECT's order.
  KVR_TRY(db_.query("SELECT tag, name, class FROM fact_type ORDER BY name COLLATE NOCASE", {},
                    [&](const sqlite::Row& row) -> Result<void> {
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
