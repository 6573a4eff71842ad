// People and their names: creating and updating a person, replacing its names, the short
// summary of one person and the pages of the people list.
#include <algorithm>
#include <set>

#include "db/held_rows.hpp"
#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/fact_dates.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"
#include "people/person_cache.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::PersonName;
using kvr_core::model::PersonSummary;

constexpr std::size_t MAX_NAMES = 32;

constexpr std::string_view PERSON_NOT_FOUND = "person not found";

// The two orders of the people list, each the order of an index, so that a page needs no sort
// of its own: the display order that of person(display_name COLLATE NOCASE, id). The whole list
// tests no LIKE on each entry, so that a page far down only steps along the index.
constexpr std::string_view LIST_PERSONS_DISPLAY_ORDER =
    "SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display FROM person p\n"
    "WHERE (?1 = '%%' OR p.display_name LIKE ?1)\n"
    "  AND (?4 IS NULL OR p.id IN (SELECT value FROM json_each(?4)))\n"
    "ORDER BY p.display_name COLLATE NOCASE, p.id\n"
    "LIMIT ?2 OFFSET ?3";
// The family order walks the table of the family key, kept in its order (the cached family
// columns of person_cache.hpp, copied by the schema's triggers), which holds the display name
// too: the page is chosen from that table alone, and only its rows read the person.
constexpr std::string_view LIST_PERSONS_FAMILY_ORDER =
    "SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display FROM\n"
    "(SELECT k.person_id, k.surname, k.given FROM person_family_key k\n"
    "  WHERE (?1 = '%%' OR k.display_name LIKE ?1)\n"
    "    AND (?4 IS NULL OR k.person_id IN (SELECT value FROM json_each(?4)))\n"
    "  ORDER BY k.surname, k.given, k.person_id LIMIT ?2 OFFSET ?3) page\n"
    "CROSS JOIN person p ON p.id = page.person_id\n"
    "ORDER BY page.surname, page.given, page.person_id";

// The search text without "%" and trimmed, wrapped in "%" so that it matches anywhere. It is
// trimmed again once the "%" are gone, so that a text of only spaces and "%" lists everyone.
std::string like_pattern(std::string_view search) {
  std::string text;
  for (char c : kvr_core::unicode::trim(search))
    if (c != '%') text += c;
  return "%" + std::string(kvr_core::unicode::trim(text)) + "%";
}

// The names insert_names writes: at most the first MAX_NAMES, blank ones skipped.
std::vector<const PersonName*> written_names(const std::vector<PersonName>& names) {
  std::vector<const PersonName*> written;
  const std::size_t taken = std::min(names.size(), MAX_NAMES);
  for (std::size_t i = 0; i < taken; ++i) {
    if (!names[i].display().empty()) written.push_back(&names[i]);
  }
  return written;
}

// The names as new rows of the person: at most the first MAX_NAMES, blank ones skipped; one is
// made preferred when none is. `reusable` holds the person's former name ids that an entry may
// keep; `ids`, when given, receives the rows' ids.
Result<void> insert_names(sqlite::Connection& db, std::int64_t person_id,
                          const std::vector<PersonName>& names, std::set<std::int64_t>& reusable,
                          std::vector<std::int64_t>* ids = nullptr) {
  bool any_preferred = false;
  for (const PersonName* written : written_names(names)) {
    const PersonName& name = *written;
    // A stored id is kept only for the first entry that claims it and only when it was one of
    // this person's names, so that no entry can take over another person's row.
    std::optional<std::int64_t> row_id;
    if (name.id && reusable.erase(*name.id) == 1) row_id = name.id;
    KVR_TRY(db.execute(
        "INSERT INTO person_name(id, person_id, kind, given, surname, prefix, suffix, nickname, "
        "preferred)\nVALUES(?9,?1,?2,?3,?4,?5,?6,?7,?8)",
        {person_id, kvr_core::model::name_kind_code(name.kind), name.given, name.surname,
         name.prefix, name.suffix, name.nickname, name.preferred ? 1 : 0, row_id}));
    if (ids) ids->push_back(db.last_insert_rowid());
    any_preferred = any_preferred || name.preferred;
  }
  if (!any_preferred)
    KVR_TRY(
        db.execute("UPDATE person_name SET preferred=1 WHERE id=(SELECT id FROM person_name WHERE "
                   "person_id=?1\nORDER BY CASE WHEN kind='primary' THEN 0 ELSE 1 END, id LIMIT 1)",
                   {person_id}));
  return {};
}

// Whether each written name ends preferred once insert_names has written a new person's names:
// as given, or, when none is, the first primary one (else the first).
std::vector<bool> preferred_flags(const std::vector<const PersonName*>& written) {
  std::vector<bool> flags;
  flags.reserve(written.size());
  for (const PersonName* name : written) flags.push_back(name->preferred);
  if (written.empty() || std::ranges::find(flags, true) != flags.end()) return flags;
  const auto primary = std::ranges::find_if(written, [](const PersonName* name) {
    return name->kind == kvr_core::model::NameKind::Primary;
  });
  flags[primary != written.end() ? static_cast<std::size_t>(primary - written.begin()) : 0] = true;
  return flags;
}

