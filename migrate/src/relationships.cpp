#include "kvr_migrate/relationships.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <unordered_map>

#include "kvr_store/db/import_rows.hpp"

namespace kvr_migrate::relationships {

namespace {

constexpr std::string_view MISSING_PERSON = "[missing person]";

std::string display_name(kvr_store::Store& store, std::int64_t person_id) {
  auto summary = store.person_summary(person_id);
  return summary ? summary->display_name : std::string(MISSING_PERSON);
}

std::string partner_names(kvr_store::Store& store, std::int64_t relationship_id) {
  auto couple = store.get_relationship(relationship_id);
  if (!couple) return "no recorded parent";
  std::vector<std::string> names;
  for (const auto& partner : {couple->person1_id, couple->person2_id}) {
    if (partner) names.push_back(display_name(store, *partner));
  }
  if (names.empty()) return "no recorded parent";
  return fmt::format("{}", fmt::join(names, " and "));
}

// Edges of the parent graph: (child, relationship), in child-link order.
using Edges = std::vector<std::pair<std::int64_t, std::int64_t>>;

struct ParentGraph {
  std::unordered_map<std::int64_t, Edges> edges;
  std::vector<std::int64_t> roots;  // parents in order of first appearance
};

Result<ParentGraph> read_parent_graph(kvr_store::Store& store) {
  ParentGraph graph;
  for (const auto& link : KVR_TRY(kvr_store::import_rows::parent_links(store))) {
    for (const auto& parent : {link.first, link.second}) {
      if (!parent) continue;
      auto [entry, added] = graph.edges.try_emplace(*parent);
      if (added) graph.roots.push_back(*parent);
      entry->second.emplace_back(link.child, link.relationship);
    }
  }
  return graph;
}

// "@I1@ in @F1@, @F2@": the record that became the person and the records that became the
// couple, as far as this import made them.
std::string cycle_context(std::int64_t person_id, std::int64_t relationship_id,
                          const gedcom::IdMap& individuals, const gedcom::IdMap& families) {
  std::string person = "unknown INDI";
  auto found = std::ranges::find_if(individuals,
                                    [&](const auto& entry) { return entry.second == person_id; });
  if (found != individuals.end()) person = fmt::format("@{}@", found->first);
  std::vector<std::string> labels;
  for (const auto& [xref, id] : families) {
    if (id == relationship_id) labels.push_back(fmt::format("@{}@", xref));
  }
  std::ranges::sort(labels);
  return fmt::format("{} in {}", person, fmt::join(labels, ", "));
}

enum class Walk : std::uint8_t { InProgress = 1, Finished = 2 };

}  // namespace

Result<std::optional<Natures>> attach_child(kvr_store::Store& store, std::int64_t relationship_id,
                                            std::int64_t child_id, std::string_view nature) {
  auto existing =
      KVR_TRY(kvr_store::import_rows::child_link_natures(store, relationship_id, child_id));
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
  std::unordered_map<std::int64_t, Walk> state;
  state.reserve(graph.edges.size() * 2);
  // Iterative, so that a chain of any number of generations fits.
  std::vector<std::pair<std::int64_t, std::size_t>> stack;
  for (std::int64_t root : graph.roots) {
    if (!state.try_emplace(root, Walk::InProgress).second) continue;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      auto& [person, next] = stack.back();
      auto edges = graph.edges.find(person);
      if (edges == graph.edges.end() || next >= edges->second.size()) {
        state[person] = Walk::Finished;
        stack.pop_back();
        continue;
      }
      const auto [child, relationship] = edges->second[next++];
      auto [seen, reached] = state.try_emplace(child, Walk::InProgress);
      if (reached) {
        stack.emplace_back(child, 0);
      } else if (seen->second == Walk::InProgress) {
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
