// Family edits on a tree of 100,000 people: merging two people with 50 facts each, deleting a
// parent with 3 couples and 10 children, each with its undo, and the Manage Relationships list
// of 50,000 couples.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "big_tree.hpp"
#include "kvr_store/families/relationships.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;

constexpr std::int64_t PEOPLE = 100000;

// People 1 and 2 with 50 facts each, half of them alike, and a couple each with person 3.
void BM_MergeTwoPeopleWith50FactsAndUndo(benchmark::State& state) {
  const Scratch scratch;
  Store store = big_tree(scratch.path() / "merge.kvr", PEOPLE);
  ok(connection(store).execute_batch(
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<49)"
      " INSERT INTO fact(target_kind, target_id, tag, date_text)"
      " SELECT 'person', p.id, 'RESI', '18' || (10 + CASE WHEN p.id=1 OR i<25 THEN i ELSE i+40 END)"
      " FROM n, (SELECT 1 AS id UNION ALL SELECT 2) p;"
      "INSERT INTO relationship(person1_id, person2_id) VALUES (1, 3), (3, 2);"
      "COMMIT;"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(kvr_store::editing::merge_persons(store, 1, 2)));
    benchmark::DoNotOptimize(ok(kvr_store::editing::undo(store)));
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_MergeTwoPeopleWith50FactsAndUndo)->Unit(benchmark::kMillisecond);

// Person 1 with 3 couples and 10 children, some of whom have a second parent set.
void BM_DeletePersonWith3CouplesAnd10ChildrenAndUndo(benchmark::State& state) {
  const Scratch scratch;
  Store store = big_tree(scratch.path() / "delete.kvr", PEOPLE);
  ok(connection(store).execute_batch(
      "BEGIN;"
      "INSERT INTO relationship(person1_id, person2_id) VALUES (1, 2), (1, 3), (4, 1), (20, 21);"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9)"
      " INSERT INTO child_link(child_id, relationship_id, preferred)"
      " SELECT 5 + i, 1 + i % 3, 1 FROM n;"
      "INSERT INTO child_link(child_id, relationship_id) VALUES (5, 4), (6, 4);"
      "COMMIT;"));
  for (auto _ : state) {
    ok(kvr_store::editing::delete_person(store, 1));
    benchmark::DoNotOptimize(ok(kvr_store::editing::undo(store)));
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_DeletePersonWith3CouplesAnd10ChildrenAndUndo)->Unit(benchmark::kMillisecond);

void BM_ManageRelationshipsCoupleList50kCouples(benchmark::State& state) {
  const Scratch scratch;
  Store store = big_tree(scratch.path() / "list.kvr", PEOPLE);
  ok(connection(store).execute(
      "INSERT INTO relationship(person1_id, person2_id) SELECT id, id + 1 FROM person WHERE id % 2 "
      "= 1"));
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::relationships::list(
        store, kvr_store::relationships::RelationshipGroup::Couple, "spouse", std::nullopt)));
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_ManageRelationshipsCoupleList50kCouples)->Unit(benchmark::kMillisecond);

}  // namespace
