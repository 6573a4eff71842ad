// Importing a GEDCOM file into a new tree as a migration does: the new file loaded in bulk
// around `import_gedcom`, which reads the file into records and writes every record through the
// import's record writer inside one transaction.
//
// BM_ImportGenerated imports the generated 100,000-person file, BM_ImportRoyal92 the shared
// royal92.ged (3,010 people; skipped without the shared test data). Each reports the tree's
// size and the process's peak resident memory against the file; run one at a time
// (--benchmark_filter) for a clean peak.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_store/db/bulk_load.hpp"
#include "peak_memory.hpp"
#include "program_allocator.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> royal92() {
  const char* configured = std::getenv("KIVORA_TESTDATA");
  const fs::path dir = configured ? fs::path(configured)
                                  : fs::path(KVR_SOURCE_DIR).parent_path() / "shared" / "testdata";
  const fs::path path = dir / "gedcom" / "misc" / "royal92.ged";
  if (!fs::exists(path)) return std::nullopt;
  return path;
}

void import_into_new_tree(benchmark::State& state, const fs::path& source) {
  std::uintmax_t tree_bytes = 0;
  for (auto _ : state) {
    kvr_bench::Scratch scratch;
    const auto path = scratch.path() / "tree.kvr";
    auto store = kvr_bench::ok(kvr_store::Store::create_kvr(path, "Bench"));
    kvr_bench::ok(kvr_store::begin_bulk_load(store));
    auto summary = kvr_bench::ok(kvr_migrate::gedcom::import_gedcom(store, source));
    kvr_bench::ok(kvr_store::finish_bulk_load(store));
    benchmark::DoNotOptimize(summary.individuals);
    state.PauseTiming();
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(store)));
    tree_bytes = fs::file_size(path);
    state.ResumeTiming();
  }
  const double peak = kvr_bench::peak_resident_bytes();
  const auto file_bytes = static_cast<double>(fs::file_size(source));
  state.counters["file_MB"] = file_bytes / 1e6;
  state.counters["tree_MB"] = static_cast<double>(tree_bytes) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / file_bytes;
}

void BM_ImportGenerated(benchmark::State& state) {
  import_into_new_tree(state, kvr_bench::generated_path());
}
BENCHMARK(BM_ImportGenerated)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportRoyal92(benchmark::State& state) {
  static const std::optional<fs::path> path = royal92();
  if (!path) {
    state.SkipWithError("shared test data not found (set KIVORA_TESTDATA)");
    return;
  }
  import_into_new_tree(state, *path);
}
BENCHMARK(BM_ImportRoyal92)->Unit(benchmark::kMillisecond);

}  // namespace
