// The calculator and spelling commands of one window on trees of 100,000 people: the
// relationship calculator (graph, search and summaries), the soundex look-up of a code that
// 5,000 people share, and the spell-check scan of 10,000 notes (about 1 MB) with the installed
// en_US dictionary.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/spelling_commands.hpp"
#include "commands/tool_commands.hpp"
#include "kvr_store_testing/connection.hpp"
#include "trees/tree_life_cycle.hpp"

namespace {

namespace fs = std::filesystem;
using kivora_app::AppState;
using kivora_app::HeadlessApp;
using kvr_bench::ok;
using kvr_bench::Scratch;
namespace commands = kivora_app::commands;

constexpr std::int64_t PEOPLE = 100000;
constexpr std::int64_t SHARING = 5000;
constexpr std::int64_t NOTES = 10000;

// A pedigree of 100,000 people, every 20th with the soundex L000, and 10,000 notes of about
// 100 bytes with a misspelt word or two each.
struct Window {
  Window() {
    const auto path = scratch.path() / "tools.kvr";
    auto store = kvr_bench::pedigree_tree(path, PEOPLE);
    ok(connection(store).execute_batch("BEGIN"));
    ok(connection(store).execute(
        "UPDATE person SET soundex='L000', display_name='Lee '||(id % 977) "
        "WHERE id % ?1 = 0",
        {PEOPLE / SHARING}));
    ok(connection(store).execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?1) "
        "INSERT INTO note(target_kind, target_id, text) SELECT 'person', i, "
        "'The family lived in the parish for many years; the recieved record of ' || i || "
        "' names the farmer and his wyfe.' FROM n",
        {NOTES}));
    ok(connection(store).execute_batch("COMMIT"));
    ok(kvr_store::Store::close_kvr(std::move(store)));
    ok(commands::open_tree(path.string(), state, app));
  }
  ~Window() { ok(commands::close_tree(state, app)); }
  Scratch scratch;
  AppState state;
  HeadlessApp app{&state};
  kivora_app::windows::InvokingLabel calling{"main"};
};

Window& window() {
  static Window shared;
  return shared;
}

void BM_ToolsRelationship100kPeople(benchmark::State& state) {
  auto& w = window();
  for (auto _ : state) {
    // The first person and an ancestor 16 generations up.
    benchmark::DoNotOptimize(ok(kivora_app::tools::tools_relationship(1, 65536, w.state)));
  }
}
BENCHMARK(BM_ToolsRelationship100kPeople)->Unit(benchmark::kMillisecond);

void BM_ToolsSoundex5000Sharing(benchmark::State& state) {
  auto& w = window();
  for (auto _ : state) {
    auto reply = kivora_app::tools::tools_soundex("Lee", w.state);
    if (reply.matches.size() != 200) {
      std::fprintf(stderr, "benchmark: %zu matches\n", reply.matches.size());
      std::exit(1);
    }
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ToolsSoundex5000Sharing)->Unit(benchmark::kMillisecond);

void BM_SpellCheckScan10000Notes(benchmark::State& state) {
  auto& w = window();
  if (kivora_app::spelling::spell_languages().languages.empty()) {
    state.SkipWithError("no dictionary installed");
    return;
  }
  for (auto _ : state) {
    auto found = ok(kivora_app::spelling::spell_check_scan({kvr_store::spelling::SpellArea::notes},
                                                           "en_US", w.state));
    if (found.size() != 2 * NOTES) {
      std::fprintf(stderr, "benchmark: %zu findings\n", found.size());
      std::exit(1);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SpellCheckScan10000Notes)->Unit(benchmark::kMillisecond);

}  // namespace
