// The window commands that work on a whole tree of 100,000 people: the backup status with five
// automatic backups whose checks are cached, saving the tree as a new file that the window then
// shows, adding a 64 MiB file to it, and the tree browser over a library of 500 trees.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backup/backup_commands.hpp"
#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/media_async_commands.hpp"
#include "state/recent.hpp"
#include "trees/tree_browser.hpp"
#include "trees/tree_life_cycle.hpp"

namespace {

namespace fs = std::filesystem;
using kivora_app::AppState;
using kivora_app::HeadlessApp;
using kvr_bench::ok;
using kvr_bench::Scratch;
namespace commands = kivora_app::commands;

constexpr std::int64_t PEOPLE = 100000;

// The window "main" showing a tree of 100,000 people, with an application data folder and no
// automatic backups of its own (none runs when the tree is let go).
struct Window {
  Window() {
    ok(kvr_store::Store::close_kvr(kvr_bench::big_tree(tree, PEOPLE)));
    *state.recent.lock() = kivora_app::recent::RecentStore::load(scratch.path() / "appdata");
    ok(state.recent.lock()->set_user_preferences({{"backup.auto", false}}));
    ok(commands::open_tree(tree.string(), state, app));
  }
  Scratch scratch;
  fs::path tree = scratch.path() / "Tree.kvr";
  AppState state;
  HeadlessApp app{&state};
  kivora_app::windows::InvokingLabel calling{"main"};
};

void BM_BackupStatusFiveBackups100kPeople(benchmark::State& state) {
  Window window;
  for (int i = 0; i < 5; ++i) ok(commands::auto_backup_now(window.state));
  ok(commands::backup_status(window.state));  // the checks are cached from here on
  for (auto _ : state) benchmark::DoNotOptimize(ok(commands::backup_status(window.state)));
}
BENCHMARK(BM_BackupStatusFiveBackups100kPeople)->Unit(benchmark::kMillisecond);

void BM_SaveTreeAs100kPeople(benchmark::State& state) {
  Window window;
  int round = 0;
  for (auto _ : state) {
    const fs::path copy = window.scratch.path() / ("copy-" + std::to_string(++round) + ".kvr");
    benchmark::DoNotOptimize(ok(commands::save_tree_as(copy.string(), window.state, window.app)));
  }
}
BENCHMARK(BM_SaveTreeAs100kPeople)->Unit(benchmark::kMillisecond);

void BM_MediaAdd64MiB100kPeople(benchmark::State& state) {
  Window window;
  const fs::path source = window.scratch.path() / "film.mp4";
  std::string bytes(64 << 20, 'x');
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bytes.replace(0, 16, std::to_string(1000000000000000 + ++round));  // new contents each time
    std::ofstream(source, std::ios::binary | std::ios::trunc) << bytes;
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        ok(commands::media_add(source.string(), std::nullopt, std::nullopt, std::nullopt, "main",
                               window.state, window.app)));
  }
}
BENCHMARK(BM_MediaAdd64MiB100kPeople)->Unit(benchmark::kMillisecond);

void BM_TreeBrowser500Trees(benchmark::State& state) {
  Window window;
  const fs::path library = window.scratch.path() / "library";
  for (int i = 0; i < 500; ++i) {
    const fs::path folder = library / ("family-" + std::to_string(i % 50));
    fs::create_directories(folder);
    std::ofstream(folder / ("tree-" + std::to_string(i) + ".kvr")) << "x";
  }
  ok(window.state.recent.lock()->set_user_preferences(
      {{"general.defaultTreeFolder", library.string()}}));
  for (auto _ : state) benchmark::DoNotOptimize(ok(commands::tree_browser(window.state)));
}
BENCHMARK(BM_TreeBrowser500Trees)->Unit(benchmark::kMillisecond);

}  // namespace
