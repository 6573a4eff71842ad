// The tree commands of one window on trees of 100,000 people: opening a tree, switching the
// window between two trees (the old one checkpointed, verified and closed), and an undo with
// its person refresh and `changed`, and a search for the surname everyone has.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kivora_app/app_handle.hpp"
#include "kivora_app/history_commands.hpp"
#include "kivora_app/tree_life_cycle.hpp"
#include "kvr_store/editing.hpp"

namespace {

namespace fs = std::filesystem;
using kivora_app::AppState;
using kivora_app::HeadlessApp;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::Store;
namespace commands = kivora_app::commands;

constexpr std::int64_t PEOPLE = 100000;

fs::path closed_big_tree(const fs::path& path) {
  ok(Store::close_kvr(big_tree(path, PEOPLE)));
  return path;
}

// The window "main" of an application, with trees of 100,000 people in a scratch folder.
struct Window {
  explicit Window(int trees) {
    for (int i = 0; i < trees; ++i) {
      paths.push_back(closed_big_tree(scratch.path() / (std::to_string(i) + ".kvr")).string());
    }
  }
  Scratch scratch;
  std::vector<std::string> paths;
  AppState state;
  HeadlessApp app{&state};
  kivora_app::windows::InvokingLabel calling{"main"};
};

void BM_OpenTree100kPeople(benchmark::State& state) {
  Window window(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::open_tree(window.paths[0], window.state, window.app)));
    state.PauseTiming();
    ok(commands::close_tree(window.state, window.app));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTree100kPeople)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenTwo100kTrees(benchmark::State& state) {
  Window window(2);
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  std::size_t round = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ok(commands::open_tree(window.paths[++round % 2], window.state, window.app)));
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_SwitchBetweenTwo100kTrees)->Unit(benchmark::kMillisecond);

void BM_UndoWithRefreshAndChanged100kPeople(benchmark::State& state) {
  Window window(1);
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  std::int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto held = kivora_app::windows::lock_document(window.state.store);
      const std::int64_t id = 1 + (round * 7919) % PEOPLE;
      const kvr_store::PersonInput input{
          {kvr_core::model::PersonName::simple("Renamed " + std::to_string(round++), "Surname")},
          kvr_core::model::Sex::Female,
          false};
      ok(kvr_store::editing::update_person(**held, id, input));
    }
    window.app.clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ok(commands::undo(window.state, window.app)));
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_UndoWithRefreshAndChanged100kPeople)->Unit(benchmark::kMillisecond);

// A search with the default limit for "Smith", which one person in `every` is called; 1 gives
// every person the name.
void BM_SearchCommonSurname100kPeople(benchmark::State& state) {
  Window window(1);
  {
    Store store = ok(Store::open_kvr(window.paths[0]));
    ok(store.db().execute("UPDATE person SET display_name='Given Smith' WHERE id % ?1 = 0",
                          {state.range(0)}));
    ok(Store::close_kvr(std::move(store)));
  }
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::search("Smith", std::nullopt, window.state)));
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_SearchCommonSurname100kPeople)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
