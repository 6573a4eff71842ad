// The application shell: a command call through the handler, and serving the largest asset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "run/assets.hpp"
#include "run/run.hpp"

namespace {

using namespace kivora_app;

// What the shell does for one call of the page: parse the arguments, dispatch, answer.
void DateCheckInvoke(benchmark::State& bench) {
  AppState state;
  std::string answer;
  for (auto _ : bench) {
    Invoke invoke;
    invoke.command = "date_check";
    invoke.payload = *kvr_core::json::parse(R"({"text":"abt 4 Dec 1820","monthFirst":false})");
    invoke.label = "main";
    invoke.responder = Responder([&answer](Answer a) { answer = std::move(a.text); });
    run::deliver(&state, std::move(invoke));
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(DateCheckInvoke)->Unit(benchmark::kMicrosecond);

void ServeLargestAsset(benchmark::State& bench) {
  assets::Table table = assets::embedded();
  const auto& largest = *std::ranges::max_element(
      table, {}, [](const assets::Asset& asset) { return asset.data.size(); });
  std::size_t bytes = 0;
  for (auto _ : bench) {
    auto response = assets::serve(table, largest.path);
    bytes = response->body.size();
    benchmark::DoNotOptimize(response);
  }
  bench.SetLabel(std::string(largest.path));
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * bytes));
}
BENCHMARK(ServeLargestAsset)->Unit(benchmark::kMillisecond);

}  // namespace
