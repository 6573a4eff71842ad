// Evaluating a smart filter: its conditions applied in order to a running set of people, and the
// colours of the coloured saved filters per person. What the conditions share (every person id,
// the family graph, the owner index) is loaded once per evaluation, when first needed.
#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <unordered_set>

#include "db/store_state.hpp"
#include "filters/filter_steps.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/families/family_graph.hpp"

namespace kvr_store::filters {

namespace {

Result<std::int64_t> person_id_from_row(const sqlite::Row& row) { return row.get_int64(0); }

Result<IdSet> all_person_ids(Store& store) {
  IdSet ids;
  KVR_TRY(connection(store).query("SELECT id FROM person", {},
                                  [&](const sqlite::Row& row) -> Result<void> {
                                    ids.push_back(KVR_TRY(person_id_from_row(row)));
                                    return {};
                                  }));
  // The query asks for no order, while the binary search and the set operations on these ids need
  // them ascending.
  std::ranges::sort(ids);
  return ids;
}

// A group of people that a condition adds, ordered.
using Group = std::set<std::int64_t>;

// Both inputs must be ascending. An id found in both is kept once, so {1, 3} and {3, 5} give {1,
// 3, 5}. The second may be an IdSet or a Group, since both iterate in order.
IdSet united(const IdSet& a, const auto& b) {
  IdSet out;
  out.reserve(a.size() + b.size());
  std::ranges::set_union(a, b, std::back_inserter(out));
  return out;
}

// The structures the conditions of one evaluation share.
class Shared {
 public:
  explicit Shared(Store& store) : store_(store) {}

  // The pointer leads into this object, so it must not be kept beyond the evaluation that owns it.
  // Later calls return the same list without another query.
  Result<const IdSet*> all_ids() {
    if (!all_ids_) KVR_READ(all_ids_, all_person_ids(store_));
    return &*all_ids_;
  }
  Result<const FamilyGraph*> graph() {
    // Only ancestor and descendant conditions ask for the graph, so a filter without them does not
    // pay for loading it.
    if (!graph_) KVR_READ(graph_, load_family_graph(store_));
    return &*graph_;
  }
  // Hands out the slot itself, possibly still empty, because only criterion_matches knows whether
  // its subject needs the index. Once filled, it serves the later criteria too.
  std::optional<OwnerIndex>& owners() { return owners_; }

