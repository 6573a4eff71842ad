// The import front door on the generated 100,000-person GEDCOM file (25 MB): importing it into
// a new tree in one transaction (and a 1,000,000-person file likewise), merging 10,000 more
// people into that tree as one undo entry and undoing it, previewing the file, and migrating
// it into a new tree document. Each reports the process's peak resident memory against the
// file (run one at a time with --benchmark_filter for a clean peak).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "kvr_migrate/migration.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store_testing/connection.hpp"
#include "peak_memory.hpp"
#include "program_allocator.hpp"

namespace {

namespace fs = std::filesystem;

void report(benchmark::State& state, std::uintmax_t file_bytes, std::uintmax_t tree_bytes) {
  const double peak = kvr_bench::peak_resident_bytes();
  state.counters["file_MB"] = static_cast<double>(file_bytes) / 1e6;
  state.counters["tree_MB"] = static_cast<double>(tree_bytes) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_file"] = peak / static_cast<double>(file_bytes);
}

// Each iteration imports `source` into a new tree of its own, which the import, alone with the
// file, writes in place; `close_s` is how long closing the tree then takes (with the log, it
// waited for the log's copy into the file).
void import_into_new_tree(benchmark::State& state, const fs::path& source) {
  std::uintmax_t tree_bytes = 0;
  double close_seconds = 0;
  for (auto _ : state) {
    kvr_bench::Scratch scratch;
    const fs::path path = scratch.path() / "tree.kvr";
    auto store = kvr_bench::ok(kvr_store::Store::create_kvr(path, "Bench"));
    auto summary = kvr_bench::ok(kvr_migrate::gedcom::import_gedcom(store, source));
    benchmark::DoNotOptimize(summary.individuals);
    state.PauseTiming();
    const auto closing = std::chrono::steady_clock::now();
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(store)));
    close_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - closing).count();
    tree_bytes = fs::file_size(path);
    state.ResumeTiming();
  }
  report(state, fs::file_size(source), tree_bytes);
  state.counters["close_s"] = close_seconds;
}

void BM_ImportGedcom(benchmark::State& state) {
  import_into_new_tree(state, kvr_bench::generated_path());
}
// The batched rows run on the connection's writer thread: the CPU time is the process's.
BENCHMARK(BM_ImportGedcom)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same import of a generated file ten times larger (1,000,000 people, about 250 MB). The
// file is generated and written before the timing; the peak includes that text, which is gone
// again before the import begins (its own statement: a temporary of the call's arguments would
// live until the import returns).
void BM_ImportGedcomMillion(benchmark::State& state) {
  kvr_bench::Scratch scratch;
  const fs::path source =
      kvr_bench::write_file(scratch.path() / "million.ged", kvr_bench::generated_file(1'000'000));
  import_into_new_tree(state, source);
}
BENCHMARK(BM_ImportGedcomMillion)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Each merge is undone again, so every iteration merges into the same tree; the undo is
// timed on its own.
void BM_MergeAndUndo(benchmark::State& state) {
  kvr_bench::Scratch scratch;
  const fs::path path = scratch.path() / "tree.kvr";
  auto store = kvr_bench::ok(kvr_store::Store::create_kvr(path, "Bench"));
  kvr_bench::ok(kvr_migrate::gedcom::import_gedcom(store, kvr_bench::generated_path()));
  kvr_bench::ok(store.checkpoint());
  const fs::path merged =
      kvr_bench::write_file(scratch.path() / "more.ged", kvr_bench::generated_file(10'000));
  double undo_seconds = 0;
  for (auto _ : state) {
    auto summary = kvr_bench::ok(kvr_migrate::gedcom::merge_gedcom(store, merged));
    benchmark::DoNotOptimize(summary.individuals);
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    kvr_bench::ok(kvr_store::history::undo(connection(store)));
    undo_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["undo_ms"] = 1e3 * undo_seconds / static_cast<double>(state.iterations());
  report(state, fs::file_size(merged), fs::file_size(path));
}

BENCHMARK(BM_MergeAndUndo)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State& state) {
  const fs::path& source = kvr_bench::generated_path();
  for (auto _ : state) {
    auto described = kvr_bench::ok(kvr_migrate::preview(source));
    benchmark::DoNotOptimize(described.records);
  }
  report(state, fs::file_size(source), 0);
}
// The hash runs on a thread of its own beside the reading: the CPU time is the process's.
BENCHMARK(BM_Preview)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Each iteration migrates `source` into a new tree document; `open_s` is how long opening that
// tree then takes, as its window does, with the check of the whole file.
void migrate_into_new_tree(benchmark::State& state, const fs::path& source) {
  const std::string sha = kvr_bench::ok(kvr_migrate::file_sha256(source));
  std::uintmax_t tree_bytes = 0;
  double open_seconds = 0;
  for (auto _ : state) {
    kvr_bench::Scratch scratch;
    const fs::path destination = scratch.path() / "Bench.kvr";
    auto made = kvr_bench::ok(kvr_migrate::migrate_to_new(source, destination, sha));
    benchmark::DoNotOptimize(made.import);
    state.PauseTiming();
    tree_bytes = fs::file_size(destination);
    const auto opening = std::chrono::steady_clock::now();
    auto opened = kvr_bench::ok(kvr_store::Store::open_kvr(destination));
    open_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(opened)));
    state.ResumeTiming();
  }
  report(state, fs::file_size(source), tree_bytes);
  state.counters["open_s"] = open_seconds;
}

void BM_MigrateToNew(benchmark::State& state) {
  migrate_into_new_tree(state, kvr_bench::generated_path());
}
BENCHMARK(BM_MigrateToNew)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same for the 1,000,000-person file, written before the timing (and its text dropped, as
// above).
void BM_MigrateToNewMillion(benchmark::State& state) {
  kvr_bench::Scratch scratch;
  const fs::path source =
      kvr_bench::write_file(scratch.path() / "million.ged", kvr_bench::generated_file(1'000'000));
  migrate_into_new_tree(state, source);
}
BENCHMARK(BM_MigrateToNewMillion)->Iterations(1)->Unit(benchmark::kMillisecond);

// Opening a 1,000,000-person tree as its window does, the whole file checked. The tree takes
// minutes to make, so with KIVORA_BENCH_MILLION_TREE naming a path it is made there once by the
// Migration path and reused by later runs (delete it when done); without, the run is skipped.
void BM_OpenTreeMillion(benchmark::State& state) {
  const char* kept = std::getenv("KIVORA_BENCH_MILLION_TREE");
  if (kept == nullptr || *kept == '\0') {
    state.SkipWithError("set KIVORA_BENCH_MILLION_TREE to a path for the tree");
    return;
  }
  const fs::path tree = kept;
  if (!fs::exists(tree)) {
    kvr_bench::Scratch scratch;
    const fs::path source =
        kvr_bench::write_file(scratch.path() / "million.ged", kvr_bench::generated_file(1'000'000));
    const std::string sha = kvr_bench::ok(kvr_migrate::file_sha256(source));
    kvr_bench::ok(kvr_migrate::migrate_to_new(source, tree, sha));
  }
  for (auto _ : state) {
    auto opened = kvr_bench::ok(kvr_store::Store::open_kvr(tree));
    state.PauseTiming();
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(opened)));
    state.ResumeTiming();
  }
  state.counters["tree_MB"] = static_cast<double>(fs::file_size(tree)) / 1e6;
}
BENCHMARK(BM_OpenTreeMillion)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