// The name the cached columns show once insert_names has written the names: the preferred one,
// preferring primary names, then the first; its parts as the refresh reads them back, absent
// parts empty.
std::optional<PersonName> chosen_name(const std::vector<const PersonName*>& written) {
  if (written.empty()) return std::nullopt;
  const std::vector<bool> preferred = preferred_flags(written);
  const auto is_primary = [](const PersonName* name) {
    return name->kind == kvr_core::model::NameKind::Primary;
  };
  const PersonName* chosen = nullptr;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const PersonName* name = written[i];
    if (!preferred[i]) continue;
    if (chosen == nullptr || (is_primary(name) && !is_primary(chosen))) chosen = name;
  }
  PersonName out;
  out.prefix = chosen->prefix.value_or("");
  out.given = chosen->given.value_or("");
  out.surname = chosen->surname.value_or("");
  out.suffix = chosen->suffix.value_or("");
  out.nickname = chosen->nickname.value_or("");
  return out;
}

// The name the family order goes by once insert_names has written the names: the preferred
// one with the lowest id, which is the first preferred one, the rows being numbered in order.
std::optional<PersonName> family_name(const std::vector<const PersonName*>& written) {
  const std::vector<bool> preferred = preferred_flags(written);
  const auto first = std::ranges::find(preferred, true);
  if (first == preferred.end()) return std::nullopt;
  return *written[static_cast<std::size_t>(first - preferred.begin())];
}

// A new person's row and name rows, numbered in advance and held back for a later statement.
Result<NewPerson> hold_person(sqlite::Connection& db, HeldRows& held, const PersonInput& input,
                              const std::vector<const PersonName*>& written, std::string_view guid,
                              const FactDate& birth, const FactDate& death,
                              const CachedValues& cached) {
  NewPerson person{.id = KVR_TRY(held.people.next_id(db)), .names = {}};
  held.people.rows.hold(
      person.id, std::string(guid), std::string(kvr_core::model::sex_code(input.sex)),
      std::int64_t{input.is_private ? 1 : 0}, cached.display_name, cached.soundex,
      cached.given_initial, optional_value(birth.text), optional_value(cached.birth_sort),
      optional_value(cached.birth_year), optional_value(death.text),
      optional_value(cached.death_sort), optional_value(cached.death_year), cached.family_surname,
      cached.family_given);
  const std::vector<bool> preferred = preferred_flags(written);
  for (std::size_t i = 0; i < written.size(); ++i) {
    const PersonName& name = *written[i];
    const std::int64_t id = KVR_TRY(held.names.next_id(db));
    held.names.rows.hold(id, person.id, std::string(kvr_core::model::name_kind_code(name.kind)),
                         optional_value(name.given), optional_value(name.surname),
                         optional_value(name.prefix), optional_value(name.suffix),
                         optional_value(name.nickname), std::int64_t{preferred[i] ? 1 : 0});
    person.names.push_back(id);
  }
  KVR_TRY(held.person_added(db));
  return person;
}

}  // namespace

Result<PersonSummary> person_summary_from_row(const sqlite::Row& row) {
  PersonSummary summary;
  std::string sex;
  std::optional<std::string> display_name;
  KVR_READ(summary.id, read_named(row, "id", &sqlite::Row::get_int64));
  KVR_READ(display_name, read_named(row, "display_name", &sqlite::Row::get_optional_text));
  KVR_READ(sex, read_named(row, "sex", &sqlite::Row::get_text));
  KVR_READ(summary.birth, read_named(row, "birth_display", &sqlite::Row::get_optional_text));
  KVR_READ(summary.death, read_named(row, "death_display", &sqlite::Row::get_optional_text));
  summary.display_name = display_name.value_or("");
  summary.sex = kvr_core::model::sex_from_code(sex);
  return summary;
}

Result<std::int64_t> Store::create_person(const PersonInput& input) {
  auto guid = KVR_TRY(new_uuid_v4());
  auto id = in_savepoint(state_->db, "create_person", [&]() -> Result<std::int64_t> {
    KVR_TRY(
        state_->db.execute("INSERT INTO person(guid, sex, private) VALUES(?1,?2,?3)",
                           {guid, kvr_core::model::sex_code(input.sex), input.is_private ? 1 : 0}));
    const std::int64_t person = state_->db.last_insert_rowid();
    // A new person has no name rows to reuse or replace.
    std::set<std::int64_t> reusable;
    KVR_TRY(insert_names(state_->db, person, input.names, reusable));
    KVR_TRY(write_person_cache(person));
    return person;
  });
  if (id) log_change("person", *id, "create", guid);
  return id;
}

