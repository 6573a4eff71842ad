// Reading a generated GEDCOM file of 100,000 people (about 25 MB) into records: decoding,
// parsing into lines and mapping into records, as the import does.
//
// BM_GedcomRead gives the throughput, BM_GedcomReadMarked that of the same file with a
// byte-order mark and an accent near its start, BM_GedcomReadMillion that of the generated
// file of 1,000,000 people (about 260 MB). BM_GedcomReadPeakMemory and
// BM_GedcomReadMillionPeakMemory read their file once and report the process's peak resident
// memory; run each on its own (--benchmark_filter) so that nothing else has raised the peak
// before it. A large file is read on several threads: the throughput is of the wall time, and
// the CPU time is the whole process's.
#include <benchmark/benchmark.h>

#include <string>

#include "generated_gedcom.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/reader.hpp"
#include "peak_memory.hpp"
#include "program_allocator.hpp"

namespace {

const std::string& file() {
  static const std::string bytes = kvr_bench::generated_file();
  return bytes;
}

const std::string& million_file() {
  static const std::string bytes = kvr_bench::generated_file(1'000'000);
  return bytes;
}

// The same file as many programs write it: with a byte-order mark, and a name with an accent
// before most of its text.
const std::string& marked_file() {
  static const std::string bytes = [] {
    std::string text = file();
    text.insert(text.find('\n') + 1, "1 NOTE Zo\xC3\xAB\n");
    return "\xEF\xBB\xBF" + text;
  }();
  return bytes;
}

// As the import reads: the bytes straight into records.
kvr_gedcom::GedcomData read(std::string_view bytes) {
  return *kvr_gedcom::read_gedcom(bytes, false);
}

void read_throughput(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto data = read(bytes);
    benchmark::DoNotOptimize(data.individuals.data());
    // The records' release is the caller's, after the read: not part of its time.
    state.PauseTiming();
    data = kvr_gedcom::GedcomData();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_GedcomRead(benchmark::State& state) { read_throughput(state, file()); }
BENCHMARK(BM_GedcomRead)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_GedcomReadMarked(benchmark::State& state) { read_throughput(state, marked_file()); }
BENCHMARK(BM_GedcomReadMarked)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GedcomReadMillion(benchmark::State& state) { read_throughput(state, million_file()); }
BENCHMARK(BM_GedcomReadMillion)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void read_peak_memory(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto data = read(bytes);
    benchmark::DoNotOptimize(data.individuals.data());
  }
  const double peak_mb = kvr_bench::peak_resident_bytes() / 1e6;
  state.counters["peak_MB"] = peak_mb;
  state.counters["peak_per_file"] = peak_mb * 1e6 / static_cast<double>(bytes.size());
}

void BM_GedcomReadPeakMemory(benchmark::State& state) { read_peak_memory(state, file()); }
BENCHMARK(BM_GedcomReadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GedcomReadMillionPeakMemory(benchmark::State& state) {
  read_peak_memory(state, million_file());
}
BENCHMARK(BM_GedcomReadMillionPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
