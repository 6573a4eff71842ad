// Colour coding and spelling on a tree of 100,000 people in a binary pedigree (person k the
// child of persons 2k and 2k+1, men even): the colour marks of one code of each scheme; the
// spell texts of every area with 100,000 fact descriptions and 20,000 notes; one correction.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/tools/color_coding.hpp"
#include "kvr_store/tools/spelling.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using kvr_bench::ok;
using kvr_store::color_coding::Scheme;
using kvr_store::spelling::SpellArea;
using kvr_store::spelling::SpellField;

constexpr std::int64_t PEOPLE = 100'000;

kvr_store::Store& tree() {
  static kvr_bench::Scratch scratch;
  static kvr_store::Store store = [] {
    auto tree = kvr_bench::pedigree_tree(scratch.path() / "colors.kvr", PEOPLE);
    ok(connection(tree).execute_batch(
        "BEGIN;"
        "UPDATE person SET sex = CASE WHEN id % 2 = 0 THEN 'M' ELSE 'F' END;"
        "UPDATE fact SET description = 'Born in the vilage of Person ' || target_id;"
        "INSERT INTO note(target_kind, target_id, category, text, format) "
        "  SELECT 'person', id, CASE WHEN id % 2 = 0 THEN 'Research' ELSE '' END, "
        "    'A **note** with a mispeled word for ' || id, 'markup' "
        "  FROM person WHERE id <= 20000;"
        "COMMIT"));
    ok(kvr_store::color_coding::set_color_code(tree, 1, Scheme::Person, {"red", "blue"}, false));
    ok(kvr_store::color_coding::set_color_code(tree, 1, Scheme::Ancestors, {"green"}, true));
    ok(kvr_store::color_coding::set_color_code(tree, 3, Scheme::FourColor,
                                               {"red", "blue", "green", "pink"}, false));
    ok(kvr_store::color_coding::set_color_code(tree, 2, Scheme::Descendants, {"yellow"}, false));
    return tree;
  }();
  return store;
}

void BM_ColorMarks(benchmark::State& state) {
  auto& store = tree();
  std::size_t painted = 0;
  for (auto _ : state) painted = ok(kvr_store::color_coding::color_marks(store)).size();
  state.counters["painted"] = static_cast<double>(painted);
}
BENCHMARK(BM_ColorMarks)->Unit(benchmark::kMillisecond);

void BM_SpellTexts(benchmark::State& state) {
  auto& store = tree();
  const std::vector<SpellArea> areas = {SpellArea::facts, SpellArea::notes, SpellArea::media,
                                        SpellArea::tasks, SpellArea::sources};
  std::size_t texts = 0;
  for (auto _ : state) texts = ok(kvr_store::spelling::spell_texts(store, areas)).size();
  state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_SpellTexts)->Unit(benchmark::kMillisecond);

// A correction and its undo, so that every round finds the word again.
void BM_SpellReplace(benchmark::State& state) {
  auto& store = tree();
  const auto id = ok(connection(store).query_int64("SELECT id FROM fact WHERE target_id=50000"));
  for (auto _ : state) {
    ok(kvr_store::spelling::spell_replace(store, SpellField::fact_description, id, 12, 18, "vilage",
                                          "village"));
    state.PauseTiming();
    ok(kvr_store::history::undo(connection(store)));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SpellReplace)->Unit(benchmark::kMicrosecond);

}  // namespace
