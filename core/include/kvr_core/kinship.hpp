// The relationship calculator: a kinship graph filled from a tree for one question, the search
// for every relationship between two people, and the English words that name them. Everything
// is computed in memory and nothing fails: people the graph does not know simply have no links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kvr_core/model.hpp"

namespace kvr_core::kinship {

using model::Sex;
using PersonId = std::int64_t;

// ---- English kinship terms. Each names what the person described is to the one asking.

// The words chosen by the sex of the person described; Unknown and Other take the neutral one.
enum class Word {
  Child,
  Parent,
  Sibling,
  SiblingsChild,
  ParentsSibling,
  Spouse,
  SpousesChild,
  SpousesParent,
  ChildsSpouse,
  ParentsSpouse,
  SiblingInLaw,
};

std::string_view word(Word which, Sex sex);
// "{owner}'s {thing}", as in "wife's 1st cousin".
std::string possessive(std::string_view owner, std::string_view thing);
// 1st, 2nd, 3rd, 4th, 11th, 21st, 111th ...
std::string ordinal(std::uint32_t n);
// The generation prefix before "grand", a sibling's-child or a parent's-sibling word:
// "" for 0, "great-" for 1, "2nd great-" for 2 and so on.
std::string great_prefix(std::uint32_t n);
// up: parent links from the asker to the common ancestor; down: from it to the person described.
std::string blood_term(std::uint32_t up, std::uint32_t down, bool half, Sex sex);
// The sibling-in-law word for `sex`, marked "half-" when the underlying sibling term is.
std::string sibling_in_law_term(Sex sex, std::string_view sibling_term);

// ---- Kinship graph and relationship search.

// Empty, "birth", "natural" or "biological", ignoring surrounding white space and ASCII case.
bool is_birth_nature(std::string_view nature);

struct ParentLink {
  PersonId parent = 0;
  std::string nature;  // as given: not trimmed, not lower-cased

  bool operator==(const ParentLink&) const = default;
};

// How an ancestor was reached from the start person of an ancestor search.
struct Step {
  std::optional<PersonId> via;        // the next person on the way back down; absent for the start
  std::optional<std::string> nature;  // first non-birth nature on the way up, trimmed, lower-cased
  std::uint32_t generation = 0;       // parent links between the start person and this ancestor

  bool operator==(const Step&) const = default;
};

using AncestorMap = std::unordered_map<PersonId, Step>;

// (up, down): parent links from the first person to the common ancestor, then down to the second.
using Generations = std::pair<std::uint32_t, std::uint32_t>;

// One relationship: what the second person of a question is to the first.
struct KinResult {
  std::string term;
  std::string kind;  // "self", "blood", "spouse" or "in-law"
  std::optional<Generations> generations;
  std::optional<std::string> nature;
  std::vector<PersonId> common_ancestors;
  std::vector<PersonId> path;  // first person to second, each pair a parent link or a marriage

  bool operator==(const KinResult&) const = default;
};

// The ids from the map's start person up to `ancestor` (empty when it is not in the map).
std::vector<PersonId> path_to(const AncestorMap& map, PersonId ancestor);
// The ancestor's nature in the first person's map if present, else in the second person's.
const std::optional<std::string>& path_nature(const AncestorMap& first, const AncestorMap& second,
                                              PersonId ancestor);

class KinGraph {
 public:
  using Parents = std::unordered_map<PersonId, std::vector<ParentLink>>;
  using Ids = std::unordered_map<PersonId, std::vector<PersonId>>;

  // Filled by the caller; a person missing here counts as Unknown.
  std::unordered_map<PersonId, Sex> sexes;

  // A repeated link to the same parent keeps one link; a birth nature wins over a non-birth one.
  void add_parent(PersonId child, PersonId parent, std::string nature);
  void add_couple(PersonId a, PersonId b);

  // Every relationship of the second person to the first, closest first.
  std::vector<KinResult> relate(PersonId first, PersonId second) const;

  // Breadth-first: every ancestor of `start` (and `start` itself) over its shortest route.
  AncestorMap ancestors(PersonId start) const;
  // The blood relationships only, one for each lowest common ancestor or ancestor couple.
  std::vector<KinResult> blood(PersonId first, PersonId second) const;

  const Parents& parents() const { return parents_; }
  const Ids& children() const { return children_; }
  const Ids& spouses() const { return spouses_; }

 private:
  const std::vector<ParentLink>& parents_of(PersonId child) const;
  const std::vector<PersonId>& children_of(PersonId parent) const;
  const std::vector<PersonId>& spouses_of(PersonId person) const;
  Sex sex_of(PersonId person) const;
  std::vector<PersonId> lowest_common(const AncestorMap& a, const AncestorMap& b) const;
  bool is_couple_of(PersonId member, PersonId other) const;
  bool is_half(PersonId representative, const AncestorMap& a, const AncestorMap& b) const;

  Parents parents_;
  Ids children_;
  Ids spouses_;
};

}  // namespace kvr_core::kinship
