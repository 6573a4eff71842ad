// Person editing on a tree of 100,000 people: an edit of a person's names with its undo and
// redo, and the image of everything that belongs to a well-connected person.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_core::model::PersonName;
using kvr_store::Store;

constexpr std::int64_t PEOPLE = 100000;

void BM_UpdatePersonUndoRedo100kPeople(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = big_tree(folder / "edit.kvr", PEOPLE);
  std::int64_t round = 0;
  for (auto _ : state) {
    const std::int64_t id = 1 + (round * 7919) % PEOPLE;
    const kvr_store::PersonInput input{
        {PersonName::simple("Renamed " + std::to_string(round++), "Surname")},
        kvr_core::model::Sex::Female,
        false};
    ok(kvr_store::editing::update_person(store, id, input));
    benchmark::DoNotOptimize(ok(kvr_store::editing::undo(store)));
    benchmark::DoNotOptimize(ok(kvr_store::editing::redo(store)));
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_UpdatePersonUndoRedo100kPeople)->Unit(benchmark::kMillisecond);

// Person 1 with 3 couples, 20 facts of its own and 10 children among the couples.
void BM_PersonSnapshot3Couples20Facts10Children(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = big_tree(folder / "image.kvr", PEOPLE);
  ok(connection(store).execute_batch(
      "BEGIN;"
      "INSERT INTO relationship(person1_id, person2_id) VALUES (1, 2), (1, 3), (4, 1);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<19)"
      " INSERT INTO fact(target_kind, target_id, tag, date_text) SELECT 'person', 1, 'RESI',"
      " '19' || (10 + i) FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9)"
      " INSERT INTO child_link(child_id, relationship_id)"
      " SELECT 5 + i, 1 + i % 3 FROM n;"
      "INSERT INTO note(target_kind, target_id, text) VALUES ('person', 1, 'A note');"
      "COMMIT;"));
  // Edits take the image inside their savepoint, where the file is locked once for the edit
  // rather than once for each of the image's queries.
  ok(connection(store).execute_batch("SAVEPOINT genealogy_edit"));
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::editing::person_snapshot(connection(store), 1)));
  ok(connection(store).execute_batch("RELEASE genealogy_edit"));
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_PersonSnapshot3Couples20Facts10Children)->Unit(benchmark::kMicrosecond);

}  // namespace
