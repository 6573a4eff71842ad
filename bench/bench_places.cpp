// Places on a tree of 100,000 people with 10,000 places: the gazetteer preview of every place,
// applying all its proposals, and merging and unmerging two places with 1,000 facts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/places/places.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;

// Times place operations on a store that each benchmark builds for itself in its own scratch
// folder. tree_with_places adds the places to a big tree and spreads the facts over them. The
// benchmarks that change the store undo their change with the timer paused, so that each iteration
// starts from the same rows. The store is closed at the end, before the scratch folder goes out of
// scope.
constexpr std::int64_t PEOPLE = 100000;
constexpr std::int64_t PLACES = 10000;
// Facts with an id up to this number go to place 2. The others go to 3 + id % 9998, which stays
// within places 3 to 10,000: fact 1001 lands at place 1004. Place 1 gets none, so the facts it
// holds after a merge came from place 2.
constexpr std::int64_t MERGED_FACTS = 1000;

// Real texts of every kind the gazetteer meets: towns with and without their country, bare
// countries, ambiguous and unknown names; each made unique by a district after its first part.
Store tree_with_places(const fs::path& path) {
  Store store = big_tree(path, PEOPLE);
  const std::vector<std::string> towns = {"Copenhagen, Denmark",
                                          "Uppsala, Sweden",
                                          "Springfield",
                                          "York, England",
                                          "Paris, France",
                                          "Bergen",
                                          "Qzxwvq, Norway",
                                          "Denmark",
                                          "Aarhus",
                                          "Leeds, Yorkshire, England"};
  ok(connection(store).execute_batch("BEGIN"));
  for (std::int64_t i = 0; i < PLACES; ++i) {
    const std::string& town = towns[i % towns.size()];
    const std::size_t comma = town.find(',');
    // The district goes in after the first part and leaves the country last: i = 0 gives
    // "Copenhagen, District 0, Denmark", and i = 2, which has no comma, gives "Springfield,
    // District 2".
    const std::string district = ", District " + std::to_string(i);
    const std::string name = comma == std::string::npos
                                 ? town + district
                                 : town.substr(0, comma) + district + town.substr(comma);
    ok(connection(store).execute("INSERT INTO place(name) VALUES(?1)", {name}));
  }
  // Every birth at a place; the first 1,000 at place 2, the duplicate the merges fold away.
  ok(connection(store).execute(
      "UPDATE fact SET place_id=CASE WHEN id<=?1 THEN 2 ELSE 3 + id % ?2 END",
      {MERGED_FACTS, PLACES - 2}));
  ok(connection(store).execute_batch("COMMIT"));
  return store;
}

void BM_PlacePreview10kPlaces(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = tree_with_places(folder / "preview.kvr");
  ok(kvr_store::places::preview(store));  // builds the gazetteer's index once
  for (auto _ : state) benchmark::DoNotOptimize(ok(kvr_store::places::preview(store)));
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_PlacePreview10kPlaces)->Unit(benchmark::kMillisecond);

void BM_PlaceResolveAll10kPlaces(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = tree_with_places(folder / "resolve.kvr");
  // Collected once and passed to each resolve; the undo after it brings back the rows these
  // proposals were made for.
  std::vector<kvr_store::places::Resolution> accepted;
  for (auto& row : ok(kvr_store::places::preview(store)))
    if (row.standardized || row.country_code) accepted.push_back(std::move(row));
  for (auto _ : state) {
    ok(kvr_store::places::resolve(store, accepted));
    state.PauseTiming();
    ok(kvr_store::editing::undo(store));
    state.ResumeTiming();
  }
  // Reported beside the time, because the work of a resolve depends on how many rows were
  // accepted.
  state.counters["accepted"] = static_cast<double>(accepted.size());
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_PlaceResolveAll10kPlaces)->Unit(benchmark::kMillisecond);

void BM_PlaceMerge1000Facts(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = tree_with_places(folder / "merge.kvr");
  for (auto _ : state) {
    ok(kvr_store::workflows::merge_places(store, 1, 2));
    state.PauseTiming();
    // Without this the second iteration would find place 2 already merged into place 1.
    ok(kvr_store::editing::undo(store));
    state.ResumeTiming();
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_PlaceMerge1000Facts)->Unit(benchmark::kMillisecond);

void BM_PlaceUnmerge1000Facts(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = tree_with_places(folder / "unmerge.kvr");
  for (auto _ : state) {
    // Only the unmerge is timed. The timer is paused again after it and resumed as the last step,
    // so that it is running when the next iteration pauses it.
    state.PauseTiming();
    ok(kvr_store::workflows::merge_places(store, 1, 2));
    // The merge has just been written to the history, so the highest seq is its own; another edit
    // in between would make this the wrong entry.
    const std::int64_t seq = ok(connection(store).query_int64("SELECT MAX(seq) FROM op_history"));
    state.ResumeTiming();
    ok(kvr_store::places::unmerge(store, seq));
    state.PauseTiming();
    // Undone newest first: the places have to be merged again before the merge itself can be taken
    // back.
    ok(kvr_store::editing::undo(store));  // the unmerge
    ok(kvr_store::editing::undo(store));  // the merge
    state.ResumeTiming();
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_PlaceUnmerge1000Facts)->Unit(benchmark::kMillisecond);

}  // namespace
