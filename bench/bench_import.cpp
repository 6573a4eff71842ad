// Importing a GEDCOM file into a new tree: reading the bytes into records and writing every
// record through the import's record writer inside one transaction, with the new file loaded in
// bulk, as an import into a new tree does.
//
// BM_ImportGenerated imports the generated 100,000-person file, BM_ImportRoyal92 the shared
// royal92.ged (3,010 people; skipped without the shared test data). Each reports the tree's
// size and the process's peak resident memory against the file; run one at a time
// (--benchmark_filter) for a clean peak.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"
#include "kvr_store/bulk_load.hpp"
#include "peak_memory.hpp"

namespace {

std::optional<std::string> royal92() {
  const char* configured = std::getenv("KIVORA_TESTDATA");
  const std::filesystem::path dir =
      configured ? std::filesystem::path(configured)
                 : std::filesystem::path(KVR_SOURCE_DIR).parent_path() / "shared" / "testdata";
  std::ifstream in(dir / "gedcom" / "misc" / "royal92.ged", std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void import_into_new_tree(benchmark::State& state, const std::string& bytes) {
  std::uintmax_t tree_bytes = 0;
  for (auto _ : state) {
    kvr_bench::Scratch scratch;
    const auto path = scratch.path() / "tree.kvr";
    auto store = kvr_bench::ok(kvr_store::Store::create_kvr(path, "Bench"));
    kvr_bench::ok(kvr_store::begin_bulk_load(store));
    {
      // The records are gone before the bulk load finishes, as in an import into a new tree.
      auto data = kvr_bench::ok(kvr_gedcom::read_gedcom(bytes, false));
      kvr_bench::ok(store.db().execute("BEGIN IMMEDIATE"));
      auto summary = kvr_bench::ok(kvr_migrate::gedcom::write_records(store, data, scratch.path()));
      kvr_bench::ok(store.db().execute("COMMIT"));
      benchmark::DoNotOptimize(summary.individuals);
    }
    kvr_bench::ok(kvr_store::finish_bulk_load(store));
    state.PauseTiming();
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(store)));
    tree_bytes = std::filesystem::file_size(path);
    state.ResumeTiming();
  }
  const double peak = kvr_bench::peak_resident_bytes();
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["tree_MB"] = static_cast<double>(tree_bytes) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / static_cast<double>(bytes.size());
}

void BM_ImportGenerated(benchmark::State& state) {
  static const std::string bytes = kvr_bench::generated_file();
  import_into_new_tree(state, bytes);
}
BENCHMARK(BM_ImportGenerated)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportRoyal92(benchmark::State& state) {
  static const std::optional<std::string> bytes = royal92();
  if (!bytes) {
    state.SkipWithError("shared test data not found (set KIVORA_TESTDATA)");
    return;
  }
  import_into_new_tree(state, *bytes);
}
BENCHMARK(BM_ImportRoyal92)->Unit(benchmark::kMillisecond);

}  // namespace
