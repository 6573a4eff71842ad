// Two commands as a page makes them, on a tree of 100,000 people: the argument text parsed as
// the shell parses it, the name matched, the arguments read, the body run and its reply written,
// all through the shell's handler. A page of 500 of the person list, and one person's view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/reply.hpp"
#include "run/run.hpp"
#include "trees/tree_life_cycle.hpp"

namespace {

using kvr_bench::ok;
namespace commands = kivora_app::commands;

constexpr std::int64_t PEOPLE = 100000;

struct Window {
  Window() {
    const auto path = scratch.path() / "big.kvr";
    ok(kvr_store::Store::close_kvr(kvr_bench::big_tree(path, PEOPLE)));
    kivora_app::windows::InvokingLabel calling("main");
    ok(commands::open_tree(path.string(), state, app));
  }
  ~Window() {
    kivora_app::windows::InvokingLabel calling("main");
    ok(commands::close_tree(state, app));
  }
  // One call from the window "main"; the size of the reply, or exit on a rejection.
  std::size_t call(std::string_view command, std::string_view payload) {
    kivora_app::Answer answer;
    kivora_app::Invoke in;
    in.command = std::string(command);
    in.payload = ok(kvr_core::json::parse_arguments(payload));
    in.label = "main";
    in.app = &app;
    in.responder = kivora_app::Responder([&](kivora_app::Answer a) { answer = std::move(a); });
    kivora_app::run::invoke_handler(&state, in);
    if (!answer.ok) ok(kivora_app::Reply<void>(std::unexpected(answer.text)));
    return answer.text.size();
  }
  kvr_bench::Scratch scratch;
  kivora_app::AppState state;
  kivora_app::HeadlessApp app{&state};
};

void BM_ListPersonsLimit500ThroughHandler100kPeople(benchmark::State& state) {
  Window window;
  for (auto _ : state) {
    benchmark::DoNotOptimize(window.call("list_persons", R"({"query":"","limit":500})"));
  }
}
BENCHMARK(BM_ListPersonsLimit500ThroughHandler100kPeople)->Unit(benchmark::kMillisecond);

void BM_GetPersonThroughHandler100kPeople(benchmark::State& state) {
  Window window;
  std::int64_t round = 0;
  for (auto _ : state) {
    const auto id = 1 + (round++ * 7919) % PEOPLE;
    benchmark::DoNotOptimize(window.call("get_person", R"({"id":)" + std::to_string(id) + "}"));
  }
}
BENCHMARK(BM_GetPersonThroughHandler100kPeople)->Unit(benchmark::kMillisecond);

}  // namespace
