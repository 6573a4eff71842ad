// Master sources on a tree of 100,000 people: replacing a source that has 1,000 citations, and
// undoing that; and the bibliography of 10,000 sources.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/sources/master_sources.hpp"
#include "kvr_store/sources/source_templates.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;

constexpr std::int64_t PEOPLE = 100000;
// Must agree with the literal 1000 in the recursive query of source_pair, which compares the two
// and stops the program if they differ.
constexpr std::int64_t CITATIONS = 1000;
// Must agree with the literal 10000 in the bibliography script; the benchmark checks it against
// the number of entries it gets back.
constexpr std::int64_t SOURCES = 10000;

// Two sources; the first has the citations, each linked to a person, with a media link, a task
// and a record note to move along.
struct Pair {
  std::int64_t old_id = 0;
  std::int64_t new_id = 0;
};

// The script writes the ids 1 and 2 as literals, and so does the returned pair, so the store must
// have no master sources or media items yet. Citation n is linked to person n, which takes the
// persons 1 to 1000.
Pair source_pair(Store& store) {
  auto& db = connection(store);
  ok(db.execute_batch(
      "BEGIN;"
      "INSERT INTO master_source(title) VALUES('Parish registers');"
      "INSERT INTO master_source(title) VALUES('Parish registers (copy)');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
      "INSERT INTO citation(master_source_id, page_number) SELECT 1, 'p. '||i FROM n;"
      "INSERT INTO citation_link(citation_id, target_kind, target_id) SELECT id, 'person', id "
      "FROM citation;"
      "INSERT INTO media_item(file_name, guid) VALUES('scan.jpg', 'g-scan');"
      "INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(1,'master_source',1);"
      "INSERT INTO task(target_kind, target_id, text) VALUES('master_source',1,'Check');"
      "INSERT INTO record_note(target_kind, target_id, text) VALUES('master_source',1,'Old');"
      "COMMIT"));
  // Counts the whole table, so citations already in the tree would fail here too. Ending the
  // program keeps a timing for another load from being reported.
  if (ok(db.query_int64("SELECT COUNT(*) FROM citation")) != CITATIONS) std::exit(1);
  return {1, 2};
}

void BM_ReplaceSourceWith1000Citations(benchmark::State& state) {
  const Scratch scratch;
  Store store = big_tree(scratch.path() / "replace.kvr", PEOPLE);
  const Pair pair = source_pair(store);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ok(kvr_store::workflows::replace_source(store, pair.old_id, pair.new_id)));
    state.PauseTiming();
    // Puts the citations back on old_id, untimed, so that the next round again has 1,000 of them
    // to move.
    ok(kvr_store::history::undo(connection(store)));
    state.ResumeTiming();
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_ReplaceSourceWith1000Citations)->Unit(benchmark::kMillisecond);

void BM_UndoReplaceSourceWith1000Citations(benchmark::State& state) {
  const Scratch scratch;
  Store store = big_tree(scratch.path() / "undo.kvr", PEOPLE);
  const Pair pair = source_pair(store);
  // The mirror of the benchmark above: the replacement is the untimed preparation and only its
  // undo is measured. Each round ends in the state it began with, so the same pair serves them
  // all.
  for (auto _ : state) {
    state.PauseTiming();
    ok(kvr_store::workflows::replace_source(store, pair.old_id, pair.new_id));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ok(kvr_store::history::undo(connection(store))));
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_UndoReplaceSourceWith1000Citations)->Unit(benchmark::kMillisecond);

// Half of the sources use a template, half get the plain text.
void BM_BibliographyOf10000Sources(benchmark::State& state) {
  const Scratch scratch;
  Store store = big_tree(scratch.path() / "bibliography.kvr", PEOPLE);
  // Source 123 gets 'Author 26' (123 % 97) and the date '1923'. The template field and the links
  // take the template's row id by looking up 'b-book', so the template has to be inserted first.
  // The join meets that single template, giving one link for each source with an even id.
  ok(connection(store).execute_batch(
      "BEGIN;"
      "INSERT INTO source_template(template_id, name, category, bibliography_format) "
      "VALUES('b-book','Book','books','{author}. {title}. {publisher}, {year}.');"
      "INSERT INTO source_template_field(template_id, field_key, label, sort_order) SELECT "
      "id,'year','Year',0 FROM source_template WHERE template_id='b-book';"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<10000) "
      "INSERT INTO master_source(title, author, publisher_name, publisher_location, "
      "publish_date) SELECT 'Title '||i, 'Author '||(i%97), 'Press', 'Leeds', '19'||(i%100) "
      "FROM n;"
      "INSERT INTO source_template_link(master_source_id, template_id, field_values) SELECT m.id, "
      "t.id, '{\"year\":\"1901\"}' FROM master_source m, source_template t WHERE "
      "t.template_id='b-book' AND m.id%2=0;"
      "COMMIT"));
  for (auto _ : state) {
    auto entries = ok(kvr_store::source_templates::bibliography_entries(store));
    // One entry is expected for each source, with or without a template.
    if (static_cast<std::int64_t>(entries.size()) != SOURCES) std::exit(1);
    benchmark::DoNotOptimize(entries);
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_BibliographyOf10000Sources)->Unit(benchmark::kMillisecond);

}  // namespace
