// Citations of a templated source on a tree of 100,000 people: saving one with its generated
// texts and journal entry, and regenerating the texts of a source's 1,000 citations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "kvr_store/sources/citations.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;

// Tree size of both benchmarks. Their names spell out 100k people and 1000 citations, so a change
// here or to CITATIONS needs new names too.
constexpr std::int64_t PEOPLE = 100000;
constexpr std::int64_t CITATIONS = 1000;

// A source "Census" using a custom template with a shared year and a per-citation page.
std::int64_t templated_source(Store& store) {
  // The order of the statements matters: the two fields look up the template's row by its
  // template_id, and the link takes last_insert_rowid(), which is the new source only while no
  // other insert comes between them.
  ok(store.db().execute_batch(
      "INSERT INTO source_template(template_id, name, category, bibliography_format, "
      "full_format, short_format) VALUES('b-census','Census','census','{title}, {year}',"
      "'{title}, {year}, p. {page}','{title} p. {page}');"
      "INSERT INTO source_template_field(template_id, field_key, label, sort_order, "
      "citation_specific, required) SELECT id,'year','Year',0,0,1 FROM source_template WHERE "
      "template_id='b-census';"
      "INSERT INTO source_template_field(template_id, field_key, label, sort_order, "
      "citation_specific) SELECT id,'page','Page',1,1 FROM source_template WHERE "
      "template_id='b-census';"
      "INSERT INTO master_source(title) VALUES('Census');"
      "INSERT INTO source_template_link(master_source_id, template_id, field_values) SELECT "
      "last_insert_rowid(), id, '{\"year\":\"1900\"}' FROM source_template WHERE "
      "template_id='b-census';"));
  // The last insert was the link, so last_insert_rowid() no longer names the source; the highest
  // id does, as the source was just added.
  return ok(store.db().query_int64("SELECT MAX(id) FROM master_source"));
}

kvr_store::CitationInput page_of(std::int64_t source, std::int64_t page) {
  kvr_store::CitationInput input;
  input.master_source_id = source;
  input.page_number = std::to_string(page);
  return input;
}

void BM_TemplatedCitationSave100kPeople(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = big_tree(folder / "save.kvr", PEOPLE);
  const std::int64_t source = templated_source(store);
  auto input = page_of(source, 1);
  input.target = kvr_core::model::LinkTarget{kvr_core::model::LinkTargetKind::Person, 1};
  // Saved without an id, this makes the one citation that every timed round then saves again under
  // its id, so the rounds do not add citations to the tree.
  const std::int64_t id = ok(kvr_store::workflows::save_citation_impl(
      store, std::nullopt, input, std::nullopt, kvr_store::workflows::ValueMap{}, std::nullopt,
      true));
  std::int64_t round = 0;
  for (auto _ : state) {
    // Each round writes a new page, so no save repeats the stored values: round 7 passes "7" both
    // as the page number and as the template's page value.
    ++round;
    benchmark::DoNotOptimize(ok(kvr_store::workflows::save_citation_impl(
        store, id, page_of(source, round), std::nullopt,
        kvr_store::workflows::ValueMap{{"page", std::to_string(round)}}, std::nullopt, true)));
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_TemplatedCitationSave100kPeople)->Unit(benchmark::kMillisecond);

void BM_RegenerateSourceWith1000Citations(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = big_tree(folder / "regenerate.kvr", PEOPLE);
  const std::int64_t source = templated_source(store);
  // One transaction around all the saves, so that SQLite commits once and not per citation. None
  // of this is timed.
  ok(store.db().execute_batch("BEGIN"));
  for (std::int64_t page = 1; page <= CITATIONS; ++page)
    ok(kvr_store::workflows::save_citation_impl(store, std::nullopt, page_of(source, page),
                                                std::nullopt, std::nullopt, std::nullopt, false));
  ok(store.db().execute_batch("COMMIT"));
  // Regeneration runs inside the edit of its caller.
  ok(store.db().execute_batch("SAVEPOINT workspace_edit"));
  std::int64_t round = 0;
  for (auto _ : state) {
    // The year moves on each round, so the texts have to change: round 1 gives 1901, round 99
    // gives 1999, round 100 gives 1900 again. It is bound as text, which keeps it a JSON string
    // like the "1900" first stored. The update is part of the measured time.
    ok(store.db().execute("UPDATE source_template_link SET field_values=json_object('year',?1)",
                          {std::to_string(1900 + ++round % 100)}));
    ok(kvr_store::source_templates::regenerate_citation_text(store, source, std::nullopt));
  }
  // ROLLBACK TO undoes the rounds' changes but leaves the savepoint open; RELEASE ends it, so that
  // no transaction is open when the store closes.
  ok(store.db().execute_batch("ROLLBACK TO workspace_edit; RELEASE workspace_edit"));
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_RegenerateSourceWith1000Citations)->Unit(benchmark::kMillisecond);

}  // namespace
