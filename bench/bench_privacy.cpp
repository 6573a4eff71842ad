// The family graph, the living rule, the privatized mode and link-target titles on a tree of
// 100,000 people whose families form one pedigree (person i is the child of the couple of 2i
// and 2i+1), with births over the last three centuries and every third person dead.
#include <benchmark/benchmark.h>

#include <vector>

#include "big_tree.hpp"
#include "kvr_store/facts/attachments.hpp"
#include "kvr_store/families/family_graph.hpp"
#include "kvr_store/people/privacy.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;

// Times reads and the privacy pass on one store shared by the whole program. tree() builds it on
// first use, and privatized_tree() switches that same store to the privatized mode when a
// benchmark first needs it. Nothing switches the mode back, so benchmarks that run later on tree()
// find it on as well.
constexpr std::int64_t PEOPLE = 100'000;

Store family_tree(const fs::path& path) {
  Store store = big_tree(path, PEOPLE);
  // The order matters: the UPDATE has no filter and would overwrite the death dates if it ran
  // after their insert, and the child links are read from the relationships. Person 5 is born in
  // 1725, stored as 0000017250101 with a fixed width so that text order is date order, and is the
  // child of couple 5, persons 10 and 11. Couples end at 49,999, so person 100,000 has no partner.
  ok(connection(store).execute_batch(
      "BEGIN;"
      "UPDATE fact SET date_sort1 = printf('0%08d0101', 1720 + target_id % 300);"
      "INSERT INTO fact(target_kind, target_id, tag, date_sort1)"
      " SELECT 'person', id, 'DEAT', printf('0%08d0101', 1800 + id % 200) FROM person"
      " WHERE id % 3 = 0;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<49999)"
      " INSERT INTO relationship(id, person1_id, person2_id, order1, order2)"
      " SELECT i, 2*i, 2*i+1, 1, 1 FROM n;"
      "INSERT INTO child_link(child_id, relationship_id, child_order, preferred)"
      " SELECT id, id, 1, 1 FROM relationship;"
      "INSERT INTO fact(target_kind, target_id, tag, date_sort1)"
      " SELECT 'relationship', id, 'MARR', printf('0%08d0101', 1750 + id % 270) FROM relationship;"
      "INSERT INTO master_source(title) VALUES('Census'), ('Parish register');"
      "INSERT INTO citation(master_source_id, page_number) VALUES(1, 'p. 4'), (2, NULL);"
      "INSERT INTO repository(name) VALUES('Archive');"
      "INSERT INTO media_item(file_name, guid) VALUES('a.jpg', 'm1');"
      "INSERT INTO place(name) VALUES('Leeds');"
      "COMMIT;"));
  return store;
}

// One tree for every benchmark of this program: building it takes longer than they run.
Store& tree() {
  // Statics are destroyed in reverse order, so the store closes before its folder goes.
  static const Scratch scratch;
  static Store store = family_tree(scratch.path() / "privacy.kvr");
  return store;
}

Store& privatized_tree() {
  Store& store = tree();
  if (!store.privacy_applied()) ok(store.set_privatized(true));
  return store;
}

void BM_LoadFamilyGraph(benchmark::State& state) {
  Store& store = tree();
  for (auto _ : state) benchmark::DoNotOptimize(ok(kvr_store::filters::load_family_graph(store)));
}
BENCHMARK(BM_LoadFamilyGraph)->Unit(benchmark::kMillisecond);

void BM_LivingPeople(benchmark::State& state) {
  Store& store = tree();
  // A fixed date keeps the result independent of the day the benchmark runs.
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::privacy::living_people(store, "2026-06-15")));
}
BENCHMARK(BM_LivingPeople)->Unit(benchmark::kMillisecond);

void BM_ApplyPrivacy(benchmark::State& state) {
  Store& store = privatized_tree();
  for (auto _ : state) ok(store.apply_privacy());
}
BENCHMARK(BM_ApplyPrivacy)->Unit(benchmark::kMillisecond);

void BM_PrivatizedPeoplePage(benchmark::State& state) {
  Store& store = privatized_tree();
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(store.list_persons_in("", 500, 0, false, std::nullopt)));
}
BENCHMARK(BM_PrivatizedPeoplePage)->Unit(benchmark::kMillisecond);

void BM_PrivatizedGetPerson(benchmark::State& state) {
  Store& store = privatized_tree();
  for (auto _ : state) benchmark::DoNotOptimize(ok(store.get_person(2)));
}
BENCHMARK(BM_PrivatizedGetPerson)->Unit(benchmark::kMicrosecond);

void BM_Resolve1000MixedTargets(benchmark::State& state) {
  using kvr_core::model::LinkTargetKind;
  Store& store = tree();
  std::vector<kvr_core::model::LinkTarget> targets;
  for (std::int64_t i = 0; i < 1000; ++i) {
    // The cast relies on the enum having the values 0 to 7, and the comparison with Fact below on
    // their order.
    const auto kind = static_cast<LinkTargetKind>(i % 8);
    // Some of each kind missing, to cover deleted records.
    const std::int64_t id = i % 16 < 8 ? 1 + i % 2 : 10'000'000 + i;
    // Kinds up to Fact spread over ids 1 to 96,904. For a later kind, the first eight of each
    // sixteen targets use id 1 or 2 and the other eight an id above ten million, which no row has.
    targets.push_back({kind, kind <= LinkTargetKind::Fact ? 1 + i * 97 : id});
  }
  // One iteration resolves all 1,000 targets, so the time shown is for the whole set.
  for (auto _ : state)
    for (const auto& target : targets)
      benchmark::DoNotOptimize(ok(kvr_store::attachments::resolve_target(store, target)));
}
BENCHMARK(BM_Resolve1000MixedTargets)->Unit(benchmark::kMillisecond);

}  // namespace
