/*
 * Works out which people count as living on a given day, and builds the name shown in place of a
 * living person's own. Two queries gather each person's birth, death, burial and first marriage
 * into one map, which must be complete before anyone is judged. Each person is then judged on
 * their own evidence, and only those left undecided are looked at through their first spouse and
 * parents. Dates are compared as sort key texts against cutoffs made in the same form.
 */
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/family_graph.hpp"
#include "kvr_store/people/privacy.hpp"

namespace kvr_store::privacy {

namespace {

// How far before today a birth, or a marriage below, stops being evidence of life. For 2024-05-01
// the cutoffs fall on 1904-05-01 and 1924-05-01.
constexpr int BIRTH_YEARS = 120;
constexpr int MARRIAGE_YEARS = 100;

// The two sort keys of one fact's date; either is empty when its column is null.
struct Bounds {
  std::optional<std::string> sort1;
  std::optional<std::string> sort2;
};

struct Evidence {
  Bounds birth;
  Bounds marriage;
  bool dead = false;
  bool buried = false;
  // Only the first birth and first death fact count.
  bool birth_seen = false;
  bool death_seen = false;
};

// NotLiving and Living are final; Undecided passes the question on to the relatives.
enum class Verdict : std::uint8_t { NotLiving, Living, Undecided };

using EvidenceMap = std::unordered_map<std::int64_t, Evidence>;

int year_of(std::string_view today) {
  if (today.size() < 4) return 2000;
  std::string_view digits = today.substr(0, 4);
  if (digits.front() == '+') digits.remove_prefix(1);
  int year = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
  // The second test refuses a partial number: "20x4" would otherwise be read as the year 20.
  if (error != std::errc() || end != digits.data() + digits.size()) return 2000;
  return year;
}

// Month and day fall back separately: "2024-05" gives "05" at position 5 and "01" at position 8.
std::string_view part_of(std::string_view today, std::size_t at) {
  return today.size() >= at + 2 ? today.substr(at, 2) : std::string_view("01");
}

// A date before the common era, or one on or before the cutoff, decides nothing.
bool too_old(const Bounds& bounds, const std::string& cutoff) {
  for (const auto* key : {&bounds.sort1, &bounds.sort2}) {
    if (!*key) continue;
    // Keys before the common era start with 1 and so sort after every cutoff, which starts with 0;
    // they need their own test. The rest compare as plain text because the year is padded to a
    // fixed width: "0000018991231" is below "0000019040501".
    if ((*key)->starts_with('1') || **key <= cutoff) return true;
  }
  return false;
}

struct Cutoffs {
  std::string birth;
  std::string marriage;
};

// The order of the tests decides the outcome. A death settles it whatever the dates; an old birth
// or marriage comes before burial, so a buried person with an old birth is Undecided, not
// NotLiving. Living needs a birth key: a recent marriage alone leaves the person Undecided.
Verdict classify(const EvidenceMap& evidence, std::int64_t person_id, const Cutoffs& cutoffs) {
  const auto found = evidence.find(person_id);
  if (found == evidence.end()) return Verdict::Undecided;
  const Evidence& e = found->second;
  if (e.dead) return Verdict::NotLiving;
  if (too_old(e.birth, cutoffs.birth)) return Verdict::Undecided;
  if (too_old(e.marriage, cutoffs.marriage)) return Verdict::Undecided;
  if (e.buried) return Verdict::NotLiving;
  return e.birth.sort1 || e.birth.sort2 ? Verdict::Living : Verdict::Undecided;
}

Result<void> read_person_facts(Store& store, EvidenceMap& evidence) {
  return connection(store).query(
      "SELECT target_id, tag, date_sort1, date_sort2, place_id, preferred FROM main.fact "
      "WHERE target_kind = 'person' ORDER BY target_id, preferred DESC, id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        // The rows come with preferred facts first and then by id, so the first BIRT and the first
        // DEAT met for a person are the chosen ones. Someone without facts gets no entry here.
        auto& e = evidence[KVR_TRY(row.get_int64(0))];
        const auto tag = KVR_TRY(row.get_text(1));
        // Any one of these counts, even without a date or place, unlike a death fact.
        if (tag == "BURI" || tag == "CREM" || tag == "_FUN") {
          e.buried = true;
        } else if (tag == "BIRT" && !e.birth_seen) {
          e.birth_seen = true;
          e.birth = {KVR_TRY(row.get_optional_text(2)), KVR_TRY(row.get_optional_text(3))};
        } else if (tag == "DEAT" && !e.death_seen) {
          e.death_seen = true;
          // A bare death fact, with neither date nor place, does not make the person dead. It
          // still uses up the first place, so a later DEAT with a date is not consulted.
          e.dead = !row.is_null(2) || !row.is_null(3) || !row.is_null(4);
        }
        return {};
      });
}

// Each partner's first couple: the lowest own order number, then the lowest couple id.
Result<void> read_first_marriages(Store& store, EvidenceMap& evidence) {
  struct FirstCouple {
    std::int64_t order = 0;
    Bounds marriage;
  };
  std::unordered_map<std::int64_t, FirstCouple> first;
  first.reserve(evidence.size());
  // The outer join keeps couples without a MARR fact, with empty bounds: such a couple can still
  // be the first one and hides the marriage date of a later couple.
  KVR_TRY(connection(store).query(
      "SELECT r.person1_id, r.person2_id, r.order1, r.order2, f.date_sort1, f.date_sort2 "
      "FROM main.relationship r LEFT JOIN main.fact f ON f.id = (SELECT g.id FROM main.fact g "
      "WHERE g.target_kind = 'relationship' AND g.target_id = r.id AND g.tag = 'MARR' "
      "ORDER BY g.preferred DESC, g.id LIMIT 1) ORDER BY r.id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const Bounds marriage{KVR_TRY(row.get_optional_text(4)), KVR_TRY(row.get_optional_text(5))};
        for (int side = 0; side < 2; ++side) {
          const auto partner = KVR_TRY(row.get_optional_int64(side));
          if (!partner) continue;
          // Columns 2 and 3 hold the order numbers of the partners in columns 0 and 1.
          const auto order = KVR_TRY(row.get_int64(2 + side));
          const auto [place, fresh] = first.try_emplace(*partner, FirstCouple{order, marriage});
          // Rows come in couple id order, so the strict comparison leaves a tie with the lower id.
          // Couples 3, 5 and 8 with orders 2, 1 and 1: 3 is entered, 5 replaces it, 8 does not.
          if (!fresh && order < place->second.order) place->second = {order, marriage};
        }
        return {};
      }));
  // Adds an entry for partners who have no facts of their own.
  for (auto& [person, couple] : first) evidence[person].marriage = std::move(couple.marriage);
  return {};
}

