// The person view, the ancestor tree and the guarded parent writes on a tree of 100,000 people
// whose families form one pedigree: person i is the only child of the couple of 2i and 2i+1.
#include <benchmark/benchmark.h>

#include "big_tree.hpp"
#include "kvr_store/people/references.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;

constexpr std::int64_t PEOPLE = 100'000;
// People beyond the pedigree: three partners of person 1, ten children and two spare people.
constexpr std::int64_t EXTRA = 15;

Store family_tree(const fs::path& path) {
  Store store = big_tree(path, PEOPLE + EXTRA);
  ok(connection(store).execute_batch(
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<49999)"
      " INSERT INTO relationship(id, person1_id, person2_id, order1, order2)"
      " SELECT i, 2*i, 2*i+1, 1, 1 FROM n;"
      "INSERT INTO child_link(child_id, relationship_id, child_order, preferred)"
      " SELECT id, id, 1, 1 FROM relationship;"
      "INSERT INTO relationship(id, person1_id, person2_id, order1, order2) VALUES"
      " (50001, 1, 100001, 1, 1), (50002, 1, 100002, 2, 1), (50003, 100003, 1, 1, 3);"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9)"
      " INSERT INTO child_link(child_id, relationship_id, child_order, preferred)"
      " SELECT 100004 + i, 50001 + i % 3, 1 + i / 3, 1 FROM n;"
      "COMMIT;"));
  return store;
}

void person_view(benchmark::State& state, bool numbering) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = family_tree(folder / "person.kvr");
  if (numbering) {
    kvr_store::references::ReferenceOptions options;
    options.individual.enabled = true;
    ok(kvr_store::references::set_options(store, options));
  }
  for (auto _ : state) benchmark::DoNotOptimize(ok(store.get_person(1)));
  ok(Store::close_kvr(std::move(store)));
}

void BM_GetPerson3Couples10Children(benchmark::State& state) { person_view(state, false); }
BENCHMARK(BM_GetPerson3Couples10Children)->Unit(benchmark::kMicrosecond);

void BM_GetPersonWithPeopleNumbering(benchmark::State& state) { person_view(state, true); }
BENCHMARK(BM_GetPersonWithPeopleNumbering)->Unit(benchmark::kMillisecond);

void BM_AncestorNode8Generations(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = family_tree(folder / "pedigree.kvr");
  for (auto _ : state) benchmark::DoNotOptimize(ok(store.ancestor_node(1, 8, std::nullopt)));
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_AncestorNode8Generations)->Unit(benchmark::kMillisecond);

// Each write runs in a savepoint rolled back afterwards, so every iteration sees the same tree.
template <typename F>
void parent_write(benchmark::State& state, const char* name, F&& write) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = family_tree(folder / name);
  for (auto _ : state) {
    ok(connection(store).savepoint("genealogy_edit"));
    benchmark::DoNotOptimize(write(store));
    (void)connection(store).rollback_to("genealogy_edit");
  }
  ok(Store::close_kvr(std::move(store)));
}

// Person 99,999 has no parents: the new ones are the two spare people.
void BM_SetParentsOfOldestAncestor(benchmark::State& state) {
  parent_write(state, "oldest.kvr", [](Store& store) {
    return ok(store.set_parents(99'999, PEOPLE + 14, PEOPLE + 15, ""));
  });
}
BENCHMARK(BM_SetParentsOfOldestAncestor)->Unit(benchmark::kMillisecond);

// Person 1 descends from everyone in the pedigree.
void BM_AddChildToYoungestDescendant(benchmark::State& state) {
  parent_write(state, "youngest.kvr", [](Store& store) {
    return ok(store.set_parents(PEOPLE + 14, 1, std::nullopt, ""));
  });
}
BENCHMARK(BM_AddChildToYoungestDescendant)->Unit(benchmark::kMillisecond);

}  // namespace
