// The texts of one property of every person, for the "Find Individual" dialog.
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "db/sqlite.hpp"
#include "db/store_state.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/people/queries.hpp"

namespace kvr_store::queries {

namespace {

// The candidates' texts come in one walk of the names or of the facts in id order (the order
// of the table and of the tag's index, so SQLite sorts nothing), each row with its people's
// rows beside it, so that no person is read on their own; the texts are put in the list's
// order as they are gathered.
constexpr std::string_view CANDIDATE_NAMES =
    "SELECT p.id, p.display_name, p.birth_display, p.death_display,\n"
    "n.preferred, n.prefix, n.given, n.surname, n.suffix, n.nickname\n"
    "FROM person_name n CROSS JOIN person p ON p.id=n.person_id ORDER BY n.id";

constexpr std::string_view PEOPLE_COUNT = "SELECT count(*) FROM person";

// A couple's fact under each partner, the fact's own person first.
constexpr std::string_view CANDIDATE_FACTS =
    "SELECT f.date_text, COALESCE(pl.name, pl.display_name), f.description,\n"
    "o.id, o.display_name, o.birth_display, o.death_display,\n"
    "a.id, a.display_name, a.birth_display, a.death_display,\n"
    "b.id, b.display_name, b.birth_display, b.death_display\n"
    "FROM fact f\n"
    "LEFT JOIN person o ON f.target_kind='person' AND o.id=f.target_id\n"
    "LEFT JOIN relationship r ON f.target_kind='relationship' AND r.id=f.target_id\n"
    "LEFT JOIN person a ON a.id=r.person1_id\n"
    "LEFT JOIN person b ON b.id=r.person2_id\n"
    "LEFT JOIN place pl ON pl.id=f.place_id\n"
    "WHERE f.tag=?1 ORDER BY f.id";

void append_text(std::vector<std::string>& list, const std::optional<std::string>& text) {
  if (text && !kvr_core::unicode::is_blank(*text)) list.push_back(*text);
}

// The candidates in the order their rows come, found again by id: by a binary search while
// their ids ascend, as the rows of a tree mostly come, else through an index built when they
// stop ascending. Names wait beside them until the preferred ones can go first.
class Gathered {
 public:
  // Room for `people` candidates and as many names, so that the lists are not moved as they
  // grow.
  explicit Gathered(std::size_t people, bool names) {
    candidates_.reserve(people);
    if (names) names_.reserve(people);
  }

  // The candidate whose person row starts at `column`.
  Result<std::size_t> at(const sqlite::Row& row, int column) {
    const auto id = KVR_TRY(row.get_int64(column));
    if (const auto found = find(id)) return *found;
    if (!index_.empty() || (!candidates_.empty() && id < candidates_.back().id)) {
      if (index_.empty())
        for (std::size_t i = 0; i < candidates_.size(); ++i) index_.emplace(candidates_[i].id, i);
      index_.emplace(id, candidates_.size());
    }
    IndividualCandidate candidate;
    candidate.id = id;
    candidate.display_name = KVR_TRY(row.get_optional_text(column + 1)).value_or("");
    KVR_READ(candidate.birth, row.get_optional_text(column + 2));
    KVR_READ(candidate.death, row.get_optional_text(column + 3));
    candidates_.push_back(std::move(candidate));
    return candidates_.size() - 1;
  }

  IndividualCandidate& operator[](std::size_t at) { return candidates_[at]; }

  // One name of the candidate `at`, in name order; an empty text is none.
  void add_name(std::size_t at, std::int64_t preferred, std::string full, std::string nickname) {
    if (!full.empty() || !nickname.empty())
      names_.push_back({at, preferred, std::move(full), std::move(nickname)});
  }

