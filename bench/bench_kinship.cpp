// Relationship search on a generated tree of 100,000 people over 12 generations: couples with
// several children, some remarriages, adoptions and children with one parent on record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "kvr_core/kinship.hpp"

namespace {

using kvr_core::kinship::KinGraph;
using kvr_core::kinship::PersonId;
using kvr_core::model::Sex;

// Builds a random family tree once, loads it into a `KinGraph`, and times `relate` on pairs of
// people known to share a line. `tree()` and `graph()` keep their results for the whole process,
// and the benchmarks share them without changing them. The question pairs are drawn before the
// timed loop, which also forces the tree and graph to be built outside it.
constexpr std::size_t PEOPLE = 100'000;
constexpr std::size_t GENERATIONS = 12;

struct ChildLink {
  PersonId child, parent;
  const char* nature;
};

struct Tree {
  std::vector<std::pair<PersonId, Sex>> sexes;
  std::vector<ChildLink> links;
  std::vector<std::pair<PersonId, PersonId>> couples;
  std::vector<std::vector<PersonId>> generations;
};

Tree generate() {
  // A fixed seed, so repeated runs of one build ask about the same tree.
  std::mt19937_64 random(20261219);
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  Tree tree;
  PersonId next_id = 1;
  // Whole division: 100,000 / 12 gives 8,333 a generation, 99,996 people in all.
  const std::size_t per_generation = PEOPLE / GENERATIONS;
  auto born = [&](std::vector<PersonId>& generation) {
    // Ids run from 1 and each adds one entry to `sexes` in the same step, so person `id` is found
    // at index `id - 1`; the split into men and women relies on that.
    const PersonId id = next_id++;
    tree.sexes.emplace_back(id, chance(0.5) ? Sex::Male : Sex::Female);
    generation.push_back(id);
    return id;
  };
  tree.generations.emplace_back();
  for (std::size_t i = 0; i < per_generation; ++i) born(tree.generations.back());

  for (std::size_t g = 1; g < GENERATIONS; ++g) {
    std::vector<PersonId> men, women;
    for (PersonId id : tree.generations[g - 1]) {
      (tree.sexes[static_cast<std::size_t>(id - 1)].second == Sex::Male ? men : women)
          .push_back(id);
    }
    std::ranges::shuffle(men, random);
    std::ranges::shuffle(women, random);
    std::vector<std::pair<PersonId, PersonId>> couples;
    // Stops at the smaller group, so the surplus men or women get no partner by this pairing; a
    // surplus woman can still be drawn as a second wife.
    for (std::size_t i = 0; i < std::min(men.size(), women.size()); ++i) {
      couples.emplace_back(men[i], women[i]);
      // A remarriage: a second wife from elsewhere in the generation.
      if (chance(0.1)) couples.emplace_back(men[i], women[random() % women.size()]);
    }
    tree.couples.insert(tree.couples.end(), couples.begin(), couples.end());

    // Adding a generation can move the outer vector's elements, so this reference is taken after
    // the previous generation has been read and lasts until the next one is added.
    std::vector<PersonId>& children = tree.generations.emplace_back();
    for (std::size_t i = 0; i < per_generation; ++i) {
      // Couples are drawn with repeats, which leaves some with several children and others with
      // none.
      const auto [father, mother] = couples[random() % couples.size()];
      const PersonId child = born(children);
      const char* nature = chance(0.03) ? "adopted" : "birth";
      tree.links.push_back({child, father, nature});
      // About one child in fifty gets only the father's link. The father's is always added, so
      // everyone after the first generation has a parent to climb to.
      if (!chance(0.02)) tree.links.push_back({child, mother, nature});
    }
  }
  return tree;
}

KinGraph fill(const Tree& tree) {
  KinGraph graph;
  for (const auto& [id, sex] : tree.sexes) graph.sexes.emplace(id, sex);
  for (const ChildLink& link : tree.links) graph.add_parent(link.child, link.parent, link.nature);
  for (const auto& [a, b] : tree.couples) graph.add_couple(a, b);
  return graph;
}

const Tree& tree() {
  static const Tree generated = generate();
  return generated;
}

const KinGraph& graph() {
  static const KinGraph filled = fill(tree());
  return filled;
}

// Pairs of people of the last generation's line: the first climbs `up` parent links to an
// ancestor, the second is reached from it by `down` child links.
std::vector<std::pair<PersonId, PersonId>> pairs(bool farthest) {
  std::mt19937_64 random(7);
  const KinGraph& g = graph();
  const std::vector<PersonId>& youngest = tree().generations.back();
  std::vector<std::pair<PersonId, PersonId>> out;
  // Rejected walks are drawn again until 256 pairs are kept.
  while (out.size() < 256) {
    const PersonId first = youngest[random() % youngest.size()];
    // The climb starts in the twelfth generation, so at most 10 steps end in the second, whose
    // people still have parents.
    const std::size_t up = farthest ? 10 : 1 + random() % 10;
    // With `up` 3 and `down` 1 the second person is a great-grandparent's child: a grandparent or
    // a sibling of one. With 10 and 10 the two are ninth cousins at the farthest, or closer if the
    // walks meet lower down.
    const std::size_t down = farthest ? 10 : random() % (up + 1);
    PersonId at = first;
    std::size_t climbed = 0;
    for (; climbed < up; ++climbed) {
      const auto links = g.parents().find(at);
      if (links == g.parents().end()) break;
      at = links->second[random() % links->second.size()].parent;
    }
    for (std::size_t descended = 0; descended < std::min(down, climbed); ++descended) {
      const auto kids = g.children().find(at);
      // A childless person ends the descent early, and the pair is kept with the person reached.
      if (kids == g.children().end()) break;
      at = kids->second[random() % kids->second.size()];
    }
    // The way down can lead back to the starting person, which would be no question at all.
    if (at != first && climbed == up) out.emplace_back(first, at);
  }
  return out;
}

void run(benchmark::State& state, const std::vector<std::pair<PersonId, PersonId>>& questions) {
  const KinGraph& g = graph();
  std::size_t i = 0, results = 0;
  for (auto _ : state) {
    // Goes round the list, so the 257th query repeats the first; the list must not be empty.
    const auto& [first, second] = questions[i++ % questions.size()];
    const auto found = g.relate(first, second);
    results += found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["results/query"] =
      benchmark::Counter(static_cast<double>(results) / static_cast<double>(state.iterations()));
}

void BM_RelateWithinTenGenerations(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // static keeps the same questions for each call.
  static const auto questions = pairs(false);
  run(state, questions);
}
BENCHMARK(BM_RelateWithinTenGenerations)->Unit(benchmark::kMillisecond);

void BM_RelateTenGenerationsEachWay(benchmark::State& state) {
  static const auto questions = pairs(true);
  run(state, questions);
}
BENCHMARK(BM_RelateTenGenerationsEachWay)->Unit(benchmark::kMillisecond);

// The application refills the graph from the whole tree for each question.
void BM_FillGraph(benchmark::State& state) {
  // Fetched before the loop, so that generating the tree is not counted as filling.
  const Tree& t = tree();
  for (auto _ : state) benchmark::DoNotOptimize(fill(t));
}
BENCHMARK(BM_FillGraph)->Unit(benchmark::kMillisecond);

}  // namespace
