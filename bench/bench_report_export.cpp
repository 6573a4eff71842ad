// Report and chart files: the crash-safe writer on a 64 MiB image, and a 16 MiB PDF as the page
// sends it, its bytes a JSON array of integers, from the argument text to the written file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kvr_core/json_writer.hpp"
#include "peak_memory.hpp"
#include "reports/report_export.hpp"
#include "run/run.hpp"

namespace {

using namespace kivora_app;

// size must be at least 15, room for the 9-byte start and the 6-byte end without overlap; a much
// smaller one would make the copies write outside the vector.
std::vector<std::uint8_t> pdf_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t seed = 12345;
  for (auto& b : bytes) {
    seed = seed * 1664525 + 1013904223;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  const std::string_view start = "%PDF-1.7\n";
  const std::string_view end = "%%EOF\n";
  std::ranges::copy(start, bytes.begin());
  std::ranges::copy(end, bytes.end() - static_cast<std::ptrdiff_t>(end.size()));
  return bytes;
}

void WriteExportFile64MiB(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  const auto bytes = pdf_bytes(64 << 20);
  int n = 0;
  for (auto _ : bench) {
    // A new name for each iteration, so no write meets a file left by an earlier one.
    const auto target = scratch.path() / ("report-" + std::to_string(n++) + ".pdf");
    kvr_bench::ok(reports::write_export_file(target, bytes, false));
    // Deleting is not part of the measured write, but it has to happen, or every iteration would
    // leave 64 MiB on the disk.
    bench.PauseTiming();
    std::filesystem::remove(target);
    bench.ResumeTiming();
  }
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(WriteExportFile64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReportExportPdf16MiBThroughTheHandler(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  const auto target = scratch.path() / "book.pdf";
  std::string args = "{\"path\":";
  kvr_core::json::append_string(args, target.string());
  args += ",\"bytes\":";
  kvr_core::json::append_bytes(args, pdf_bytes(16 << 20));
  args += ",\"overwrite\":true}";
  AppState state;
  for (auto _ : bench) {
    // The payload is moved away with the invoke, so the text is parsed again in every iteration
    // and that parsing is part of the measured time.
    Invoke invoke;
    invoke.command = "report_export_pdf";
    invoke.payload = kvr_bench::ok(kvr_core::json::parse_arguments(args));
    invoke.label = "main";
    Answer answer;
    // The responder writes to a local by reference, so it must be called before the iteration
    // ends; the check below reads the answer as soon as deliver returns.
    invoke.responder = Responder([&answer](Answer a) { answer = std::move(a); });
    run::deliver(&state, std::move(invoke));
    if (!answer.ok) bench.SkipWithError(answer.text.c_str());
  }
  // The text is far larger than the 16 MiB it carries: a byte takes one to three digits and a
  // separator, so 255 costs four characters.
  bench.counters["args_MiB"] = static_cast<double>(args.size()) / (1024.0 * 1024.0);
  bench.counters["peak_MiB"] = kvr_bench::peak_resident_bytes() / (1024.0 * 1024.0);
}
BENCHMARK(ReportExportPdf16MiBThroughTheHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