  // In ascending id, the people without any text left out. The records are large, so their
  // order is worked out on their positions.
  std::vector<IndividualCandidate> listed() {
    for (const std::size_t i : ordered(names_.size(), [&](std::size_t a, std::size_t b) {
           return names_[a].preferred > names_[b].preferred;
         })) {
      auto& name = names_[i];
      auto& names = candidates_[name.at].names;
      if (!name.full.empty()) names.push_back(std::move(name.full));
      if (!name.nickname.empty()) names.push_back(std::move(name.nickname));
    }
    std::erase_if(candidates_, [](const IndividualCandidate& c) {
      return c.names.empty() && c.dates.empty() && c.texts.empty();
    });
    if (index_.empty()) return std::move(candidates_);
    std::vector<IndividualCandidate> sorted;
    sorted.reserve(candidates_.size());
    for (const std::size_t i : ordered(candidates_.size(), [&](std::size_t a, std::size_t b) {
           return candidates_[a].id < candidates_[b].id;
         }))
      sorted.push_back(std::move(candidates_[i]));
    return sorted;
  }

 private:
  // The positions 0 to `count` in the stable order of `before`.
  template <typename Before>
  static std::vector<std::size_t> ordered(std::size_t count, Before before) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, before);
    return order;
  }

  std::optional<std::size_t> find(std::int64_t id) const {
    if (candidates_.empty()) return std::nullopt;
    if (candidates_.back().id == id) return candidates_.size() - 1;
    if (index_.empty() && id > candidates_.back().id) return std::nullopt;
    if (!index_.empty()) {
      const auto found = index_.find(id);
      if (found == index_.end()) return std::nullopt;
      return found->second;
    }
    const auto found = std::ranges::lower_bound(candidates_, id, {}, &IndividualCandidate::id);
    if (found == candidates_.end() || found->id != id) return std::nullopt;
    return static_cast<std::size_t>(found - candidates_.begin());
  }

  struct Name {
    std::size_t at;
    std::int64_t preferred;
    std::string full;
    std::string nickname;
  };

  std::vector<IndividualCandidate> candidates_;
  std::vector<Name> names_;
  std::unordered_map<std::int64_t, std::size_t> index_;
};

// A name's words as the name list shows them: prefix, given, surname and suffix, white space
// collapsed.
Result<std::string> full_name(const sqlite::Row& row) {
  std::string parts;
  for (int column = 5; column <= 8; ++column) {
    parts.append(KVR_TRY(row.get_optional_text(column)).value_or(""));
    parts.push_back(' ');
  }
  return kvr_core::unicode::collapse_white_space(parts);
}

Result<void> add_name_row(const sqlite::Row& row, Gathered& gathered) {
  const auto at = KVR_TRY(gathered.at(row, 0));
  const auto nickname = KVR_TRY(row.get_optional_text(9)).value_or("");
  gathered.add_name(at, KVR_TRY(row.get_int64(4)), KVR_TRY(full_name(row)),
                    std::string(kvr_core::unicode::trim(nickname)));
  return {};
}

Result<void> add_fact_row(const sqlite::Row& row, Gathered& gathered) {
  const auto date = KVR_TRY(row.get_optional_text(0));
  const auto place = KVR_TRY(row.get_optional_text(1));
  const auto description = KVR_TRY(row.get_optional_text(2));
  for (const int column : {3, 7, 11}) {
    if (row.is_null(column)) continue;
    auto& candidate = gathered[KVR_TRY(gathered.at(row, column))];
    append_text(candidate.dates, date);
    append_text(candidate.texts, place);
    append_text(candidate.texts, description);
  }
  return {};
}

}  // namespace

Result<std::vector<IndividualCandidate>> find_individual_candidates(Store& store,
                                                                    std::string_view property) {
  const bool names = kvr_core::unicode::equals_ignore_ascii_case(property, "NAME");
  const auto people = KVR_TRY(connection(store).query_int64(PEOPLE_COUNT));
  Gathered gathered(static_cast<std::size_t>(people), names);
  const auto with = [&](auto add) {
    return [&gathered, add](const sqlite::Row& row) { return add(row, gathered); };
  };
  if (names) {
    KVR_TRY(connection(store).query(CANDIDATE_NAMES, {}, with(add_name_row)));
  } else {
    KVR_TRY(connection(store).query(CANDIDATE_FACTS, {property}, with(add_fact_row)));
  }
  return gathered.listed();
}

}  // namespace kvr_store::queries
