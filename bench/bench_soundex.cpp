// Soundex of every surname of a large tree is computed when the tree is imported or its
// duplicate index rebuilt; this measures the cost per name.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "kvr_core/phonetic.hpp"

namespace {

constexpr std::array<std::string_view, 8> NAMES = {
    "Robert", "Ashcraft", "Van Buren",  "Müller",
    "Strauß", "O'Brien",  "Washington", "Łukasiewicz-Wolfeschlegelsteinhausenbergerdorff"};

void BM_Soundex(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kvr_core::phonetic::soundex(NAMES[i++ % NAMES.size()]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Soundex);

}  // namespace
