// Collecting a tree into GEDCOM records for an export: BM_CollectGenerated collects the tree
// made by importing the generated 100,000-person file. The import runs once, before timing, in
// a child process (it takes most of a minute), so that the peak resident memory reported is
// that of opening the tree and collecting it.
#include <benchmark/benchmark.h>

#include "imported_tree.hpp"
#include "kvr_migrate/gedcom/collect_records.hpp"

namespace {

void BM_CollectGenerated(benchmark::State& state) {
  kvr_bench::Scratch scratch;
  const auto path = scratch.path() / "tree.kvr";
  if (!kvr_bench::import_generated_in_child(path, scratch.path())) {
    state.SkipWithError("importing the generated file failed");
    return;
  }
  auto store = kvr_bench::ok(kvr_store::Store::open_kvr(path));
  const double before = kvr_bench::peak_resident_bytes();
  std::size_t records = 0;
  for (auto _ : state) {
    kvr_migrate::gedcom::KeptLineWarnings warnings;
    kvr_migrate::gedcom::PersonFactIndex facts;
    auto data = kvr_bench::ok(kvr_migrate::gedcom::collect_records(store, {}, warnings, facts));
    records = data.individuals.size() + data.families.size() + data.sources.size();
    benchmark::DoNotOptimize(data);
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_before_MB"] = before / 1e6;
  state.counters["peak_MB"] = kvr_bench::peak_resident_bytes() / 1e6;
}
BENCHMARK(BM_CollectGenerated)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
