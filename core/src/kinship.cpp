/*
 * Works out how one person is related to another from recorded parent links and couples. relate
 * tries sameness, blood, marriage and then blood relations of either person's spouse, and stops at
 * the first step that gives an answer. The blood step walks up from both people, keeps the lowest
 * ancestors they share, and turns each ancestor or ancestor couple into a result with a term, a
 * nature and a path of people. Links and couples have to be added before asking, since nothing is
 * cached and each question reads the graph as it stands.
 */
#include "kvr_core/kinship.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <tuple>

#include "kvr_core/unicode.hpp"

namespace kvr_core::kinship {
namespace {

constexpr std::string_view SELF = "self";
constexpr std::string_view BLOOD = "blood";
constexpr std::string_view SPOUSE = "spouse";
constexpr std::string_view IN_LAW = "in-law";

// Shared empty values that live as long as the program, so a lookup can return a reference even
// when it finds nothing.
const std::vector<ParentLink> NO_LINKS;
const std::vector<PersonId> NO_IDS;
const std::optional<std::string> NO_NATURE;

// The result refers into the map or to none, so both must outlive it. Looking up with find leaves
// the map without a new entry for an unknown person.
template <typename Map>
const typename Map::mapped_type& entry_or(const Map& map, PersonId id,
                                          const typename Map::mapped_type& none) {
  const auto found = map.find(id);
  return found == map.end() ? none : found->second;
}

std::string normalised_nature(std::string_view nature) {
  return unicode::ascii_lower(unicode::trim(nature));
}

bool holds(const std::vector<PersonId>& ids, PersonId id) {
  return std::ranges::find(ids, id) != ids.end();
}

void push_unique(std::vector<PersonId>& ids, PersonId id) {
  if (!holds(ids, id)) ids.push_back(id);
}

using Adjacency = std::vector<std::vector<std::size_t>>;

// Tarjan's strongly connected components, without recursion so that a long chain of bad data
// cannot exhaust the stack. Returns the component number of every node.
std::vector<std::size_t> strong_components(const Adjacency& edges) {
  constexpr std::size_t UNSEEN = std::numeric_limits<std::size_t>::max();
  const std::size_t n = edges.size();
  // order is the visit number of a node, low the smallest visit number known to be reachable from
  // it among nodes still open. A component of UNSEEN means the node is not yet assigned.
  std::vector<std::size_t> order(n, UNSEEN), low(n, 0), component(n, UNSEEN);
  std::vector<std::size_t> open;                           // visited, component not yet known
  std::vector<std::pair<std::size_t, std::size_t>> calls;  // node, next edge to follow
  std::size_t counter = 0, components = 0;
  auto visit = [&](std::size_t v) {
    order[v] = low[v] = counter++;
    open.push_back(v);
    calls.emplace_back(v, 0);
  };
  for (std::size_t root = 0; root < n; ++root) {
    if (order[root] != UNSEEN) continue;
    visit(root);
    while (!calls.empty()) {
      const std::size_t v = calls.back().first;
      // This reference dangles once visit grows calls, so the index is advanced before visit runs
      // and the loop starts afresh afterwards.
      std::size_t& next = calls.back().second;
      if (next < edges[v].size()) {
        const std::size_t w = edges[v][next++];
        if (order[w] == UNSEEN) {
          visit(w);
        } else if (component[w] == UNSEEN) {
          // Only a node that is still open can share a component with v; an edge into a finished
          // component is ignored.
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      calls.pop_back();
      // Nothing earlier is reachable, so v is the first visited node of its component, and
      // everything above it in open belongs to it. With edges 0 to 1 and 1 to 0, node 1 gets low 0
      // and is left open, then node 0 takes both.
      if (low[v] == order[v]) {
        std::size_t w = UNSEEN;
        do {
          w = open.back();
          open.pop_back();
          component[w] = components;
        } while (w != v);
        ++components;
      }
      // Hands the result to the caller's node, as the return from a recursive call would.
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[v]);
    }
  }
  return component;
}

// A relation through a spouse with its sort key, the total number of generations in the blood
// part; relate puts small keys first.
struct Ordered {
  KinResult result;
  std::uint64_t key = 0;
};

// The word for the three nearest relations through a spouse, or nothing for the others.
std::optional<std::string> near_in_law(const KinResult& through, Word child_case, Word parent_case,
                                       Sex sex) {
  // The generations must be set, which holds for every result of blood. {0, 1} is a child, {1, 0}
  // a parent and {1, 1} a sibling; the sibling's own term is passed on so that a half-sibling
  // stays half.
  const Generations gens = *through.generations;
  if (gens == Generations{0, 1}) return std::string(word(child_case, sex));
  if (gens == Generations{1, 0}) return std::string(word(parent_case, sex));
  if (gens == Generations{1, 1}) return sibling_in_law_term(sex, through.term);
  return std::nullopt;
}

// Turns a blood result into an in-law one. Only term, kind and path are replaced: the generations,
// nature and common ancestors still describe the blood relation underneath.
Ordered in_law(KinResult through, std::string term, std::vector<PersonId> path) {
  // Added in 64 bits so that two large counts do not wrap.
  const std::uint64_t key = std::uint64_t{through.generations->first} + through.generations->second;
  through.term = std::move(term);
  through.kind = IN_LAW;
  through.path = std::move(path);
  return {std::move(through), key};
}

}  // namespace

// An empty nature counts as birth, so a link with nothing recorded is treated like a birth link.
bool is_birth_nature(std::string_view nature) {
  const std::string_view trimmed = unicode::trim(nature);
  return trimmed.empty() || unicode::equals_ignore_ascii_case(trimmed, "birth") ||
         unicode::equals_ignore_ascii_case(trimmed, "natural") ||
         unicode::equals_ignore_ascii_case(trimmed, "biological");
}

// Follows the via links from the ancestor down to the start person and reverses them, so the path
// begins with the start person and ends with the ancestor. It is empty when the ancestor is not in
// the map.
std::vector<PersonId> path_to(const AncestorMap& map, PersonId ancestor) {
  std::vector<PersonId> path;
  auto step = map.find(ancestor);
  if (step == map.end()) return path;
  path.push_back(ancestor);
  // In a map from `ancestors` each `via` is one generation nearer the start person; the bound
  // keeps a hand-made map whose `via` links loop from walking forever.
  while (step->second.via && path.size() <= map.size()) {
    path.push_back(*step->second.via);
    step = map.find(*step->second.via);
    if (step == map.end()) break;
  }
  std::ranges::reverse(path);
  return path;
}

// No value means that both lines are by birth all the way; if both carry a nature, the one from
// first wins. The reference may point into either map, so the maps must outlive it.
const std::optional<std::string>& path_nature(const AncestorMap& first, const AncestorMap& second,
                                              PersonId ancestor) {
  const auto mine = first.find(ancestor);
  if (mine != first.end() && mine->second.nature) return mine->second.nature;
  const auto theirs = second.find(ancestor);
  return theirs != second.end() ? theirs->second.nature : NO_NATURE;
}

// Keeps one link for each pair of child and parent, and children_ in step with parents_. On a
// repeat only a birth nature overwrites: adopted followed by birth ends as birth, and birth
// followed by adopted stays birth.
void KinGraph::add_parent(PersonId child, PersonId parent, std::string nature) {
  if (child == parent) return;
  std::vector<ParentLink>& links = parents_[child];
  const auto existing = std::ranges::find(links, parent, &ParentLink::parent);
  if (existing != links.end()) {
    if (is_birth_nature(nature)) existing->nature = std::move(nature);
    return;
  }
  links.push_back({parent, std::move(nature)});
  children_[parent].push_back(child);
}

// Stored from both sides, so spouses_of gives the same answer whichever partner is asked. Repeats
// are dropped, or relate would list the same in-law relation twice.
void KinGraph::add_couple(PersonId a, PersonId b) {
  if (a == b) return;
  push_unique(spouses_[a], b);
  push_unique(spouses_[b], a);
}

const std::vector<ParentLink>& KinGraph::parents_of(PersonId child) const {
  return entry_or(parents_, child, NO_LINKS);
}

const std::vector<PersonId>& KinGraph::children_of(PersonId parent) const {
  return entry_or(children_, parent, NO_IDS);
}

const std::vector<PersonId>& KinGraph::spouses_of(PersonId person) const {
  return entry_or(spouses_, person, NO_IDS);
}

Sex KinGraph::sex_of(PersonId person) const {
  const auto found = sexes.find(person);
  return found == sexes.end() ? Sex::Unknown : found->second;
}

// Walks upwards breadth first, so each ancestor is recorded at the smallest number of generations
// from start: 0 for start, 1 for parents, 2 for grandparents. The vector serves as the queue, with
// head marking the next person to take.
AncestorMap KinGraph::ancestors(PersonId start) const {
  AncestorMap map;
  map.emplace(start, Step{});
  // No person enters the map twice, so a person recorded as their own ancestor ends the walk.
  std::vector<PersonId> queue{start};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const PersonId person = queue[head];
    const Step& step = map.at(person);  // never replaced while its person is taken
    const std::uint32_t generation = step.generation + 1;
    const std::optional<std::string> nature = step.nature;
    const std::vector<ParentLink>& links = parents_of(person);
    // Birth links go first, so parents by birth are queued, and their own ancestors reached,
    // before those by any other link.
    for (const bool birth_links : {true, false}) {
      for (const ParentLink& link : links) {
        if (is_birth_nature(link.nature) != birth_links) continue;
        std::optional<std::string> carried = nature;
        // The first nature other than birth met on the way up sticks to the rest of the line: the
        // birth father of an adoptive mother is still reached as adopted.
        if (!carried && !birth_links) carried = normalised_nature(link.nature);
        const auto found = map.find(link.parent);
        if (found == map.end()) {
          map.emplace(link.parent, Step{person, std::move(carried), generation});
          queue.push_back(link.parent);
        } else if (found->second.generation == generation && found->second.nature && !carried) {
          // An equally short line by birth replaces one that carries a nature. A whole generation
          // is taken before the next, so this parent is still waiting in the queue and its own
          // ancestors will build on the new step.
          found->second = Step{person, std::nullopt, generation};
        }
      }
    }
  }
  return map;
}

// The lowest common ancestors, ascending. A common ancestor is lowest when none of its children
// is a common ancestor too. In bad data with a cycle (someone recorded as their own ancestor)
// that rule can drop every common ancestor of two plainly related people, so it is applied to
// groups of common ancestors that descend from one another: a group is lowest when no child of
// its members is a common ancestor outside it. Without cycles every group is one person and the
// two rules agree.
std::vector<PersonId> KinGraph::lowest_common(const AncestorMap& a, const AncestorMap& b) const {
  const AncestorMap& fewer = a.size() <= b.size() ? a : b;
  const AncestorMap& more = a.size() <= b.size() ? b : a;
  std::vector<PersonId> common;
  for (const auto& entry : fewer) {
    if (more.contains(entry.first)) common.push_back(entry.first);
  }
  // Sorting makes the result independent of the maps' own order and of which map was the smaller.
  std::ranges::sort(common);

  std::unordered_map<PersonId, std::size_t> index;
  index.reserve(common.size());
  for (std::size_t i = 0; i < common.size(); ++i) index.emplace(common[i], i);
  // For each common ancestor, the positions of those children who are common ancestors too. For
  // two siblings with a shared father and his father, the grandfather points to the father.
  Adjacency below(common.size());
  for (std::size_t i = 0; i < common.size(); ++i) {
    for (const PersonId child : children_of(common[i])) {
      if (const auto found = index.find(child); found != index.end())
        below[i].push_back(found->second);
    }
  }
  const std::vector<std::size_t> component = strong_components(below);
  // Indexed by component number, of which there are at most as many as people. In the sibling
  // example the grandfather's edge leaves his component, so he is dropped and the father kept.
  std::vector<bool> lowest(common.size(), true);
  for (std::size_t i = 0; i < common.size(); ++i) {
    for (const std::size_t j : below[i]) {
      if (component[i] != component[j]) lowest[component[i]] = false;
    }
  }
  std::vector<PersonId> kept;
  for (std::size_t i = 0; i < common.size(); ++i) {
    if (lowest[component[i]]) kept.push_back(common[i]);
  }
  return kept;
}

// Two people count as a couple here when they have a child in common, whether or not add_couple
// was called for them.
bool KinGraph::is_couple_of(PersonId member, PersonId other) const {
  return std::ranges::any_of(children_of(member), [&](PersonId child) {
    const std::vector<ParentLink>& links = parents_of(child);
    return std::ranges::find(links, other, &ParentLink::parent) != links.end();
  });
}

// The representative must be in both maps. The relation is half only when the children on the two
// lines each have another known birth parent and these differ; if one is not recorded, the
// relation counts as full.
bool KinGraph::is_half(PersonId representative, const AncestorMap& a, const AncestorMap& b) const {
  const Step& up = a.at(representative);
  const Step& down = b.at(representative);
  // One person is the other's ancestor, so there is no half. This must come before via is read,
  // because the start person's step has none.
  if (up.generation == 0 || down.generation == 0) return false;
  auto other_parent = [&](PersonId child) -> std::optional<PersonId> {
    for (const ParentLink& link : parents_of(child)) {
      if (link.parent != representative && is_birth_nature(link.nature)) return link.parent;
    }
    return std::nullopt;
  };
  const std::optional<PersonId> mine = other_parent(*up.via);
  const std::optional<PersonId> theirs = other_parent(*down.via);
  return mine && theirs && *mine != *theirs;
}

std::vector<KinResult> KinGraph::blood(PersonId first, PersonId second) const {
  const AncestorMap a = ancestors(first);
  const AncestorMap b = ancestors(second);

  // Each member is a common ancestor alone or an ancestor couple.
  std::map<Generations, std::vector<std::vector<PersonId>>> groups;
  for (const PersonId id : lowest_common(a, b)) {
    // Only ancestors at the same distances from both people can be merged into a couple.
    auto& members = groups[{a.at(id).generation, b.at(id).generation}];
    const auto partner = std::ranges::find_if(members, [&](const std::vector<PersonId>& member) {
      // Only a lone ancestor can take a partner, so a member never grows beyond two.
      return member.size() == 1 && is_couple_of(member.front(), id);
    });
    if (partner != members.end()) {
      partner->push_back(id);
    } else {
      members.push_back({id});
    }
  }

  const Sex sex = sex_of(second);
  std::vector<KinResult> results;
  for (const auto& [gens, members] : groups) {
    for (const std::vector<PersonId>& member : members) {
      // An ancestor reached by birth on both sides speaks for the couple, so an adoptive partner
      // does not give the whole relation a nature.
      const auto birth_only =
          std::ranges::find_if(member, [&](PersonId id) { return !path_nature(a, b, id); });
      const PersonId representative = birth_only != member.end() ? *birth_only : member.front();
      // Sharing both partners of a couple makes the relation full, so only a lone ancestor is
      // tested.
      const bool half = member.size() == 1 && is_half(representative, a, b);
      std::vector<PersonId> path = path_to(a, representative);
      const std::vector<PersonId> down = path_to(b, representative);
      // The second path is added backwards without its ancestor, who already ends the first. For
      // siblings 1 and 2 with parent 3, the paths 1, 3 and 2, 3 join as 1, 3, 2.
      path.insert(path.end(), std::next(down.rbegin()), down.rend());
      results.push_back(KinResult{blood_term(gens.first, gens.second, half, sex),
                                  std::string(BLOOD), gens, path_nature(a, b, representative),
                                  member, std::move(path)});
    }
  }
  // Nearest first: siblings {1, 1} come before an aunt {2, 1}, and she before cousins {2, 2}. At
  // equal distance, relations by birth come before those with a nature.
  std::ranges::stable_sort(results, {}, [](const KinResult& result) {
    const auto [up, down] = *result.generations;
    return std::tuple(std::min(up, down), std::max(up, down), result.nature.has_value());
  });
  return results;
}

std::vector<KinResult> KinGraph::relate(PersonId first, PersonId second) const {
  if (first == second) {
    return {KinResult{blood_term(0, 0, false, Sex::Unknown),
                      std::string(SELF),
                      Generations{0, 0},
                      std::nullopt,
                      {},
                      {first}}};
  }
  // Blood goes before marriage, so cousins who are a couple are reported as cousins.
  if (std::vector<KinResult> related = blood(first, second); !related.empty()) return related;

  const Sex sex = sex_of(second);
  if (holds(spouses_of(first), second)) {
    return {KinResult{std::string(word(Word::Spouse, sex)),
                      std::string(SPOUSE),
                      std::nullopt,
                      std::nullopt,
                      {},
                      {first, second}}};
  }

  std::vector<Ordered> found;
  // Second is a blood relation of first's spouse. The spouse is never second here, because couples
  // are stored both ways and were answered above.
  for (const PersonId spouse : spouses_of(first)) {
    const std::string_view spouse_word = word(Word::Spouse, sex_of(spouse));
    for (KinResult& through : blood(spouse, second)) {
      std::optional<std::string> term =
          near_in_law(through, Word::SpousesChild, Word::SpousesParent, sex);
      // No single word exists, so the term is put together, such as wife's uncle.
      if (!term) term = possessive(spouse_word, through.term);
      std::vector<PersonId> path{first};
      path.insert(path.end(), through.path.begin(), through.path.end());
      found.push_back(in_law(std::move(through), std::move(*term), std::move(path)));
    }
  }
  // The other way round: second is married to a blood relation of first, which gives terms such as
  // uncle's wife.
  for (const PersonId spouse : spouses_of(second)) {
    for (KinResult& through : blood(first, spouse)) {
      std::optional<std::string> term =
          near_in_law(through, Word::ChildsSpouse, Word::ParentsSpouse, sex);
      if (!term) term = possessive(through.term, word(Word::Spouse, sex));
      std::vector<PersonId> path = through.path;
      path.push_back(second);
      found.push_back(in_law(std::move(through), std::move(*term), std::move(path)));
    }
  }
  // With equal keys, relations through first's spouse stay ahead of those through second's. The
  // list is empty when no relation was found.
  std::ranges::stable_sort(found, {}, &Ordered::key);

  std::vector<KinResult> results;
  results.reserve(found.size());
  for (Ordered& entry : found) results.push_back(std::move(entry.result));
  return results;
}

}  // namespace kvr_core::kinship
