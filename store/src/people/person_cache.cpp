// The cached person columns: display name, soundex and given-name initial from the chosen
// name, the people list's family order from the name the list goes by, and the birth and death
// display, sort key and year from the preferred BIRT and DEAT facts. The full-text index and
// the family order's key table follow through the schema's triggers on person.
#include "people/person_cache.hpp"

#include <algorithm>
#include <span>

#include "db/row_reading.hpp"
#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "kvr_core/phonetic.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::PersonName;

// The first character of the given name in lower case; full mapping, so it may grow.
std::string given_initial(const PersonName& name) {
  const std::string given = name.given.value_or("");
  return kvr_core::unicode::to_lower(kvr_core::unicode::take_chars(given, 1));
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

// The sources of each person of `ids` (ascending, no repeats), read for many people at once,
// since an import refreshes every person it made.
Result<std::vector<CacheSources>> cache_sources(sqlite::Connection& db,
                                                std::span<const std::int64_t> ids) {
  std::vector<CacheSources> sources(ids.size());
  const auto slot = [&](std::int64_t id) -> CacheSources& {
    return sources[static_cast<std::size_t>(std::ranges::lower_bound(ids, id) - ids.begin())];
  };
  const std::string id_list = sqlite::json_list(ids);
  // A person's two chosen names are mostly one row, read once.
  KVR_TRY(db.query(
      "SELECT person_id, prefix, given, surname, suffix, nickname, choice, family_choice FROM (\n"
      "  SELECT n.person_id, COALESCE(n.prefix,'') AS prefix, COALESCE(n.given,'') AS given,\n"
      "  COALESCE(n.surname,'') AS surname, COALESCE(n.suffix,'') AS suffix,\n"
      "  COALESCE(n.nickname,'') AS nickname, ROW_NUMBER() OVER (PARTITION BY n.person_id\n"
      "    ORDER BY CASE WHEN n.preferred=1 THEN 0 ELSE 1 END,\n"
      "    CASE WHEN n.kind='primary' THEN 0 ELSE 1 END, n.id) AS choice,\n"
      "  ROW_NUMBER() OVER (PARTITION BY n.person_id\n"
      "    ORDER BY n.preferred DESC, n.id) AS family_choice\n"
      "  FROM person_name n WHERE n.person_id IN (SELECT value FROM json_each(?1)))\n"
      "WHERE choice=1 OR family_choice=1",
      {id_list}, [&](const sqlite::Row& row) -> Result<void> {
        PersonName name;
        const std::int64_t id = KVR_TRY(row.get_int64(0));
        KVR_READ(name.prefix, row.get_text(1));
        KVR_READ(name.given, row.get_text(2));
        KVR_READ(name.surname, row.get_text(3));
        KVR_READ(name.suffix, row.get_text(4));
        KVR_READ(name.nickname, row.get_text(5));
        CacheSources& source = slot(id);
        if (KVR_TRY(row.get_int64(7)) == 1) source.family_name = name;
        if (KVR_TRY(row.get_int64(6)) == 1) source.name = std::move(name);
        return {};
      }));
  KVR_TRY(
      db.query("SELECT target_id, tag, date_sort1 FROM (\n"
               "  SELECT f.target_id, f.tag, f.date_sort1,\n"
               "  ROW_NUMBER() OVER (PARTITION BY f.target_id, f.tag ORDER BY f.id) AS choice\n"
               "  FROM fact f WHERE f.target_kind='person'\n"
               "  AND f.target_id IN (SELECT value FROM json_each(?1))\n"
               "  AND f.tag IN ('BIRT','DEAT') AND f.preferred=1)\n"
               "WHERE choice=1",
               {id_list}, [&](const sqlite::Row& row) -> Result<void> {
                 const std::int64_t id = KVR_TRY(row.get_int64(0));
                 const std::string tag = KVR_TRY(row.get_text(1));
                 auto key = KVR_TRY(row.get_optional_text(2));
                 CacheSources& source = slot(id);
                 (tag == "BIRT" ? source.birth_sort : source.death_sort) = std::move(key);
                 return {};
               }));
  return sources;
}

Result<CachedValues> cached_values(sqlite::Connection& db, std::int64_t person_id) {
  auto sources = KVR_TRY(cache_sources(db, std::span<const std::int64_t>(&person_id, 1)));
  return cached_values(std::move(sources.front()));
}

// One statement, because every write of the person row also rewrites its search-index entry.
// The display texts are chosen inside it by the same rule as the keys, so text, key and year
// always come from one fact.
Result<void> write_cached_values(sqlite::Connection& db, std::int64_t person_id,
                                 const CachedValues& values) {
  KVR_TRY(
      db.execute("UPDATE person SET display_name=?2, soundex=?3, given_initial=?4,\n"
                 "birth_display=(SELECT date_text FROM fact\n"
                 "  WHERE target_kind='person' AND target_id=?1 AND tag='BIRT' AND preferred=1\n"
                 "  ORDER BY id LIMIT 1),\n"
                 "birth_sort=?5, birth_year=?6,\n"
                 "death_display=(SELECT date_text FROM fact\n"
                 "  WHERE target_kind='person' AND target_id=?1 AND tag='DEAT' AND preferred=1\n"
                 "  ORDER BY id LIMIT 1),\n"
                 "death_sort=?7, death_year=?8, family_surname=?9, family_given=?10,\n"
                 "updated_at=datetime('now') WHERE id=?1",
                 {person_id, values.display_name, values.soundex, values.given_initial,
                  values.birth_sort, values.birth_year, values.death_sort, values.death_year,
                  values.family_surname, values.family_given}));
  return {};
}

// How many people one read of the deferred refresh covers.
constexpr std::size_t CACHE_BATCH = 1000;

}  // namespace