// An undecided person is living when the first spouse or a preferred parent is living by
// their own evidence; relatives are never decided through their own relatives.
bool relative_living(const filters::FamilyGraph& graph, const EvidenceMap& evidence,
                     std::int64_t person_id, const Cutoffs& cutoffs) {
  // Uses classify and not this function again, so family loops cannot recurse and the order in
  // which people are visited does not matter.
  const auto living = [&](std::int64_t id) {
    return classify(evidence, id, cutoffs) == Verdict::Living;
  };
  if (const auto spouses = graph.spouses.find(person_id);
      spouses != graph.spouses.end() && !spouses->second.empty() && living(spouses->second[0]))
    return true;
  for (const auto parent : filters::parents_of(graph, person_id, true))
    if (living(parent)) return true;
  return false;
}

}  // namespace

// The same form as the stored keys: 2024-05-01 less 120 years gives "0", "00001904", "05", "01",
// joined as "0000019040501".
std::string cutoff_key(std::string_view today, int years) {
  return fmt::format("0{:08}{}{}", year_of(today) - years, part_of(today, 5), part_of(today, 8));
}

Result<std::unordered_set<std::int64_t>> living_people(Store& store, std::string_view today) {
  const Cutoffs cutoffs{cutoff_key(today, BIRTH_YEARS), cutoff_key(today, MARRIAGE_YEARS)};
  const auto graph = KVR_TRY(filters::load_family_graph(store));
  std::vector<std::int64_t> people;
  // Taken from the person table, so people without any evidence are judged too, through their
  // relatives.
  KVR_TRY(connection(store).query("SELECT id FROM main.person", {},
                                  [&](const sqlite::Row& row) -> Result<void> {
                                    people.push_back(KVR_TRY(row.get_int64(0)));
                                    return {};
                                  }));
  EvidenceMap evidence;
  evidence.reserve(people.size());
  KVR_TRY(read_person_facts(store, evidence));
  KVR_TRY(read_first_marriages(store, evidence));

  std::unordered_set<std::int64_t> living;
  for (const auto id : people) {
    const auto verdict = classify(evidence, id, cutoffs);
    if (verdict == Verdict::Living ||
        (verdict == Verdict::Undecided && relative_living(graph, evidence, id, cutoffs)))
      living.insert(id);
  }
  return living;
}

// Only the surname is carried over, from the first preferred name or else the first in the list;
// with no names it stays unset. A preferred John Smith becomes Living Smith.
kvr_core::model::PersonName living_name(const std::vector<kvr_core::model::PersonName>& names) {
  kvr_core::model::PersonName name;
  name.given = kvr_core::OptionalText("Living");
  name.kind = kvr_core::model::NameKind::Primary;
  name.preferred = true;
  const auto chosen = std::ranges::find_if(names, &kvr_core::model::PersonName::preferred);
  if (chosen != names.end())
    name.surname = chosen->surname;
  else if (!names.empty())
    name.surname = names.front().surname;
  return name;
}

}  // namespace kvr_store::privacy
