/*
 * Loads the couples and parent links of a store into in-memory maps and answers questions about
 * parents and generations from them without further queries. load_family_graph reads the couples
 * first, because each child link is then resolved through them into a parent pair and into the
 * children lists. Partners and children whose person row is missing are left out while loading.
 * parents_of reads the parent links, while walk_generations works on any of the id lists, such as
 * children or spouses.
 */
#include "kvr_store/families/family_graph.hpp"

#include <algorithm>
#include <span>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::filters {

namespace {

using Partners = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
// A person's place in one couple: (person, own order number in the couple, couple id, spouse).
using SpousePlace = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

// The partner ids are taken from the joined person rows, not from the couple, so a reference to a
// person who does not exist arrives as NULL. The couple itself stays in the map, but only a couple
// with two existing partners adds to `spouses`.
Result<std::unordered_map<std::int64_t, Partners>> load_couples(Store& store, IdLists& spouses) {
  std::unordered_map<std::int64_t, Partners> couples;
  std::vector<SpousePlace> places;
  KVR_TRY(connection(store).query(
      "SELECT r.id, p1.id, p2.id, r.order1, r.order2 FROM relationship r "
      "LEFT JOIN person p1 ON p1.id = r.person1_id LEFT JOIN person p2 ON p2.id = r.person2_id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto id = KVR_TRY(row.get_int64(0));
        const auto person1 = KVR_TRY(row.get_optional_int64(1));
        const auto person2 = KVR_TRY(row.get_optional_int64(2));
        const auto order1 = KVR_TRY(row.get_int64(3));
        const auto order2 = KVR_TRY(row.get_int64(4));
        couples.emplace(id, Partners{person1, person2});
        if (person1 && person2) {
          places.emplace_back(*person1, order1, id, *person2);
          places.emplace_back(*person2, order2, id, *person1);
        }
        return {};
      }));
  // One sort of every place instead of a list per person: each person's places come out
  // together, in spouse order.
  std::ranges::sort(places);
  spouses.reserve(places.size() / 2);
  std::vector<std::int64_t>* ids = nullptr;
  std::optional<std::int64_t> current;
  for (const auto& [person, order, couple, spouse] : places) {
    // A change of person marks the start of the next group. The pointer to the list stays valid,
    // since growing an unordered_map does not move its elements.
    if (person != current) {
      current = person;
      ids = &spouses[person];
    }
    // Two couples of the same two people list the spouse once, at the place of the lower order
    // number.
    if (std::ranges::find(*ids, spouse) == ids->end()) ids->push_back(spouse);
  }
  return couples;
}

// A child linked to two couples of one parent appears once, where the query order met it first.
void add_child(IdLists& children, std::int64_t parent, std::int64_t child) {
  auto& list = children[parent];
  if (std::ranges::find(list, child) == list.end()) list.push_back(child);
}

}  // namespace

Result<FamilyGraph> load_family_graph(Store& store) {
  FamilyGraph graph;
  const auto couples = KVR_TRY(load_couples(store, graph.spouses));
  graph.parent_links.reserve(couples.size());
  graph.children.reserve(2 * couples.size());
  KVR_TRY(connection(store).query(
      "SELECT cl.child_id, cl.relationship_id, cl.preferred FROM child_link cl "
      "JOIN person p ON p.id = cl.child_id ORDER BY cl.relationship_id, cl.child_order, cl.id",
      {}, [&](const sqlite::Row& row) -> Result<void> {
        const auto child = KVR_TRY(row.get_int64(0));
        const auto relationship = KVR_TRY(row.get_int64(1));
        const auto preferred = KVR_TRY(row.get_int64(2));
        const auto couple = couples.find(relationship);
        // A link whose couple was not loaded is passed over, not treated as an error.
        if (couple == couples.end()) return {};
        const auto& [person1, person2] = couple->second;
        graph.parent_links[child].push_back({relationship, preferred != 0, person1, person2});
        if (person1) add_child(graph.children, *person1, child);
        if (person2) add_child(graph.children, *person2, child);
        return {};
      }));
  return graph;
}

std::vector<std::int64_t> graph_collect(std::span<const ParentPair> links) {
  std::vector<std::int64_t> parents;
  for (const ParentPair& pair : links) {
    if (pair.person1) parents.push_back(*pair.person1);
    if (pair.person2) parents.push_back(*pair.person2);
  }
  return parents;
}

std::vector<std::int64_t> parents_of(const FamilyGraph& graph, std::int64_t person_id,
                                     bool preferred_only) {
  const auto found = graph.parent_links.find(person_id);
  if (found == graph.parent_links.end() || found->second.empty()) return {};
  const std::span<const ParentPair> links = found->second;
  // Without the preference, parents from every link are joined in link order, and a person who
  // appears in two links is repeated.
  if (!preferred_only) return graph_collect(links);
  const auto preferred = std::ranges::find_if(links, &ParentPair::preferred);
  // When no link is marked preferred, the first one stands in. Taking first(1) relies on the empty
  // case having returned above.
  return graph_collect(preferred != links.end() ? std::span(preferred, 1) : links.first(1));
}

// Goes outward one generation at a time, so nearer people come first in the result. The start is
// marked visited beforehand: it is never reported, and loops in the data end. Zero generations
// give an empty list.
std::vector<std::int64_t> walk_generations(const IdLists& adjacency, std::int64_t start,
                                           std::uint32_t generations) {
  std::vector<std::int64_t> reached;
  std::unordered_set<std::int64_t> visited = {start};
  std::vector<std::int64_t> frontier = {start};
  for (std::uint32_t generation = 0; generation < generations; ++generation) {
    std::vector<std::int64_t> next;
    for (const auto id : frontier) {
      const auto neighbours = adjacency.find(id);
      if (neighbours == adjacency.end()) continue;
      for (const auto neighbour : neighbours->second) {
        if (visited.insert(neighbour).second) {
          next.push_back(neighbour);
          reached.push_back(neighbour);
        }
      }
    }
    if (next.empty()) break;
    frontier = std::move(next);
  }
  return reached;
}

}  // namespace kvr_store::filters
