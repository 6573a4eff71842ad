// The long-running commands through the shell's handler, each answered from its worker:
// `archive_info` of an archive of 10,000 entries, and the migration view's two steps on the
// generated 100,000- and 1,000,000-person GEDCOM files, `migration_preview` then
// `migration_create`. With KIVORA_BENCH_KEEP_TREE naming a path, the last new tree is copied
// there, and with KIVORA_BENCH_SOURCE naming a GEDCOM file, the 100,000-person benchmark
// migrates that file instead: for comparing the trees of two builds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "generated_gedcom.hpp"
#include "kvr_core/file.hpp"
#include "kvr_zip/writer.hpp"
#include "peak_memory.hpp"
#include "program_allocator.hpp"
#include "run/run.hpp"

namespace {

using namespace kivora_app;
namespace fs = std::filesystem;

std::string path_arg(std::string_view key, const fs::path& path) {
  std::string out = "\"";
  out += key;
  out += "\":";
  kvr_core::json::append_string(out, path.string());
  return out;
}

// One call from the window "main", waiting for its answer; a rejection stops the program.
std::string call(AppState& state, AppHandle& app, std::string command, const std::string& payload) {
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  Invoke invoke;
  invoke.command = std::move(command);
  invoke.payload = *kvr_core::json::parse(payload);
  invoke.label = "main";
  invoke.app = &app;
  invoke.responder = Responder([answer](Answer a) { answer->set_value(std::move(a)); });
  run::deliver(&state, std::move(invoke));
  Answer got = future.get();
  if (!got.ok) {
    fprintf(stderr, "%s\n", got.text.c_str());
    std::abort();
  }
  return std::move(got.text);
}

void ArchiveInfo10k(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  const fs::path path = scratch.path() / "list.zip";
  {
    auto file = kvr_core::file::File::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    auto zip = kvr_zip::ZipWriter::create(std::move(*file));
    const kvr_zip::Bytes content(100, 'x');
    for (int i = 0; i < 10'000; ++i) {
      kvr_zip::SpanReader source(content);
      if (!zip->add_entry("media/file-" + std::to_string(i) + ".jpg", source, content.size())) {
        std::abort();
      }
    }
    auto done = std::move(*zip).finish();
    if (!done || !done->flush()) std::abort();
  }
  AppState state;
  HeadlessApp app(&state);
  const std::string payload = "{" + path_arg("path", path) + "}";
  for (auto _ : bench) benchmark::DoNotOptimize(call(state, app, "archive_info", payload));
}
BENCHMARK(ArchiveInfo10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration previews `source` and makes a new tree of it, which opens in the window.
void preview_then_create(benchmark::State& bench, const fs::path& source, const fs::path& folder) {
  AppState state;
  HeadlessApp app(&state);
  int n = 0;
  for (auto _ : bench) {
    const auto preview = nlohmann::json::parse(
        call(state, app, "migration_preview", "{" + path_arg("path", source) + "}"));
    const fs::path dest = folder / std::to_string(++n) / "Bench.kvr";
    std::string sha;
    kvr_core::json::append_string(sha, preview["sha256"].get<std::string>());
    benchmark::DoNotOptimize(call(state, app, "migration_create",
                                  "{" + path_arg("path", source) + "," +
                                      path_arg("destPath", dest) + ",\"expectedSha256\":" + sha +
                                      "}"));
  }
  bench.counters["peak_MB"] = kvr_bench::peak_resident_bytes() / 1e6;
  if (const char* kept = std::getenv("KIVORA_BENCH_KEEP_TREE")) {
    fs::copy_file(folder / std::to_string(n) / "Bench.kvr", kept,
                  fs::copy_options::overwrite_existing);
  }
}

// A user's file has long been on the disk: one written just now would have the new tree's
// first flushes wait for its own writing out.
const fs::path& on_disk(const fs::path& path) {
  auto opened = kvr_core::file::File::open(path, O_RDONLY);
  if (!opened || !kvr_core::file::flush(*opened)) std::abort();
  return path;
}

void MigrationPreviewThenCreate(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  if (const char* given = std::getenv("KIVORA_BENCH_SOURCE")) {
    preview_then_create(bench, given, scratch.path());
    return;
  }
  const fs::path source =
      on_disk(kvr_bench::write_file(scratch.path() / "generated.ged", kvr_bench::generated_file()));
  preview_then_create(bench, source, scratch.path());
}
BENCHMARK(MigrationPreviewThenCreate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generated file of `people` written at `path` by a child process, so that its text does
// not count in the peak of the process that measures.
fs::path write_generated_in_child(const fs::path& path, int people) {
  const pid_t child = ::fork();
  if (child == 0) {
    kvr_bench::write_file(path, kvr_bench::generated_file(people));
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0) std::abort();
  return on_disk(path);
}

// The same for 1,000,000 people (about 260 MB of GEDCOM, a tree of 1.3 GB).
void MigrationPreviewThenCreateMillion(benchmark::State& bench) {
  kvr_bench::Scratch scratch;
  const fs::path source = write_generated_in_child(scratch.path() / "million.ged", 1'000'000);
  preview_then_create(bench, source, scratch.path());
}
BENCHMARK(MigrationPreviewThenCreateMillion)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
