// The tree commands of one window on trees of 100,000 people: opening a tree, switching the
// window between two trees (the old one checkpointed, verified and closed), and an undo with
// its person refresh and `changed`, a search for the surname everyone has, and the person
// commands: a page of the person list through the dispatcher (display and family order), adding a
// person with birth, death and note and undoing it, deleting a person with 20 linked records, and
// the Find Individual candidates.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/history_commands.hpp"
#include "commands/person_commands.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"
#include "run/run.hpp"
#include "trees/tree_life_cycle.hpp"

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
    ok(connection(store).execute("UPDATE person SET display_name='Given Smith' WHERE id % ?1 = 0",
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

// One command, JSON in and JSON out through the shell's handler.
void through_dispatcher(benchmark::State& state, const std::string& command,
                        const std::string& arguments) {
  Window window(1);
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  const auto payload = ok(kvr_core::json::parse(arguments));
  const auto list = [&] {
    std::size_t replied = 0;
    kivora_app::Invoke in;
    in.command = command;
    in.payload = payload;
    in.label = "main";
    in.app = &window.app;
    in.responder = kivora_app::Responder([&](kivora_app::Answer a) { replied = a.text.size(); });
    kivora_app::run::invoke_handler(&window.state, in);
    return replied;
  };
  // One call before the timing, so that the timed ones read pages already cached.
  list();
  for (auto _ : state) benchmark::DoNotOptimize(list());
  ok(commands::close_tree(window.state, window.app));
}

// The default page.
void BM_ListPersonsPageThroughDispatcher100kPeople(benchmark::State& state) {
  through_dispatcher(state, "list_persons", R"({"query":""})");
}
BENCHMARK(BM_ListPersonsPageThroughDispatcher100kPeople)->Unit(benchmark::kMillisecond);

// A page of the family order; argument: its offset.
void BM_ListPersonsFamilyPageThroughDispatcher100kPeople(benchmark::State& state) {
  through_dispatcher(
      state, "list_persons",
      R"({"query":"","sort":"family","offset":)" + std::to_string(state.range(0)) + "}");
}
BENCHMARK(BM_ListPersonsFamilyPageThroughDispatcher100kPeople)
    ->Arg(0)
    ->Arg(PEOPLE / 2)
    ->Unit(benchmark::kMillisecond);

// Every person's names, and every person's birth facts: what Find Individual filters.
void BM_FindIndividualCandidatesThroughDispatcher100kPeople(benchmark::State& state) {
  const char* property = state.range(0) == 0 ? "NAME" : "BIRT";
  through_dispatcher(state, "find_individual_candidates",
                     std::string(R"({"property":")") + property + R"("})");
}
BENCHMARK(BM_FindIndividualCandidatesThroughDispatcher100kPeople)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_CreatePersonAndUndo100kPeople(benchmark::State& state) {
  Window window(1);
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::create_person(
        "Karen", "Blixen", "F", "17 apr 1885", "Rungsted, Denmark", "7 sep 1962",
        "Rungsted, Denmark", "Writer", window.state, window.app)));
    benchmark::DoNotOptimize(ok(commands::undo(window.state, window.app)));
    state.PauseTiming();
    window.app.clear();
    state.ResumeTiming();
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_CreatePersonAndUndo100kPeople)->Unit(benchmark::kMillisecond);

// A person with 20 notes, under the confirmation threshold, deleted with the usage check.
void BM_DeletePersonWith20Links100kPeople(benchmark::State& state) {
  Window window(1);
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  for (auto _ : state) {
    state.PauseTiming();
    std::int64_t id = 0;
    {
      auto held = kivora_app::windows::lock_document(window.state.store);
      Store& store = **held;
      id = ok(kvr_store::editing::create_person(
          store, {{kvr_core::model::PersonName::simple("Ann", "Lee")}, {}, false}));
      for (int i = 0; i < 20; ++i) {
        ok(kvr_store::editing::add_note_with(store, {kvr_core::model::LinkTargetKind::Person, id},
                                             "note", "", false, "plain"));
      }
    }
    window.app.clear();
    state.ResumeTiming();
    ok(commands::delete_person(id, window.state, window.app));
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_DeletePersonWith20Links100kPeople)->Unit(benchmark::kMillisecond);

// The person view of one person, and the ancestor chart at its deepest, on 100,000 people.
void BM_GetPerson100kPeople(benchmark::State& state) {
  Window window(1);
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  std::int64_t round = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::get_person(1 + (round++ * 7919) % PEOPLE, window.state)));
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_GetPerson100kPeople)->Unit(benchmark::kMillisecond);

// Person 1 with a full pedigree: person i is the child of persons 2i and 2i+1.
void BM_AncestorTree8Generations100kPeople(benchmark::State& state) {
  Window window(1);
  {
    Store store = ok(Store::open_kvr(window.paths[0]));
    ok(connection(store).execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<511) "
        "INSERT INTO relationship(id, person1_id, person2_id) SELECT i, 2*i, 2*i+1 FROM n; "
        "INSERT INTO child_link(child_id, relationship_id, preferred) "
        "SELECT id, id, 1 FROM relationship"));
    ok(Store::close_kvr(std::move(store)));
  }
  ok(commands::open_tree(window.paths[0], window.state, window.app));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(commands::ancestor_tree(1, 8u, window.state)));
  }
  ok(commands::close_tree(window.state, window.app));
}
BENCHMARK(BM_AncestorTree8Generations100kPeople)->Unit(benchmark::kMillisecond);

}  // namespace
