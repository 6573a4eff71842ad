// Smart filters on a tree of 100,000 people in a binary pedigree (person k is the child of
// persons 2k and 2k+1), births spread over 1700 to 1999: one evaluation, the colours of five
// coloured filters, and saving ten filters with a birth-date criterion each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kvr_store/filters/filters.hpp"

namespace {

using kvr_bench::ok;
using kvr_store::filters::Criterion;
using kvr_store::filters::FilterCondition;
using kvr_store::filters::SmartFilter;

constexpr std::int64_t PEOPLE = 100'000;

// Builds the tree on the first call and hands the same store to each benchmark here, so filters
// saved by one are still in the file when the next starts. The scratch folder is declared first
// because statics are destroyed in reverse order: the store goes before the folder that holds its
// file.
kvr_store::Store& pedigree() {
  static kvr_bench::Scratch scratch;
  static kvr_store::Store store = kvr_bench::pedigree_tree(scratch.path() / "filters.kvr", PEOPLE);
  return store;
}

Criterion born_before(const std::string& year) {
  Criterion criterion;
  criterion.subject = "fact:BIRT";
  criterion.condition = "before";
  criterion.value = year;
  return criterion;
}

// One condition of each kind. In the binary pedigree the ten generations above person 1 are
// persons 2 to 2047, well inside the 100,000.
std::vector<FilterCondition> three_steps() {
  FilterCondition::Ancestors ancestors;
  ancestors.person_id = 1;
  ancestors.generations = 10;
  return {{FilterCondition::All{true}},
          {FilterCondition::Criteria{false, born_before("1900")}},
          {ancestors}};
}

void BM_Evaluate(benchmark::State& state) {
  auto& store = pedigree();
  // The conditions are passed to the evaluation directly, so this benchmark needs no saved filter.
  const auto conditions = three_steps();
  std::size_t matched = 0;
  for (auto _ : state) {
    matched = ok(kvr_store::filters::evaluate(store, conditions)).ids.size();
    benchmark::DoNotOptimize(matched);
  }
  state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);

void BM_SmartFilterColors(benchmark::State& state) {
  auto& store = pedigree();
  std::vector<SmartFilter> coloured;
  for (int k = 0; k < 5; ++k) {
    SmartFilter filter;
    filter.name = "Coloured " + std::to_string(k);
    // Takes the first five colour keys, so `COLOR_KEYS` must have at least that many.
    filter.color = std::string(kvr_store::filters::COLOR_KEYS[k]);
    filter.conditions = three_steps();
    coloured.push_back(std::move(filter));
  }
  // Saved once, before timing: the loop measures only the working out of the colours.
  ok(kvr_store::filters::set_smart_filters(store, coloured, "Colours"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(kvr_store::filters::smart_filter_colors(store)).size());
  }
}
BENCHMARK(BM_SmartFilterColors)->Unit(benchmark::kMillisecond);

void BM_SaveTenFilters(benchmark::State& state) {
  auto& store = pedigree();
  std::vector<SmartFilter> ten;
  for (int k = 0; k < 10; ++k) {
    SmartFilter filter;
    filter.name = "Born before " + std::to_string(1800 + k);
    // The years run from 1800 to 1809, which makes the ten criteria differ from each other.
    filter.conditions = {{FilterCondition::Criteria{true, born_before(std::to_string(1800 + k))}}};
    ten.push_back(std::move(filter));
  }
  // Every pass saves the same ten filters, so from the second pass on the list equals the one just
  // saved.
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(kvr_store::filters::set_smart_filters(store, ten, "Save")).size());
  }
}
BENCHMARK(BM_SaveTenFilters)->Unit(benchmark::kMillisecond);

}  // namespace
