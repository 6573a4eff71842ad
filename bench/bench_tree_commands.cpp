// The tree commands of one window on trees of 100,000 people: opening a tree, switching the
// window between two trees (the old one checkpointed, verified and closed), and an undo with
// its person refresh and `changed`.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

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

void BM_OpenTree100kPeople(benchmark::State& state) {
  const Scratch scratch;
  const std::string path = closed_big_tree(scratch.path() / "a.kvr").string();
  AppState app_state;
  HeadlessApp app(&app_state);
  kivora_app::windows::InvokingLabel calling("main");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::open_tree(path, app_state, app)));
    state.PauseTiming();
    ok(commands::close_tree(app_state, app));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTree100kPeople)->Unit(benchmark::kMillisecond);

void BM_SwitchBetweenTwo100kTrees(benchmark::State& state) {
  const Scratch scratch;
  const std::string paths[] = {closed_big_tree(scratch.path() / "a.kvr").string(),
                               closed_big_tree(scratch.path() / "b.kvr").string()};
  AppState app_state;
  HeadlessApp app(&app_state);
  kivora_app::windows::InvokingLabel calling("main");
  ok(commands::open_tree(paths[0], app_state, app));
  std::size_t round = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::open_tree(paths[++round % 2], app_state, app)));
  }
  ok(commands::close_tree(app_state, app));
}
BENCHMARK(BM_SwitchBetweenTwo100kTrees)->Unit(benchmark::kMillisecond);

void BM_UndoWithRefreshAndChanged100kPeople(benchmark::State& state) {
  const Scratch scratch;
  const std::string path = closed_big_tree(scratch.path() / "a.kvr").string();
  AppState app_state;
  HeadlessApp app(&app_state);
  kivora_app::windows::InvokingLabel calling("main");
  ok(commands::open_tree(path, app_state, app));
  std::int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto held = kivora_app::windows::lock_document(app_state.store);
      const std::int64_t id = 1 + (round * 7919) % PEOPLE;
      const kvr_store::PersonInput input{
          {kvr_core::model::PersonName::simple("Renamed " + std::to_string(round++), "Surname")},
          kvr_core::model::Sex::Female,
          false};
      ok(kvr_store::editing::update_person(**held, id, input));
    }
    app.clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ok(commands::undo(app_state, app)));
  }
  ok(commands::close_tree(app_state, app));
}
BENCHMARK(BM_UndoWithRefreshAndChanged100kPeople)->Unit(benchmark::kMillisecond);

}  // namespace
