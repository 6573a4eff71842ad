// The source and citation commands of one window on a tree of 100,000 people with 20,000
// citations (20 sources of 1,000, each linked to a person): the citations of one source, the
// usage list of a citation with 1,000 links, the tree's templates, and a paste with its undo.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/citation_commands.hpp"
#include "commands/history_commands.hpp"
#include "commands/source_commands.hpp"
#include "commands/source_workspace.hpp"
#include "kvr_store_testing/connection.hpp"
#include "trees/tree_life_cycle.hpp"

namespace {

namespace fs = std::filesystem;
using kivora_app::AppState;
using kivora_app::HeadlessApp;
using kvr_bench::ok;
using kvr_store::Store;
namespace commands = kivora_app::commands;
namespace workspaces = kivora_app::workspaces;

constexpr std::int64_t PEOPLE = 100'000;
constexpr std::int64_t SOURCES = 20;
constexpr std::int64_t PER_SOURCE = 1'000;

// Citation 1 is linked to people 1 to 1,000; every other citation to one person.
fs::path cited_tree(const fs::path& path) {
  Store store = kvr_bench::big_tree(path, PEOPLE);
  ok(connection(store).execute_batch("BEGIN"));
  ok(connection(store).execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?1) "
      "INSERT INTO master_source(title) SELECT 'Source '||i FROM n",
      {SOURCES}));
  // i starts at 0 while the ids start at 1: i = 999 is the last citation of source 1, and i =
  // 1,000, with id 1,001, is the first of source 2.
  ok(connection(store).execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<?1-1) "
      "INSERT INTO citation(master_source_id, page_number) SELECT 1 + i/?2, 'p. '||i FROM n",
      {SOURCES * PER_SOURCE, PER_SOURCE}));
  // 7 shares no factor with 100,000, so no two of these citations get the same person: id 2 goes
  // to person 15, and id 20,000 wraps round to person 40,001. Citation 1 is left to the next
  // statement.
  ok(connection(store).execute(
      "INSERT INTO citation_link(citation_id, target_kind, target_id, certainty) "
      "SELECT id, 'person', 1 + (id * 7) % ?1, 2 FROM citation WHERE id > 1",
      {PEOPLE}));
  ok(connection(store).execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?1) "
      "INSERT INTO citation_link(citation_id, target_kind, target_id, certainty) "
      "SELECT 1, 'person', i, 1 FROM n",
      {PER_SOURCE}));
  ok(connection(store).execute_batch("COMMIT"));
  // The file is closed here because Window opens it again by its path, through the command.
  ok(Store::close_kvr(std::move(store)));
  return path;
}

// The window "main" with the cited tree open.
struct Window {
  // The members are built before this body runs, so the label main is in place when open_tree is
  // called. The destructor's body likewise runs before the members go, so the tree is closed while
  // its state and folder still exist.
  Window() { ok(commands::open_tree(cited_tree(scratch.path() / "t.kvr").string(), state, app)); }
  ~Window() { (void)commands::close_tree(state, app); }
  kvr_bench::Scratch scratch;
  AppState state;
  HeadlessApp app{&state};
  kivora_app::windows::InvokingLabel calling{"main"};
};

void BM_SourceCitationsOf1000(benchmark::State& state) {
  Window window;
  // Source 2 has the citations 1,001 to 2,000, each with one link, so the heavily linked citation
  // 1 is not among them.
  for (auto _ : state) benchmark::DoNotOptimize(ok(workspaces::source_citations(2, window.state)));
}
BENCHMARK(BM_SourceCitationsOf1000)->Unit(benchmark::kMillisecond);

void BM_CitationUsageOf1000Links(benchmark::State& state) {
  Window window;
  for (auto _ : state) benchmark::DoNotOptimize(ok(workspaces::citation_usage(1, window.state)));
}
BENCHMARK(BM_CitationUsageOf1000Links)->Unit(benchmark::kMillisecond);

void BM_ListSourceTemplates(benchmark::State& state) {
  Window window;
  for (auto _ : state) benchmark::DoNotOptimize(ok(commands::list_source_templates(window.state)));
}
BENCHMARK(BM_ListSourceTemplates)->Unit(benchmark::kMillisecond);

void BM_PasteCitationAndUndo(benchmark::State& state) {
  Window window;
  // Copied once outside the loop, so only the paste and its undo are timed.
  const auto copied = ok(commands::copy_citation_data(2, window.state)).value;
  const kvr_core::model::LinkTarget target{kvr_core::model::LinkTargetKind::Person, 5};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::paste_citation(2, copied.data, copied.tree_id, target,
                                                         std::nullopt, window.state, window.app)));
    // Takes the paste back, so that each iteration starts from the same tree; without it the
    // pasted citations would pile up on person 5.
    ok(commands::undo(window.state, window.app));
  }
}
BENCHMARK(BM_PasteCitationAndUndo)->Unit(benchmark::kMillisecond);

}  // namespace
