// The gazetteer's costs: building the locality index on first use (target under 400 ms), one
// locality lookup (under 20 µs) and the index's heap (under 120 MB, counter "heap_MB").
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "kvr_core/gazetteer.hpp"

namespace gz = kvr_core::gazetteer;

namespace {

// Bytes in allocations not yet freed, as glibc counts them; `mallinfo2` ties this benchmark to
// that library.
double heap_bytes() { return static_cast<double>(mallinfo2().uordblks); }

void BM_BuildLocalityIndex(benchmark::State& state) {
  double heap = 0;
  for (auto _ : state) {
    // The reading is taken anew in each pass and again while the index is still alive, so the
    // difference is what the index holds, without the temporary memory freed during building. The
    // last pass's figure is reported.
    const double before = heap_bytes();
    gz::LocalityIndex index =
        gz::build_locality_index(gz::NATURAL_EARTH_LOCALITIES, gz::GEONAMES_LOCALITIES);
    heap = heap_bytes() - before;
    benchmark::DoNotOptimize(index.localities.data());
  }
  state.counters["heap_MB"] = heap / 1e6;
  // The counts come from the shared index, since those built in the loop are gone by now. Asking
  // for it here keeps its own building out of the timing.
  state.counters["localities"] = static_cast<double>(gz::locality_index().localities.size());
  state.counters["areas"] = static_cast<double>(gz::locality_index().areas.size());
  state.counters["name_keys"] = static_cast<double>(gz::locality_index().by_name.size());
}
BENCHMARK(BM_BuildLocalityIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LocalityCandidates(benchmark::State& state, std::string_view place) {
  // Has the shared index built before the loop; otherwise the first lookup would carry the cost of
  // building it.
  gz::locality_index();
  for (auto _ : state) benchmark::DoNotOptimize(gz::locality_candidates(place));
}
BENCHMARK_CAPTURE(BM_LocalityCandidates, springfield_full,
                  "Springfield, Sangamon, Illinois, United States")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LocalityCandidates, paris_texas, "Paris, Texas")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LocalityCandidates, san_jose, "San Jose, California, USA")
    ->Unit(benchmark::kMicrosecond);

// As with the lookups above, the index is made ready first, so that only the search is timed.
void BM_ApproximateLocalities(benchmark::State& state) {
  gz::locality_index();
  for (auto _ : state) {
    benchmark::DoNotOptimize(gz::approximate_localities("Smallville, Kent County, Michigan, USA"));
  }
}
BENCHMARK(BM_ApproximateLocalities)->Unit(benchmark::kMicrosecond);

}  // namespace
