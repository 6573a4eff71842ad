/*
 * Attaches children to couples during an import, words the warnings about those links, and looks
 * for people who are their own ancestors. The cycle check reads the parent links from the store
 * into a compact graph and walks it depth first, adding a warning for a link that closes a cycle
 * and leaving the link in place. Warnings name people and couples from the store, and the source
 * records from the import's two id maps.
 */
#include "kvr_migrate/relationships.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <unordered_map>

#include "kvr_store/db/import_rows.hpp"

namespace kvr_migrate::relationships {

namespace {

// Stands in for a name when the person's summary cannot be read, so that wording a warning does
// not itself fail.
constexpr std::string_view MISSING_PERSON = "[missing person]";

std::string display_name(kvr_store::Store& store, std::int64_t person_id) {
  auto summary = store.person_summary(person_id);
  return summary ? summary->display_name : std::string(MISSING_PERSON);
}

std::string partner_names(kvr_store::Store& store, std::int64_t relationship_id) {
  auto couple = store.get_relationship(relationship_id);
  if (!couple) return "no recorded parent";
  std::vector<std::string> names;
  // Either partner may be absent; a couple with one is worded by that one name, and a couple with
  // none like one that could not be read.
  for (const auto& partner : {couple->person1_id, couple->person2_id}) {
    if (partner) names.push_back(display_name(store, *partner));
  }
  if (names.empty()) return "no recorded parent";
  return fmt::format("{}", fmt::join(names, " and "));
}

// Edges of the parent graph: (child, relationship), in child-link order.
using Edges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each parent's edges side by side, so that a tree of a million people walks without an
// allocation a parent: parent n's are edges[starts[n]] up to edges[starts[n + 1]].
struct ParentGraph {
  std::vector<std::int64_t> parents;                    // in order of first appearance
  std::unordered_map<std::int64_t, std::size_t> place;  // a parent's n
  // One entry longer than `parents`, so that the last parent's range has an end too.
  std::vector<std::size_t> starts;
  Edges edges;
};

// Each link's parents in turn, one given twice when both partners are the same person.
template <typename Each>
void for_each_parent(const std::vector<kvr_store::import_rows::ParentLink>& links, Each&& each) {
  for (const auto& link : links)
    for (const auto& parent : {link.first, link.second})
      if (parent) each(*parent, link);
}

// Two passes over the same links: the first numbers the parents and counts their edges, the second
// puts the edges in place. Both must visit the links alike, or an edge would land in another
// parent's range.
Result<ParentGraph> read_parent_graph(kvr_store::Store& store) {
  const auto links = KVR_TRY(kvr_store::import_rows::parent_links(store));
  ParentGraph graph;
  graph.place.reserve(links.size());
  std::vector<std::size_t> counts;
  for_each_parent(links, [&](std::int64_t parent, const auto&) {
    auto [entry, added] = graph.place.try_emplace(parent, graph.parents.size());
    if (added) {
      graph.parents.push_back(parent);
      counts.push_back(0);
    }
    ++counts[entry->second];
  });
  graph.starts.assign(counts.size() + 1, 0);
  // Running totals: counts of 2, 0 and 3 give starts of 0, 2, 2 and 5, so the second parent's
  // range is empty and the last start is the number of edges.
  for (std::size_t n = 0; n < counts.size(); ++n) graph.starts[n + 1] = graph.starts[n] + counts[n];
  graph.edges.resize(graph.starts.back());
  // A write position for each parent, copied because `starts` must keep the beginnings. Without
  // links `starts` is a lone 0 and this is empty.
  std::vector<std::size_t> next(graph.starts.begin(), graph.starts.end() - 1);
  for_each_parent(links, [&](std::int64_t parent, const auto& link) {
    graph.edges[next[graph.place.at(parent)]++] = {link.child, link.relationship};
  });
  return graph;
}

// "@I1@ in @F1@, @F2@": the record that became the person and the records that became the
// couple, as far as this import made them.
std::string cycle_context(std::int64_t person_id, std::int64_t relationship_id,
                          const gedcom::IdMap& individuals, const gedcom::IdMap& families) {
  // Stays so when the person came from none of this import's records, for example one already in
  // the tree.
  std::string person = "unknown INDI";
  auto found = std::ranges::find_if(individuals,
                                    [&](const auto& entry) { return entry.second == person_id; });
  if (found != individuals.end()) person = fmt::format("@{}@", found->first);
  std::vector<std::string> labels;
  for (const auto& [xref, id] : families) {
    if (id == relationship_id) labels.push_back(fmt::format("@{}@", xref));
  }
  // Several family records can have become the same couple; sorting makes the text independent of
  // the map's order.
  std::ranges::sort(labels);
  return fmt::format("{} in {}", person, fmt::join(labels, ", "));
}

// `InProgress` means that the person is on the current path, so that meeting them again closes a
// cycle. Meeting a `Finished` person only means that two lines of descent join.
enum class Walk : std::uint8_t { NotReached = 0, InProgress = 1, Finished = 2 };

}  // namespace

Result<std::optional<Natures>> attach_child(kvr_store::Store& store, std::int64_t relationship_id,
                                            std::int64_t child_id, std::string_view nature) {
  auto existing =
      KVR_TRY(kvr_store::import_rows::child_link_natures(store, relationship_id, child_id));
  // The link already there keeps its natures and `nature` goes unused; its natures are returned
  // for the caller to report. An empty optional means that the link was added now.
  if (existing) return existing;
  KVR_TRY(store.add_child_to_relationship(relationship_id, child_id, nature));
  return std::nullopt;
}

std::string describe(kvr_store::Store& store, std::int64_t child_id, std::int64_t relationship_id,
                     std::string_view context) {
  return fmt::format("{}, child of {} ({})", display_name(store, child_id),
                     partner_names(store, relationship_id), context);
}

std::string duplicate_attachment_message(kvr_store::Store& store, std::int64_t child_id,
                                         std::int64_t relationship_id, std::string_view context,
                                         const Natures& existing, std::string_view outcome) {
  // Equal natures are given once, as "birth", and differing ones as "birth / adopted".
  const std::string natures = existing.first == existing.second
                                  ? existing.first
                                  : fmt::format("{} / {}", existing.first, existing.second);
  return fmt::format("{}: duplicate attachment; kept the first link (parent type {}); {}",
                     describe(store, child_id, relationship_id, context), natures, outcome);
}

Result<void> check_ancestor_cycles(kvr_store::Store& store, std::vector<std::string>& warnings,
                                   const gedcom::IdMap& individuals,
                                   const gedcom::IdMap& families) {
  const ParentGraph graph = KVR_TRY(read_parent_graph(store));
  std::vector<Walk> state(graph.parents.size(), Walk::NotReached);
  // Iterative, so that a chain of any number of generations fits: each parent on the path with
  // its next edge.
  std::vector<std::pair<std::size_t, std::size_t>> stack;
  for (std::size_t root = 0; root < graph.parents.size(); ++root) {
    // Already walked from an earlier root. Trying every parent as a root also reaches cycles that
    // have no ancestor outside them.
    if (state[root] != Walk::NotReached) continue;
    state[root] = Walk::InProgress;
    stack.emplace_back(root, graph.starts[root]);
    while (!stack.empty()) {
      // References into the top of the stack. The `emplace_back` below may move the stack's
      // storage, so neither is used after it.
      auto& [person, next] = stack.back();
      if (next == graph.starts[person + 1]) {
        state[person] = Walk::Finished;
        stack.pop_back();
        continue;
      }
      // The edge is copied and the position advanced before any push, so the walk resumes at the
      // following edge once the child's branch is done.
      const auto [child, relationship] = graph.edges[next++];
      // A child who is nobody's parent ends the path there and closes no cycle.
      const auto found = graph.place.find(child);
      if (found == graph.place.end()) continue;
      if (state[found->second] == Walk::NotReached) {
        state[found->second] = Walk::InProgress;
        stack.emplace_back(found->second, graph.starts[found->second]);
      } else if (state[found->second] == Walk::InProgress) {
        const std::string context = cycle_context(child, relationship, individuals, families);
        warnings.push_back(
            fmt::format("{}: ancestor cycle detected; source link retained for review",
                        describe(store, child, relationship, context)));
      }
    }
  }
  return {};
}

}  // namespace kvr_migrate::relationships
