// The cached person columns: display name, soundex and given-name initial from the chosen
// name, and the birth and death display, sort key and year from the preferred BIRT and DEAT
// facts. The full-text index follows through the schema's triggers on person.
#include <algorithm>

#include "kvr_core/phonetic.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/store.hpp"
#include "row_reading.hpp"
#include "savepoint.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::PersonName;

Result<std::optional<PersonName>> chosen_name(sqlite::Connection& db, std::int64_t person_id) {
  return db.query_optional<PersonName>(
      "SELECT COALESCE(n.prefix,''), COALESCE(n.given,''), COALESCE(n.surname,''),\n"
      "COALESCE(n.suffix,''), COALESCE(n.nickname,'') FROM person_name n WHERE n.person_id = ?1\n"
      "ORDER BY CASE WHEN n.preferred=1 THEN 0 ELSE 1 END,\n"
      "CASE WHEN n.kind='primary' THEN 0 ELSE 1 END, n.id LIMIT 1",
      {person_id}, [](const sqlite::Row& row) -> Result<PersonName> {
        PersonName name;
        KVR_READ(name.prefix, row.get_text(0));
        KVR_READ(name.given, row.get_text(1));
        KVR_READ(name.surname, row.get_text(2));
        KVR_READ(name.suffix, row.get_text(3));
        KVR_READ(name.nickname, row.get_text(4));
        return name;
      });
}

// The first character of the given name in lower case; full mapping, so it may grow.
std::string given_initial(const PersonName& name) {
  const std::string given = name.given.value_or("");
  return kvr_core::unicode::to_lower(kvr_core::unicode::take_chars(given, 1));
}

Result<std::optional<std::string>> preferred_sort_key(sqlite::Connection& db,
                                                      std::int64_t person_id,
                                                      std::string_view tag) {
  auto key = KVR_TRY(db.query_optional<std::optional<std::string>>(
      "SELECT date_sort1 FROM fact\n"
      "WHERE target_kind='person' AND target_id=?1 AND tag=?2 AND preferred=1\n"
      "ORDER BY id LIMIT 1",
      {person_id, tag}, [](const sqlite::Row& row) { return row.get_optional_text(0); }));
  return key.value_or(std::nullopt);
}

// The year field follows the era character: a sign and seven digits, or eight digits.
std::optional<std::int64_t> sort_key_year(std::string_view key) {
  if (key.size() < 9) return std::nullopt;
  const std::string_view field = key.substr(1, 8);
  const bool signed_field = field[0] == '+' || field[0] == '-';
  const std::string_view digits = signed_field ? field.substr(1) : field;
  if (!kvr_core::unicode::is_ascii_digits(digits)) return std::nullopt;
  std::int64_t year = 0;
  for (char c : digits) year = year * 10 + (c - '0');
  return field[0] == '-' ? -year : year;
}

// What the cached columns hold, but for the display texts of birth and death, which the
// statements choose themselves.
struct CachedValues {
  std::string display_name;
  std::string soundex;
  std::string given_initial;
  std::optional<std::string> birth_sort;
  std::optional<std::int64_t> birth_year;
  std::optional<std::string> death_sort;
  std::optional<std::int64_t> death_year;
};

Result<CachedValues> cached_values(sqlite::Connection& db, std::int64_t person_id) {
  auto name = KVR_TRY(chosen_name(db, person_id));
  const PersonName chosen = name.value_or(PersonName{});
  auto birth = KVR_TRY(preferred_sort_key(db, person_id, "BIRT"));
  auto death = KVR_TRY(preferred_sort_key(db, person_id, "DEAT"));
  const auto year_of = [](const std::optional<std::string>& key) -> std::optional<std::int64_t> {
    return key ? sort_key_year(*key) : std::nullopt;
  };
  return CachedValues{.display_name = chosen.display(),
                      .soundex = kvr_core::phonetic::soundex(chosen.surname.value_or("")),
                      .given_initial = given_initial(chosen),
                      .birth_sort = birth,
                      .birth_year = year_of(birth),
                      .death_sort = death,
                      .death_year = year_of(death)};
}

}  // namespace

Result<void> Store::refresh_person_cache(std::int64_t person_id) {
  return in_savepoint(db_, "person_cache", [&] { return write_person_cache(person_id); });
}

void Store::defer_person_cache() {
  if (!stale_people_) stale_people_.emplace();
}

Result<void> Store::flush_person_cache() {
  if (!stale_people_) return {};
  std::vector<std::int64_t> people = std::move(*stale_people_);
  stale_people_.reset();
  std::ranges::sort(people);
  const auto repeats = std::ranges::unique(people);
  people.erase(repeats.begin(), repeats.end());
  return in_savepoint(db_, "person_cache", [&]() -> Result<void> {
    for (std::int64_t person_id : people) KVR_TRY(write_person_cache(person_id));
    return {};
  });
}

Result<void> Store::write_person_cache(std::int64_t person_id) {
  if (stale_people_) {
    stale_people_->push_back(person_id);
    return {};
  }
  const auto values = KVR_TRY(cached_values(db_, person_id));
  // One statement, because every write of the person row also rewrites its search-index
  // entry. The display texts are chosen inside it by the same rule as the keys, so text, key
  // and year always come from one fact.
  KVR_TRY(
      db_.execute("UPDATE person SET display_name=?2, soundex=?3, given_initial=?4,\n"
                  "birth_display=(SELECT date_text FROM fact\n"
                  "  WHERE target_kind='person' AND target_id=?1 AND tag='BIRT' AND preferred=1\n"
                  "  ORDER BY id LIMIT 1),\n"
                  "birth_sort=?5, birth_year=?6,\n"
                  "death_display=(SELECT date_text FROM fact\n"
                  "  WHERE target_kind='person' AND target_id=?1 AND tag='DEAT' AND preferred=1\n"
                  "  ORDER BY id LIMIT 1),\n"
                  "death_sort=?7, death_year=?8, updated_at=datetime('now') WHERE id=?1",
                  {person_id, values.display_name, values.soundex, values.given_initial,
                   values.birth_sort, values.birth_year, values.death_sort, values.death_year}));
  return {};
}

Result<bool> Store::person_cache_current(std::int64_t person_id) {
  const auto values = KVR_TRY(cached_values(db_, person_id));
  // The same values, chosen by the same rules, as refresh_person_cache writes.
  auto current = db_.query_optional<std::int64_t>(
      "SELECT display_name IS ?2 AND soundex IS ?3 AND given_initial IS ?4\n"
      "AND birth_sort IS ?5 AND birth_year IS ?6 AND death_sort IS ?7 AND death_year IS ?8\n"
      "AND birth_display IS (SELECT date_text FROM fact\n"
      "  WHERE target_kind='person' AND target_id=?1 AND tag='BIRT' AND preferred=1\n"
      "  ORDER BY id LIMIT 1)\n"
      "AND death_display IS (SELECT date_text FROM fact\n"
      "  WHERE target_kind='person' AND target_id=?1 AND tag='DEAT' AND preferred=1\n"
      "  ORDER BY id LIMIT 1)\n"
      "FROM person WHERE id=?1",
      {person_id, values.display_name, values.soundex, values.given_initial, values.birth_sort,
       values.birth_year, values.death_sort, values.death_year},
      [](const sqlite::Row& row) { return row.get_int64(0); });
  return KVR_TRY(std::move(current)).value_or(0) != 0;
}

}  // namespace kvr_store