CachedValues cached_values(CacheSources sources) {
  const PersonName chosen = sources.name.value_or(PersonName{});
  const PersonName family = sources.family_name.value_or(PersonName{});
  const auto year_of = [](const std::optional<std::string>& key) -> std::optional<std::int64_t> {
    return key ? sort_key_year(*key) : std::nullopt;
  };
  std::string display_name = chosen.display();
  // A person without a surname sorts by the display name in its place.
  std::string family_surname = family.surname.value_or("");
  if (family_surname.empty()) family_surname = display_name;
  return CachedValues{.display_name = std::move(display_name),
                      .soundex = kvr_core::phonetic::soundex(chosen.surname.value_or("")),
                      .given_initial = given_initial(chosen),
                      .birth_sort = sources.birth_sort,
                      .birth_year = year_of(sources.birth_sort),
                      .death_sort = sources.death_sort,
                      .death_year = year_of(sources.death_sort),
                      .family_surname = std::move(family_surname),
                      .family_given = family.given.value_or("")};
}

Result<void> Store::refresh_person_cache(std::int64_t person_id) {
  return in_savepoint(state_->db, "person_cache", [&] { return write_person_cache(person_id); });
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
  return in_savepoint(state_->db, "person_cache", [&]() -> Result<void> {
    for (std::size_t at = 0; at < people.size(); at += CACHE_BATCH) {
      const auto batch = std::span<const std::int64_t>(people).subspan(
          at, std::min(CACHE_BATCH, people.size() - at));
      auto sources = KVR_TRY(cache_sources(state_->db, batch));
      for (std::size_t i = 0; i < batch.size(); ++i) {
        KVR_TRY(write_cached_values(state_->db, batch[i], cached_values(std::move(sources[i]))));
      }
    }
    return {};
  });
}

Result<void> Store::write_person_cache(std::int64_t person_id) {
  if (stale_people_) {
    stale_people_->push_back(person_id);
    return {};
  }
  return write_cached_values(state_->db, person_id, KVR_TRY(cached_values(state_->db, person_id)));
}

Result<bool> Store::person_cache_current(std::int64_t person_id) {
  const auto values = KVR_TRY(cached_values(state_->db, person_id));
  // The same values, chosen by the same rules, as refresh_person_cache writes.
  auto current = state_->db.query_optional<std::int64_t>(
      "SELECT display_name IS ?2 AND soundex IS ?3 AND given_initial IS ?4\n"
      "AND birth_sort IS ?5 AND birth_year IS ?6 AND death_sort IS ?7 AND death_year IS ?8\n"
      "AND family_surname IS ?9 AND family_given IS ?10\n"
      "AND birth_display IS (SELECT date_text FROM fact\n"
      "  WHERE target_kind='person' AND target_id=?1 AND tag='BIRT' AND preferred=1\n"
      "  ORDER BY id LIMIT 1)\n"
      "AND death_display IS (SELECT date_text FROM fact\n"
      "  WHERE target_kind='person' AND target_id=?1 AND tag='DEAT' AND preferred=1\n"
      "  ORDER BY id LIMIT 1)\n"
      "FROM person WHERE id=?1",
      {person_id, values.display_name, values.soundex, values.given_initial, values.birth_sort,
       values.birth_year, values.death_sort, values.death_year, values.family_surname,
       values.family_given},
      [](const sqlite::Row& row) { return row.get_int64(0); });
  return KVR_TRY(std::move(current)).value_or(0) != 0;
}

}  // namespace kvr_store
