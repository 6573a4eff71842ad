// Keeping a GEDCOM import's extras: the ~400,000 "gedcom-extra:" rows of a tree of 100,000
// people (a row for each person, each of their two facts, each of 50,000 couples and 50,000
// citations), one person in twenty with a kept line pointing at another person, and the final
// rewrite of the rows that hold pointers. Each run is one transaction, rolled back.
#include <benchmark/benchmark.h>

#include <string>

#include "big_tree.hpp"
#include "kvr_core/model.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using kvr_core::model::LinkTargetKind;
using kvr_gedcom::ExchangeExtras;
using kvr_migrate::gedcom::ImportState;

constexpr std::int64_t PEOPLE = 100'000;

struct Rows {
  std::size_t written = 0;
  std::size_t bytes = 0;
};

Rows keep_extras(kvr_store::Store& store, ImportState& state) {
  using kvr_bench::ok;
  ExchangeExtras empty;
  ExchangeExtras pointing;
  pointing.unknown = {kvr_gedcom::Node{
      1, std::nullopt, "ASSO", "@I2@", {kvr_gedcom::Node{2, std::nullopt, "RELA", "Friend", {}}}}};
  Rows rows;
  auto keep = [&](LinkTargetKind kind, std::int64_t id, const ExchangeExtras& extras) {
    ok(kvr_migrate::gedcom::import_extras(store, state, kind, id, extras));
    ++rows.written;
  };
  for (std::int64_t i = 1; i <= PEOPLE; ++i) {
    keep(LinkTargetKind::Person, i, i % 20 == 0 ? pointing : empty);
    keep(LinkTargetKind::Fact, 2 * i, empty);
    keep(LinkTargetKind::Fact, 2 * i + 1, empty);
    if (i % 2 == 0) {
      keep(LinkTargetKind::Relationship, i / 2, empty);
      keep(LinkTargetKind::Citation, i / 2, empty);
    }
  }
  ok(kvr_migrate::gedcom::finish_kept_gedcom(store, state));
  rows.bytes = static_cast<std::size_t>(ok(connection(store).query_int64(
      "SELECT sum(length(value)) FROM setting WHERE name LIKE 'gedcom-extra:%'")));
  return rows;
}

void BM_KeepImportExtras(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  kvr_store::Store store =
      kvr_bench::ok(kvr_store::Store::create_kvr(scratch.path() / "t.kvr", "B"));
  const kvr_gedcom::GedcomData data;
  Rows rows;
  for (auto _ : bench) {
    bench.PauseTiming();
    ImportState state(data, scratch.path());
    for (std::int64_t i = 1; i <= PEOPLE; ++i) {
      state.pointers["@I" + std::to_string(i) + "@"] = "@I" + std::to_string(i + 7) + "@";
    }
    bench.ResumeTiming();
    kvr_bench::ok(connection(store).execute_batch("BEGIN IMMEDIATE"));
    rows = keep_extras(store, state);
    kvr_bench::ok(connection(store).execute_batch("ROLLBACK"));
  }
  bench.counters["rows"] = static_cast<double>(rows.written);
  bench.counters["MB"] = static_cast<double>(rows.bytes) / 1e6;
}
BENCHMARK(BM_KeepImportExtras)->Unit(benchmark::kMillisecond);

}  // namespace