Result<NewPerson> Store::create_known_person(const PersonInput& input, const KnownDates& dates) {
  auto guid = KVR_TRY(new_uuid_v4());
  const FactDate birth = fact_date(dates.birth);
  const FactDate death = fact_date(dates.death);
  const std::vector<const PersonName*> written = written_names(input.names);
  const CachedValues cached = cached_values({.name = chosen_name(written),
                                             .family_name = family_name(written),
                                             .birth_sort = birth.sort1,
                                             .death_sort = death.sort1});
  if (held_rows_) {
    const NewPerson held =
        KVR_TRY(hold_person(state_->db, *held_rows_, input, written, guid, birth, death, cached));
    held_rows_->person_dates = {{{dates.birth, birth}, {dates.death, death}}};
    log_change("person", held.id, "create", guid);
    return held;
  }
  auto made = in_savepoint(state_->db, "create_person", [&]() -> Result<NewPerson> {
    KVR_TRY(state_->db.execute(
        "INSERT INTO person(guid, sex, private, display_name, soundex, given_initial,\n"
        "  birth_display, birth_sort, birth_year, death_display, death_sort, death_year,\n"
        "  family_surname, family_given)\n"
        "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)",
        {guid, kvr_core::model::sex_code(input.sex), input.is_private ? 1 : 0, cached.display_name,
         cached.soundex, cached.given_initial, birth.text, cached.birth_sort, cached.birth_year,
         death.text, cached.death_sort, cached.death_year, cached.family_surname,
         cached.family_given}));
    NewPerson person{.id = state_->db.last_insert_rowid(), .names = {}};
    std::set<std::int64_t> reusable;
    KVR_TRY(insert_names(state_->db, person.id, input.names, reusable, &person.names));
    return person;
  });
  if (made) log_change("person", made->id, "create", guid);
  return made;
}

Result<void> Store::update_person(std::int64_t person_id, const PersonInput& input) {
  KVR_TRY(in_savepoint(state_->db, "update_person", [&]() -> Result<void> {
    auto changed = KVR_TRY(state_->db.execute(
        "UPDATE person SET sex=?2, private=?3, updated_at=datetime('now') WHERE id=?1",
        {person_id, kvr_core::model::sex_code(input.sex), input.is_private ? 1 : 0}));
    if (changed == 0) return fail_message(std::string(PERSON_NOT_FOUND));
    KVR_TRY(write_names(person_id, input.names));
    return write_person_cache(person_id);
  }));
  log_change("person", person_id, "update", "");
  return {};
}

Result<void> Store::replace_names(std::int64_t person_id, const std::vector<PersonName>& names) {
  return in_savepoint(state_->db, "replace_names", [&] { return write_names(person_id, names); });
}

Result<void> Store::write_names(std::int64_t person_id, const std::vector<PersonName>& names) {
  std::set<std::int64_t> reusable;
  KVR_TRY(state_->db.query("SELECT id FROM person_name WHERE person_id=?1", {person_id},
                           [&](const sqlite::Row& row) -> Result<void> {
                             auto id = KVR_TRY(row.get_int64(0));
                             reusable.insert(id);
                             return {};
                           }));
  KVR_TRY(state_->db.execute("DELETE FROM person_name WHERE person_id=?1", {person_id}));
  return insert_names(state_->db, person_id, names, reusable);
}

Result<std::optional<std::int64_t>> Store::first_person_id() {
  return state_->db.query_row<std::optional<std::int64_t>>(
      "SELECT MIN(id) FROM person", {},
      [](const sqlite::Row& row) { return row.get_optional_int64(0); });
}

Result<bool> Store::person_exists(std::int64_t person_id) {
  auto count =
      KVR_TRY(state_->db.query_int64("SELECT COUNT(*) FROM person WHERE id=?1", {person_id}));
  return count > 0;
}

Result<PersonSummary> Store::person_summary(std::int64_t person_id) {
  auto summary = KVR_TRY(state_->db.query_optional<PersonSummary>(
      "SELECT id, display_name, sex, birth_display, death_display FROM person WHERE id=?1",
      {person_id}, person_summary_from_row));
  if (!summary) return fail_message(std::string(PERSON_NOT_FOUND));
  return std::move(*summary);
}

Result<std::vector<PersonSummary>> Store::list_persons_in(
    std::string_view search, std::int64_t limit, std::int64_t offset, bool family_order,
    const std::optional<std::vector<std::int64_t>>& ids) {
  std::optional<std::string> id_list;
  if (ids) id_list = sqlite::json_list(*ids);
  std::vector<PersonSummary> people;
  KVR_TRY(state_->db.query(family_order ? LIST_PERSONS_FAMILY_ORDER : LIST_PERSONS_DISPLAY_ORDER,
                           {like_pattern(search), limit, offset, id_list},
                           [&](const sqlite::Row& row) -> Result<void> {
                             auto summary = KVR_TRY(person_summary_from_row(row));
                             people.push_back(std::move(summary));
                             return {};
                           }));
  return people;
}

}  // namespace kvr_store
