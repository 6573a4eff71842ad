// Collecting a tree into GEDCOM records for an export: BM_CollectGenerated collects the tree
// made by importing the generated 100,000-person file. The import runs once, before timing, in
// a child process (it takes most of a minute), so that the peak resident memory reported is
// that of opening the tree and collecting it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/collect_records.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"

namespace {

double peak_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024;
}

void BM_CollectGenerated(benchmark::State& state) {
  kvr_bench::Scratch scratch;
  const auto path = scratch.path() / "tree.kvr";
  if (const pid_t child = fork(); child == 0) {
    auto store = kvr_bench::ok(kvr_store::Store::create_kvr(path, "Bench"));
    const auto data = kvr_bench::ok(kvr_gedcom::read_gedcom(kvr_bench::generated_file(), false));
    kvr_bench::ok(store.db().execute("BEGIN IMMEDIATE"));
    kvr_bench::ok(kvr_migrate::gedcom::write_records(store, data, scratch.path()));
    kvr_bench::ok(store.db().execute("COMMIT"));
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(store)));
    std::_Exit(0);
  } else {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) {
      state.SkipWithError("importing the generated file failed");
      return;
    }
  }
  auto store = kvr_bench::ok(kvr_store::Store::open_kvr(path));
  const double before = peak_bytes();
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
  state.counters["peak_MB"] = peak_bytes() / 1e6;
}
BENCHMARK(BM_CollectGenerated)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
