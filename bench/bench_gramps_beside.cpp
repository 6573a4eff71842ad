// Gramps' command-line import of the generated 10,000-person GEDCOM file beside ours, in turns
// in one run so that both meet the same machine load: Gramps (a separate genealogy program,
// used here only as a peer) imports the file into a new family tree of its own, with its
// interpreter's start; ours is `import_gedcom` into a new tree with its close. The counter
// `ratio` is Gramps' wall time over ours. Skipped where Gramps is not installed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `argv` with HOME set to `home`, so that Gramps keeps its trees there; true when it
// ran and exited with 0.
bool run(std::vector<std::string> argv, const fs::path& home) {
  std::vector<std::string> env = {"HOME=" + home.string(), "LANG=C.UTF-8"};
  for (char** each = environ; *each != nullptr; ++each) {
    const std::string_view entry(*each);
    if (!entry.starts_with("HOME=") && !entry.starts_with("LANG=")) env.emplace_back(entry);
  }
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_GrampsBesideOurs(benchmark::State& state) {
  kvr_bench::Scratch scratch;
  const fs::path source =
      kvr_bench::write_file(scratch.path() / "people.ged", kvr_bench::generated_file(10'000));
  if (!run({"gramps", "-v"}, scratch.path())) {
    state.SkipWithError("Gramps is not installed");
    return;
  }
  double ours = 0, theirs = 0;
  int round = 0;
  for (auto _ : state) {
    const fs::path tree = scratch.path() / ("tree" + std::to_string(++round) + ".kvr");
    auto start = Clock::now();
    auto store = kvr_bench::ok(kvr_store::Store::create_kvr(tree, "Bench"));
    kvr_bench::ok(kvr_migrate::gedcom::import_gedcom(store, source));
    kvr_bench::ok(kvr_store::Store::close_kvr(std::move(store)));
    ours += seconds_since(start);

    const fs::path home = scratch.path() / ("home" + std::to_string(round));
    fs::create_directories(home);
    start = Clock::now();
    if (!run({"gramps", "-y", "-C", "bench", "-i", source.string()}, home)) {
      state.SkipWithError("Gramps' import failed");
      return;
    }
    theirs += seconds_since(start);
  }
  const auto rounds = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ours / rounds;
  state.counters["gramps_s"] = theirs / rounds;
  state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_GrampsBesideOurs)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