 private:
  Store& store_;
  std::optional<IdSet> all_ids_;
  std::optional<FamilyGraph> graph_;
  std::optional<OwnerIndex> owners_;
};

const std::vector<std::int64_t>& spouses_of(const FamilyGraph& graph, std::int64_t id) {
  // The empty list is static so that the returned reference stays valid for a person without
  // spouses.
  static const std::vector<std::int64_t> NONE;
  const auto found = graph.spouses.find(id);
  return found == graph.spouses.end() ? NONE : found->second;
}

// The person's spouses, or with `first_only` the first in spouse order.
void add_spouses(const FamilyGraph& graph, std::int64_t id, bool first_only, Group& group) {
  const auto& spouses = spouses_of(graph, id);
  if (first_only) {
    // Calling front() on an empty list is undefined, so a person without spouses is passed over.
    if (!spouses.empty()) group.insert(spouses.front());
    return;
  }
  group.insert(spouses.begin(), spouses.end());
}

// The ancestors of `start` breadth first within `generations`, each once at the first
// generation that reaches it.
std::vector<std::int64_t> ancestors_of(const FamilyGraph& graph, std::int64_t start,
                                       std::uint32_t generations, bool preferred_parents) {
  std::vector<std::int64_t> found;
  // The start counts as visited from the outset, so a loop in the parent links cannot list people
  // as their own ancestors.
  std::unordered_set<std::int64_t> visited = {start};
  std::vector<std::int64_t> frontier = {start};
  // The walk ends at the limit or when a generation brings nobody new. As each id enters a
  // frontier at most once, it ends even with looped links and a very large limit. Zero generations
  // gives an empty list.
  for (std::uint32_t generation = 0; generation < generations && !frontier.empty(); ++generation) {
    std::vector<std::int64_t> next;
    for (const std::int64_t id : frontier) {
      for (const std::int64_t parent : parents_of(graph, id, preferred_parents)) {
        // insert reports true only the first time, so an ancestor reached through two lines is
        // listed once and that person's own parents are not walked again.
        if (visited.insert(parent).second) {
          next.push_back(parent);
          found.push_back(parent);
        }
      }
    }
    frontier = std::move(next);
  }
  return found;
}

Group ancestor_group(const FamilyGraph& graph, const FilterCondition::Ancestors& condition) {
  const std::int64_t start = condition.person_id;
  const bool first_spouse = condition.preferred_spouses;
  const auto ancestors =
      ancestors_of(graph, start, condition.generations, condition.preferred_parents);
  // The start person belongs to the group, although ancestors_of leaves it out of its list.
  Group group = {start};
  group.insert(ancestors.begin(), ancestors.end());
  add_spouses(graph, start, first_spouse, group);
  for (const std::int64_t id : ancestors) add_spouses(graph, id, first_spouse, group);
  // An absent number and zero mean the same: no descendants of the ancestors are added.
  const std::uint32_t depth = condition.descendant_generations.value_or(0);
  if (depth == 0) return group;
  // The depth is counted afresh from each ancestor, not from the start person. The start's own
  // descendants get no walk of their own here.
  for (const std::int64_t ancestor : ancestors) {
    for (const std::int64_t id : walk_generations(graph.children, ancestor, depth)) {
      // Walks from related ancestors overlap heavily, and the set absorbs the repeats.
      group.insert(id);
      add_spouses(graph, id, first_spouse, group);
    }
  }
  return group;
}

Group descendant_group(const FamilyGraph& graph, std::int64_t start) {
  Group group = {start};
  add_spouses(graph, start, false, group);
  // The largest possible limit stands for "all generations". Every spouse is added, but no walk
  // starts from a spouse, so a spouse's children by someone else are not brought in by that link.
  for (const std::int64_t id :
       walk_generations(graph.children, start, std::numeric_limits<std::uint32_t>::max())) {
    group.insert(id);
    add_spouses(graph, id, false, group);
  }
  return group;
}

// Both lists must be ascending. Ids to remove that are not in the first list have no effect: {1,
// 3, 5} without {3, 4} gives {1, 5}.
IdSet without(const IdSet& from, const IdSet& removed) {
  IdSet out;
  out.reserve(from.size());
  std::ranges::set_difference(from, removed, std::back_inserter(out));
  return out;
}

// One condition applied to the running set.
Result<void> apply(Store& store, Shared& shared, const FilterCondition& condition, IdSet& set) {
  using C = FilterCondition;
  return std::visit(
      [&](const auto& c) -> Result<void> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, C::Person>) {
          // One binary search gives both the person's position, if held, and otherwise the place
          // where the id must go to keep the set ascending.
          const auto place = std::ranges::lower_bound(set, c.person_id);
          const bool held = place != set.end() && *place == c.person_id;
          if (!c.include) {
            if (held) set.erase(place);
          } else if (!held && KVR_TRY(store.person_exists(c.person_id))) {
            // The store is asked only when the person is not yet in the set, so an id that no
            // longer exists is not added. The place found above is still valid because the set has
            // not changed since.
            set.insert(place, c.person_id);
          }
        } else if constexpr (std::is_same_v<T, C::All>) {
          // Either way the results of the earlier conditions are replaced: by everybody, or by
          // nobody. Conditions that follow work on from there.
          set = c.include ? *KVR_TRY(shared.all_ids()) : IdSet{};
        } else if constexpr (std::is_same_v<T, C::Ancestors> || std::is_same_v<T, C::Descendants>) {
          // The group builders put the start person in unconditionally, so without this check a
          // deleted person's id would enter the result. The condition then changes nothing and is
          // not an error.
          if (!KVR_TRY(store.person_exists(c.person_id))) return {};
          const FamilyGraph* graph = KVR_TRY(shared.graph());
          Group group;
          if constexpr (std::is_same_v<T, C::Ancestors>) {
            group = ancestor_group(*graph, c);
          } else {
            group = descendant_group(*graph, c.person_id);
          }
          set = united(set, group);
        } else {
          // The criterion is tested against everybody and not just the running set, because an
          // including criterion may bring in people no earlier condition had.
          const IdSet* everybody = KVR_TRY(shared.all_ids());
          const auto matched =
              KVR_TRY(criterion_matches(store, shared.owners(), *everybody, c.criterion));
          set = c.include ? united(set, matched) : without(set, matched);
        }
        return {};
      },
      condition.value);
}

}  // namespace

Result<FilterEvaluation> evaluate(Store& store, const std::vector<FilterCondition>& conditions) {
  // The shared structures live as long as this call, so the next evaluation reads the store again
  // and sees its changes.
  Shared shared(store);
  IdSet set;
  // The set starts empty and the order counts: "all" followed by excluding one person leaves
  // everybody else, while the reverse order leaves everybody. The first condition that fails ends
  // the evaluation with its error.
  for (const auto& condition : conditions) KVR_TRY(apply(store, shared, condition, set));
  return FilterEvaluation{std::move(set), describe_all(store, conditions)};
}

// The order of the result is that of the hash map, which is unspecified, so the caller sorts it.
std::vector<PersonColors> colors_from_map(
    std::unordered_map<std::int64_t, std::vector<std::string>> colors) {
  std::vector<PersonColors> out;
  out.reserve(colors.size());
  for (auto& [id, list] : colors) out.push_back({id, std::move(list)});
  return out;
}

Result<std::vector<PersonColors>> smart_filter_colors(Store& store) {
  const auto filters = KVR_TRY(smart_filters(store));
  std::unordered_map<std::int64_t, std::vector<std::string>> colors;
  for (const auto& filter : filters) {
    if (!filter.color) continue;
    // A filter that cannot be evaluated (a date that no longer reads, say) colours nobody.
    const auto evaluation = evaluate(store, filter.conditions);
    if (!evaluation) continue;
    for (const std::int64_t id : evaluation->ids) {
      auto& list = colors[id];
      // Two filters of the same colour mark a person once. Colours keep the order of the filters:
      // red, blue, red gives red, blue.
      if (std::ranges::find(list, *filter.color) == list.end()) list.push_back(*filter.color);
    }
  }
  auto out = colors_from_map(std::move(colors));
  std::ranges::sort(out, {}, &PersonColors::id);
  return out;
}

}  // namespace kvr_store::filters
