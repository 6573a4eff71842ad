// The tree tools on a tree of 100,000 people: find-and-replace previews and applying and
// undoing 1,000 name matches, the surname-case and sort-children previews, and compacting.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "kvr_store/db/compact.hpp"
#include "kvr_store/families/child_order.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/tools/find_replace.hpp"
#include "kvr_store/tools/surname_case.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;
using kvr_store::tools::FindReplace;
using kvr_store::tools::ReplaceField;

constexpr int PEOPLE = 100000;
// Bound as the highest person_name id that gets the surname Targetname, so it sets how many rows
// the apply and undo benchmarks change.
constexpr int TARGETS = 1000;

// People with one of 4,099 surnames each (100 of them MÜLLER, 1,000 Targetname), and 25,000
// families of two children whose cached birth keys put every other family out of order.
Store tools_tree(const fs::path& path) {
  Store store = ok(Store::create_kvr(path, "Tools"));
  kvr_bench::add_people(store, PEOPLE, true);
  auto& db = connection(store);
  ok(db.execute_batch("BEGIN"));
  // Persons 1 to 50000 form the couples: i = 0 joins 1 and 2 in relationship 1. The rest are
  // children in pairs: 50003 and 50004 both get relationship 2, with orders 0 and 1. An id
  // divisible by 4 is always a second child and gets a key of at most 1000, so 50004 has
  // '00000996' against '00050003' and sorts before its elder sibling. The zero padding makes text
  // order equal number order.
  ok(db.execute_batch(
      "WITH RECURSIVE f(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM f WHERE i<24999) "
      "INSERT INTO relationship(id, person1_id, person2_id) SELECT i+1, 2*i+1, 2*i+2 FROM f;"
      "INSERT INTO child_link(child_id, relationship_id, child_order) "
      "SELECT p.id, 1 + (p.id - 50001) / 2, (p.id - 50001) % 2 "
      "FROM person p WHERE p.id > 50000;"
      "UPDATE person SET birth_sort=printf('%08d', CASE WHEN id % 4 = 0 THEN 1000 - id % 1000 "
      "ELSE id END) WHERE id > 50000;"
      "UPDATE person_name SET surname='M\u00DCLLER' WHERE id % 1000 = 500"));
  // Runs after the MÜLLER update: id 500 meets both conditions and ends as Targetname, so the
  // target rows stay complete.
  ok(db.execute("UPDATE person_name SET surname='Targetname' WHERE id <= ?1", {TARGETS}));
  ok(db.execute_batch("COMMIT"));
  return store;
}

class ToolsTree : public benchmark::Fixture {
 protected:
  // Built on the first call and then shared by all the benchmarks of this fixture, so one that
  // changes the tree must also undo its change. The folder is declared before the store and
  // therefore outlives it.
  static Store& store() {
    static Scratch scratch;
    static Store tree = tools_tree(scratch.path() / "tools.kvr");
    return tree;
  }
};

// The counter shows how many matches the last round found, which tells a search that found nothing
// from a fast one.
void preview(benchmark::State& state, Store& store, const FindReplace& request) {
  std::size_t matches = 0;
  for (auto _ : state) matches = ok(kvr_store::tools::find_replace_preview(store, request)).size();
  state.counters["matches"] = static_cast<double>(matches);
}

BENCHMARK_DEFINE_F(ToolsTree, FindReplacePreviewAscii)(benchmark::State& state) {
  preview(state, store(), {"surname123", "Surname124", false, true, {ReplaceField::Surname}});
}
BENCHMARK_REGISTER_F(ToolsTree, FindReplacePreviewAscii)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ToolsTree, FindReplacePreviewNonAscii)(benchmark::State& state) {
  // The search text is in lower case and the stored surname in capitals, so a match needs case
  // folding beyond ASCII.
  preview(state, store(), {"m\u00FCller", "Miller", false, false, {ReplaceField::Surname}});
}
BENCHMARK_REGISTER_F(ToolsTree, FindReplacePreviewNonAscii)->Unit(benchmark::kMillisecond);

// The search text must stay the same as the surname written by tools_tree, or apply and undo would
// have no rows to work on.
const FindReplace TARGET_REQUEST{"Targetname", "Othername", true, false, {ReplaceField::Surname}};

BENCHMARK_DEFINE_F(ToolsTree, FindReplaceApply1000)(benchmark::State& state) {
  for (auto _ : state) {
    ok(kvr_store::tools::find_replace_apply(store(), TARGET_REQUEST, std::nullopt));
    state.PauseTiming();
    // Brings Targetname back for the next round and for the other benchmarks on the shared tree.
    ok(kvr_store::editing::undo(store()));
    state.ResumeTiming();
  }
}
BENCHMARK_REGISTER_F(ToolsTree, FindReplaceApply1000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ToolsTree, FindReplaceUndo1000)(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ok(kvr_store::tools::find_replace_apply(store(), TARGET_REQUEST, std::nullopt));
    state.ResumeTiming();
    ok(kvr_store::editing::undo(store()));
  }
}
BENCHMARK_REGISTER_F(ToolsTree, FindReplaceUndo1000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ToolsTree, SurnameCasePreview)(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ok(kvr_store::tools::convert_names_preview(store(), kvr_store::tools::NameCase::Upper)));
}
BENCHMARK_REGISTER_F(ToolsTree, SurnameCasePreview)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ToolsTree, SortChildrenPreview)(benchmark::State& state) {
  std::size_t families = 0;
  // For comparison with the counter, tools_tree puts 12,500 of its 25,000 families out of order.
  for (auto _ : state) families = ok(kvr_store::tools::sort_children_preview(store())).size();
  state.counters["families"] = static_cast<double>(families);
}
BENCHMARK_REGISTER_F(ToolsTree, SortChildrenPreview)->Unit(benchmark::kMillisecond);

void BM_CompactAfterDeletingHalf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const Scratch scratch;
    // Needs a new tree in each round, not the shared one, because the deletion is not undone.
    Store store = tools_tree(scratch.path() / "compact.kvr");
    ok(connection(store).execute_batch("DELETE FROM person WHERE id % 2 = 0"));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ok(kvr_store::tools::compact_file(store)));
    state.PauseTiming();
    ok(Store::close_kvr(std::move(store)));
    state.ResumeTiming();
  }
}
// The count is fixed because the library otherwise picks it from the measured time, which leaves
// out the costly building of a tree in each round.
BENCHMARK(BM_CompactAfterDeletingHalf)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
