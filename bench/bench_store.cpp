// Tree documents: creating and seeding a new tree, and opening (validating, migrating check,
// stamping, recording the open) an existing tree of 100,000 people, alone and with the people
// list's first page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "kvr_store/db/store.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_store::Store;

using kvr_bench::ok;
using kvr_bench::Scratch;

void BM_CreateTree(benchmark::State& state) {
  Scratch scratch;
  int n = 0;
  for (auto _ : state) {
    const fs::path path = scratch.path() / ("tree-" + std::to_string(n++) + ".kvr");
    Store store = ok(Store::create_kvr(path, "Benchmark"));
    state.PauseTiming();
    ok(Store::close_kvr(std::move(store)));
    fs::remove(path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateTree)->Unit(benchmark::kMillisecond);

// People with their display data; with `names`, each also gets a name row.
fs::path build_large_tree(const fs::path& folder, int people, bool names) {
  const fs::path path = folder / "large.kvr";
  Store store = ok(Store::create_kvr(path, "Large"));
  kvr_bench::add_people(store, people, names);
  ok(Store::close_kvr(std::move(store)));
  return path;
}

void BM_OpenTree100k(benchmark::State& state) {
  Scratch scratch;
  const fs::path path = build_large_tree(scratch.path(), 100000, state.range(0) != 0);
  for (auto _ : state) {
    Store store = ok(Store::open_kvr(path));
    state.PauseTiming();
    ok(Store::close_kvr(std::move(store)));
    state.ResumeTiming();
  }
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
}
// Argument 0: person rows only; 1: with a name row for each person.
BENCHMARK(BM_OpenTree100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening the tree with a name for each person and showing the people list's first page of 500,
// in the display order (argument 0) or the family order (1).
void BM_OpenTreeAndFirstPage100k(benchmark::State& state) {
  Scratch scratch;
  const fs::path path = build_large_tree(scratch.path(), 100000, true);
  for (auto _ : state) {
    Store store = ok(Store::open_kvr(path));
    benchmark::DoNotOptimize(
        ok(store.list_persons_in("", 500, 0, state.range(0) != 0, std::nullopt)));
    state.PauseTiming();
    ok(Store::close_kvr(std::move(store)));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTreeAndFirstPage100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first family-order page of 500 right after the tree opened, the open itself untimed: a
// page read from a cold connection.
void BM_FirstFamilyPageAfterOpen100k(benchmark::State& state) {
  Scratch scratch;
  const fs::path path = build_large_tree(scratch.path(), 100000, true);
  for (auto _ : state) {
    state.PauseTiming();
    Store store = ok(Store::open_kvr(path));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ok(store.list_persons_in("", 500, 0, true, std::nullopt)));
    state.PauseTiming();
    ok(Store::close_kvr(std::move(store)));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFamilyPageAfterOpen100k)->Unit(benchmark::kMillisecond);

}  // namespace
