// People who may be the same person, and the texts of one property of every person for the
// "Find Individual" dialog.
#include <map>
#include <utility>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::queries {

namespace {

using kvr_core::model::PersonSummary;

// Ordered by the index on (soundex, given_initial), so that the walk needs no sort and can
// stop as soon as it has enough pairs.
constexpr std::string_view DUPLICATE_ENTRIES =
    "SELECT id, display_name, sex, birth_display, death_display, soundex, given_initial,\n"
    "birth_year FROM person WHERE soundex != '' ORDER BY soundex, given_initial, id";

// Bounds the pairs of one group of look-alikes to 4,950.
constexpr std::size_t GROUP_CAP = 100;

constexpr std::string_view CANDIDATE_PEOPLE =
    "SELECT id, display_name, birth_display, death_display FROM person";

constexpr std::string_view CANDIDATE_NAMES =
    "SELECT person_id,\n"
    "TRIM(COALESCE(prefix||' ','')||COALESCE(given,'')||' '||COALESCE(surname,'')||"
    "COALESCE(' '||suffix,'')),\n"
    "nickname FROM person_name ORDER BY preferred DESC, id";

constexpr std::string_view CANDIDATE_FACTS =
    "SELECT CASE WHEN f.target_kind='person' THEN f.target_id END, r.person1_id, r.person2_id,\n"
    "f.date_text, COALESCE(pl.name, pl.display_name), f.description\n"
    "FROM fact f\n"
    "LEFT JOIN relationship r ON f.target_kind='relationship' AND r.id=f.target_id\n"
    "LEFT JOIN place pl ON pl.id=f.place_id\n"
    "WHERE f.tag=?1 ORDER BY f.id";

struct Entry {
  PersonSummary person;
  std::optional<std::int64_t> birth_year;
};

// None when a year is unknown; whether the years are equal when they are less than 2 apart;
// nothing to pair otherwise. Written without a subtraction that could overflow.
std::optional<std::optional<bool>> birth_year_match(std::optional<std::int64_t> a,
                                                    std::optional<std::int64_t> b) {
  if (!a || !b) return std::optional<bool>();
  if (*a == *b) return std::optional<bool>(true);
  const bool one_apart = (*a < *b && *a == *b - 1) || (*b < *a && *b == *a - 1);
  if (one_apart) return std::optional<bool>(false);
  return std::nullopt;
}

// Appends the pairs of one group until the list holds `wanted`; true once it does.
bool pair_group(const std::vector<Entry>& group, std::size_t wanted,
                std::vector<DuplicateCandidate>& pairs) {
  for (std::size_t i = 0; i < group.size(); ++i) {
    for (std::size_t j = i + 1; j < group.size(); ++j) {
      auto same = birth_year_match(group[i].birth_year, group[j].birth_year);
      if (!same) continue;
      pairs.push_back({group[i].person, group[j].person, *same});
      if (pairs.size() == wanted) return true;
    }
  }
  return false;
}

void append_text(std::vector<std::string>& list, const std::optional<std::string>& text) {
  if (text && !kvr_core::unicode::is_blank(*text)) list.push_back(*text);
}

Result<void> add_names(Store& store, std::map<std::int64_t, IndividualCandidate>& people) {
  return connection(store).query(CANDIDATE_NAMES, {}, [&](const sqlite::Row& row) -> Result<void> {
    const auto person_id = KVR_TRY(row.get_int64(0));
    const auto full_name = KVR_TRY(row.get_optional_text(1));
    const auto nickname = KVR_TRY(row.get_optional_text(2));
    auto found = people.find(person_id);
    if (found == people.end()) return {};
    auto& names = found->second.names;
    std::string name = kvr_core::unicode::collapse_white_space(full_name.value_or(""));
    if (!name.empty()) names.push_back(std::move(name));
    if (nickname && !kvr_core::unicode::is_blank(*nickname))
      names.emplace_back(kvr_core::unicode::trim(*nickname));
    return {};
  });
}

Result<void> add_fact_texts(Store& store, std::string_view tag,
                            std::map<std::int64_t, IndividualCandidate>& people) {
  return connection(store).query(CANDIDATE_FACTS, {tag},
                                 [&](const sqlite::Row& row) -> Result<void> {
                                   std::optional<std::int64_t> owners[3];
                                   for (int i = 0; i < 3; ++i)
                                     KVR_READ(owners[i], row.get_optional_int64(i));
                                   const auto date = KVR_TRY(row.get_optional_text(3));
                                   const auto place = KVR_TRY(row.get_optional_text(4));
                                   const auto description = KVR_TRY(row.get_optional_text(5));
                                   for (const auto& owner : owners) {
                                     if (!owner) continue;
                                     auto found = people.find(*owner);
                                     if (found == people.end()) continue;
                                     append_text(found->second.dates, date);
                                     append_text(found->second.texts, place);
                                     append_text(found->second.texts, description);
                                   }
                                   return {};
                                 });
}

}  // namespace

Result<std::vector<DuplicateCandidate>> duplicate_candidates(Store& store, std::int64_t limit) {
  const auto wanted = static_cast<std::size_t>(limit < 1 ? 1 : limit);
  auto statement = KVR_TRY(connection(store).prepare_cached(DUPLICATE_ENTRIES));
  std::vector<DuplicateCandidate> pairs;
  std::vector<Entry> group;
  std::string soundex;
  std::string initial;
  while (KVR_TRY(statement.step())) {
    const sqlite::Row row = statement.row();
    auto code = KVR_TRY(row.get_text(5));
    auto given_initial = KVR_TRY(row.get_text(6));
    if (code != soundex || given_initial != initial) {
      if (pair_group(group, wanted, pairs)) return pairs;
      group.clear();
      soundex = std::move(code);
      initial = std::move(given_initial);
    }
    if (group.size() == GROUP_CAP) continue;
    auto person = KVR_TRY(person_summary_from_row(row));
    auto birth_year = KVR_TRY(row.get_optional_int64(7));
    group.push_back({std::move(person), birth_year});
  }
  pair_group(group, wanted, pairs);
  return pairs;
}

Result<std::vector<IndividualCandidate>> find_individual_candidates(Store& store,
                                                                    std::string_view property) {
  std::map<std::int64_t, IndividualCandidate> people;
  KVR_TRY(
      connection(store).query(CANDIDATE_PEOPLE, {}, [&](const sqlite::Row& row) -> Result<void> {
        IndividualCandidate candidate;
        std::optional<std::string> display_name;
        KVR_READ(candidate.id, row.get_int64(0));
        KVR_READ(display_name, row.get_optional_text(1));
        KVR_READ(candidate.birth, row.get_optional_text(2));
        KVR_READ(candidate.death, row.get_optional_text(3));
        candidate.display_name = display_name.value_or("");
        people.emplace(candidate.id, std::move(candidate));
        return {};
      }));
  if (kvr_core::unicode::equals_ignore_ascii_case(property, "NAME")) {
    KVR_TRY(add_names(store, people));
  } else {
    KVR_TRY(add_fact_texts(store, property, people));
  }
  std::vector<IndividualCandidate> listed;
  for (auto& [id, candidate] : people)
    if (!candidate.names.empty() || !candidate.dates.empty() || !candidate.texts.empty())
      listed.push_back(std::move(candidate));
  return listed;
}

}  // namespace kvr_store::queries
