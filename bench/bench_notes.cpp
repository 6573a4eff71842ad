// Note markup on long notes: ordinary prose with markup, a single long line of openers that
// never close (each opener scans to the end of its line), and a line of deeply nested spans.
#include <benchmark/benchmark.h>

#include <string>

#include "kvr_core/notes.hpp"

namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

void BM_PlainTextProse(benchmark::State& state) {
  const std::string note = repeat("Born in **Leeds**, the *third* child of __John__ and Mary\\*.\n",
                                  static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kvr_core::notes::note_plain_text(note, "markup"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(note.size()));
}
BENCHMARK(BM_PlainTextProse)->Arg(100)->Arg(10000);

void BM_SpellTextUnclosedLine(benchmark::State& state) {
  const std::string note = repeat("*a ", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kvr_core::notes::note_spell_text(note, "markup"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(note.size()));
}
BENCHMARK(BM_SpellTextUnclosedLine)->Arg(1000)->Arg(10000)->Arg(30000);

// A run of stars before a longer run nests spans about three quarters as deep as it is long.
void BM_PlainTextDeepNesting(benchmark::State& state) {
  const auto stars = static_cast<std::size_t>(state.range(0));
  const std::string note = std::string(stars, '*') + "x" + std::string(3 * stars, '*');
  for (auto _ : state) benchmark::DoNotOptimize(kvr_core::notes::note_plain_text(note, "markup"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(note.size()));
}
BENCHMARK(BM_PlainTextDeepNesting)->Arg(1000)->Arg(100000);

}  // namespace
