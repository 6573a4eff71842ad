// The JSON text of the report data and of a media preview, written straight into the reply:
// the snapshot of a generated tree of 100,000 people with their facts, kin and couples, and the
// preview of a 16 MiB file. The snapshot's peak resident memory is reported as "peak_MiB".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kvr_core/date.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store_testing/connection.hpp"
#include "peak_memory.hpp"
#include "reports/reports.hpp"
#include "reports/snapshot_parts.hpp"
#include "trees/workspaces.hpp"

namespace {

namespace model = kvr_core::model;
using kivora_app::reports::ReportSnapshot;

// Even, so each id has a partner at id ^ 1 and the PEOPLE / 2 couples leave nobody out. The fact
// ids build on it too: person 7 owns facts 21, 22 and 23, and the people's facts together take 0
// to 299,999.
constexpr std::int64_t PEOPLE = 100'000;

// 10 + id % 90 stays between 10 and 99, so the year has four digits: id 0 gives 12 MAR 1810 and id
// 95 gives 12 MAR 1815. Odd ids are male here and in generated_snapshot; the two rules must agree,
// or a person would differ between their own record and a relative's.
model::PersonSummary summary(std::int64_t id) {
  return {id, "Person " + std::to_string(id) + " Lindqvist",
          id % 2 ? model::Sex::Male : model::Sex::Female,
          "12 MAR 18" + std::to_string(10 + id % 90), std::nullopt};
}

model::Fact fact(std::int64_t id, model::LinkTarget owner, const char* tag, const char* name) {
  model::Fact f;
  f.id = id;
  f.owner = owner;
  f.tag = tag;
  f.name = name;
  // date_raw must be set before the next line, which dereferences it for the parser. The year runs
  // from 1800 to 1949, so id 151 gives ABT 1801.
  f.date_raw = "ABT " + std::to_string(1800 + id % 150);
  f.date = kvr_core::date::parse_date(*f.date_raw);
  f.place_id = id % 500;
  f.place = "Uppsala, Uppsala län, Sweden";
  f.citation_count = 1;
  return f;
}

// Couple c joins people 2c and 2c+1; their children are 4c+2 and 4c+3 (a binary family tree).
ReportSnapshot generated_snapshot() {
  ReportSnapshot snapshot;
  // With the room reserved, emplace_back never has to move the finished people to a larger block
  // while the list grows.
  snapshot.people.reserve(PEOPLE);
  for (std::int64_t id = 0; id < PEOPLE; ++id) {
    kvr_store::PersonDetail& person = snapshot.people.emplace_back();
    person.id = id;
    person.guid = "7d0c1f2e-6b1a-4c53-9a47-" + std::to_string(100000000000 + id);
    person.sex = id % 2 ? model::Sex::Male : model::Sex::Female;
    person.names = {model::PersonName::simple("Anna Maria", "Lindqvist")};
    const model::LinkTarget owner{model::LinkTargetKind::Person, id};
    person.facts = {fact(id * 3, owner, "BIRT", "Birth"), fact(id * 3 + 1, owner, "DEAT", "Death"),
                    fact(id * 3 + 2, owner, "RESI", "Residence")};
    const std::int64_t couple = id / 2;
    const auto relative = [&](std::int64_t other) {
      return model::Relative{summary(other), couple, "birth", {}, {}, true, 0, false};
    };
    // People 0 and 1 are the root couple. The test is needed because integer division truncates
    // towards zero: (1 - 2) / 4 is 0, which would make couple 0 its own parents.
    if (id >= 2) {
      const std::int64_t parents = (id - 2) / 4;
      person.parents = {relative(parents * 2), relative(parents * 2 + 1)};
      person.siblings = {summary(id ^ 1)};
    }
    person.spouses = {relative(id ^ 1)};
    // The test drops children past the end of the tree: couple 24,999 still has 99,998 and 99,999,
    // while couple 25,000 would need 100,002 and so has none.
    for (std::int64_t child : {couple * 4 + 2, couple * 4 + 3})
      if (child < PEOPLE) person.children.push_back(relative(child));
    person.citation_count = 3;
    person.auto_reference = "P-" + std::to_string(id);
  }
  // Marriage facts are numbered after the people's 300,000, so couple 4 gets fact 300,004 and no
  // fact id is used twice.
  for (std::int64_t c = 0; c < PEOPLE / 2; ++c) {
    const model::LinkTarget owner{model::LinkTargetKind::Relationship, c};
    snapshot.couples.push_back({c,
                                c * 2,
                                c * 2 + 1,
                                "married",
                                "",
                                false,
                                {fact(PEOPLE * 3 + c, owner, "MARR", "Marriage")},
                                "C-" + std::to_string(c)});
  }
  for (std::int64_t f = 0; f < PEOPLE * 3; ++f)
    snapshot.citations.push_back({f, "Parish register of Uppsala", "p. " + std::to_string(f), 2});
  for (std::int64_t id = 2; id < PEOPLE; ++id)
    snapshot.preferred_parents.push_back({id, (id - 2) / 4});
  return snapshot;
}

double peak_mib() { return kvr_bench::peak_resident_bytes() / (1024.0 * 1024.0); }

void BM_ReportSnapshot100k(benchmark::State& state) {
  const ReportSnapshot snapshot = generated_snapshot();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new string each time makes the growth of the buffer part of the measured cost.
    std::string out;
    kvr_core::json::append_value(out, snapshot);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reply_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_ReportSnapshot100k)->Unit(benchmark::kMillisecond);

// The same written as the parts the page reads one reply at a time.
void BM_ReportSnapshotParts100k(benchmark::State& state) {
  const ReportSnapshot snapshot = generated_snapshot();
  std::size_t parts = 0;
  for (auto _ : state) {
    auto written = kivora_app::reports::snapshot_parts(snapshot,
                                                       kivora_app::reports::SNAPSHOT_PART_BYTES);
    parts = written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_ReportSnapshotParts100k)->Unit(benchmark::kMillisecond);

void BM_MediaPreview16MiB(benchmark::State& state) {
  kivora_app::workspaces::MediaPreview preview;
  preview.mime = "image/jpeg";
  preview.bytes.resize(16 * 1024 * 1024);
  // A fixed seed gives the same bytes in every run. The 32-bit arithmetic wraps, and the top byte
  // is taken because the low bits of such a generator repeat after short periods. The first step
  // yields 87,628,868, whose top byte is 5.
  std::uint32_t seed = 12345;
  for (auto& b : preview.bytes) {
    seed = seed * 1664525 + 1013904223;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  for (auto _ : state) {
    std::string out;
    kvr_core::json::append_value(out, preview);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(preview.bytes.size()));
}
BENCHMARK(BM_MediaPreview16MiB)->Unit(benchmark::kMillisecond);

// A stored tree of 100,000 people in one pedigree (99,999 couples and child links), with
// 10,000 sources cited by 100,000 facts, 5,000 media items linked to people and 50,000 notes.
kvr_store::Store& stored_tree() {
  // The folder is declared before the store, so at exit the store is destroyed first, while the
  // folder of its file still exists. The benchmarks that call this share one tree, so none of them
  // may change it.
  static kvr_bench::Scratch scratch;
  static kvr_store::Store store = [] {
    kvr_store::Store made = kvr_bench::pedigree_tree(scratch.path() / "report.kvr", PEOPLE);
    // The links read rows made just before them, so the order matters. Facts are spread by
    // remainder: fact 9,999 gets citation 10,000 and fact 10,000 gets citation 1. Media item 5,000
    // goes to person 100,000, the last one, and notes go to even-numbered people. One transaction
    // saves a commit per statement.
    kvr_bench::ok(connection(made).execute_batch(R"(
      BEGIN;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
        INSERT INTO master_source(title, author, publisher_name, publish_date)
        SELECT 'Parish register ' || i, 'Clerk ' || i, 'Diocese', '18' || (i % 100) FROM n;
      INSERT INTO citation(master_source_id, page_number) SELECT id, 'p. ' || id FROM master_source;
      INSERT INTO citation_link(citation_id, target_kind, target_id, certainty)
        SELECT 1 + id % 10000, 'fact', id, id % 4 FROM fact;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
        INSERT INTO media_item(file_name, caption, guid) SELECT 'media/' || i || '.jpg',
        'Photograph ' || i, 'g' || i FROM n;
      INSERT INTO media_link(media_item_id, target_kind, target_id)
        SELECT id, 'person', id * 20 FROM media_item;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
        INSERT INTO note(target_kind, target_id, text, format) SELECT 'person', i * 2,
        'Emigrated to **Minnesota** in the spring of ' || (1850 + i % 50), 'markup' FROM n;
      COMMIT;)"));
    return made;
  }();
  return store;
}

void BM_ReportSnapshotStored100k(benchmark::State& state) {
  kvr_store::Store& store = stored_tree();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    // Reading the store is timed together with writing the JSON, unlike in the generated case,
    // where the snapshot is already in memory.
    kvr_core::json::append_value(out, kvr_bench::ok(kivora_app::reports::snapshot(store)));
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reply_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak_mib();
}
// Wall time also covers work done on other threads, while the library's CPU time counts the main
// thread alone by default.
BENCHMARK(BM_ReportSnapshotStored100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportSupplementEveryPart(benchmark::State& state) {
  kvr_store::Store& store = stored_tree();
  const std::vector<std::string> parts = {"sources", "media", "notes", "changes", "factTypes"};
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    kvr_core::json::append_value(out, kvr_bench::ok(kivora_app::reports::supplement(store, parts)));
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reply_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReportSupplementEveryPart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
