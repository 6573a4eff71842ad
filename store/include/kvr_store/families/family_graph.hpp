// The family structure of a whole tree held in memory: each person's parent links, spouses and
// children, loaded with two statements so that walks over many generations never query person
// by person. A graph is a snapshot owned by the one operation that loaded it; edits made after
// the load do not reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::filters {

// One parent link of a child: the couple it goes to and the couple's partners that exist.
struct ParentPair {
  std::int64_t relationship_id = 0;
  bool preferred = false;
  std::optional<std::int64_t> person1;
  std::optional<std::int64_t> person2;
  bool operator==(const ParentPair&) const = default;
};

using IdLists = std::unordered_map<std::int64_t, std::vector<std::int64_t>>;

// Only existing people are listed as parents, spouses or children. A person missing from a
// map has nothing there.
struct FamilyGraph {
  // Per child, in the order relationship id, child order, link id.
  std::unordered_map<std::int64_t, std::vector<ParentPair>> parent_links;
  // Per person, each spouse once: by the person's own order number in the couple, then the
  // couple id, then the spouse id. Only couples whose two partners exist count.
  IdLists spouses;
  // Per parent, each child once, at its first link.
  IdLists children;
};

Result<FamilyGraph> load_family_graph(Store& store);

// The partners of the links in order, each link's first partner before its second; nothing is
// sorted or removed.
std::vector<std::int64_t> graph_collect(std::span<const ParentPair> links);

// The partners of every parent link of the person, or with `preferred_only` of its first
// preferred link (else its first link); repeats are kept.
std::vector<std::int64_t> parents_of(const FamilyGraph& graph, std::int64_t person_id,
                                     bool preferred_only);

// The ids reached from `start` through `adjacency` within `generations` steps, breadth first,
// each once and the start never; UINT32_MAX walks until a generation adds nobody.
std::vector<std::int64_t> walk_generations(const IdLists& adjacency, std::int64_t start,
                                           std::uint32_t generations);

}  // namespace kvr_store::filters
