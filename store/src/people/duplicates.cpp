// People who may be the same person.
#include <utility>

#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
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

}  // namespace kvr_store::queries
