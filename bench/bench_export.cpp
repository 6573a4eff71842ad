// Exporting a whole tree as GEDCOM, end to end: the destination checked, the tree collected,
// privacy and options applied, the text written and published.
//
// BM_ExportGenerated exports the tree made by importing the generated 100,000-person file. The
// tree is made by a child process, so that the import's memory does not count in the peak
// reported against the written file; run it on its own (--benchmark_filter).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "imported_tree.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"

namespace {

// The tree, made once by a child process.
const std::filesystem::path& generated_tree(const kvr_bench::Scratch& scratch) {
  static const std::filesystem::path tree = [&] {
    const auto path = scratch.path() / "tree.kvr";
    if (!kvr_bench::import_generated_in_child(path, scratch.path())) std::exit(1);
    return path;
  }();
  return tree;
}

void BM_ExportGenerated(benchmark::State& state) {
  static const kvr_bench::Scratch scratch;
  const auto& tree = generated_tree(scratch);
  auto store = kvr_bench::ok(kvr_store::Store::open_kvr(tree));
  const bool gedcom7 = state.range(0) != 0;
  std::uintmax_t written = 0;
  int run = 0;
  for (auto _ : state) {
    const auto out = scratch.path() / ("out" + std::to_string(run++) + ".ged");
    auto summary = kvr_bench::ok(kvr_migrate::gedcom::export_gedcom(store, out.string(), gedcom7));
    benchmark::DoNotOptimize(summary.individuals);
    state.PauseTiming();
    written = std::filesystem::file_size(out);
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  const double peak = kvr_bench::peak_resident_bytes();
  state.counters["file_MB"] = static_cast<double>(written) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / static_cast<double>(written);
}
BENCHMARK(BM_ExportGenerated)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
