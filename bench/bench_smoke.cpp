// The command-line self-test as a user runs it, minus the process start: a whole "self-test"
// run, and tree import mode on the generated 100,000-person GEDCOM file (one import into a new
// tree, two exports) beside the same three steps called directly, so that the mode's own cost
// shows under the same machine load. Run those two one at a time (--benchmark_filter): in one
// process the second comes out faster. The reports go to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_core/file.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/export_preparation.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "program_allocator.hpp"
#include "smoke/smoke.hpp"

namespace {

namespace fs = std::filesystem;

// Standard output sent to /dev/null while the value lives.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    if (auto null = kvr_core::file::File::open("/dev/null", O_WRONLY))
      ::dup2(null->fd(), STDOUT_FILENO);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

void BM_SelfTest(benchmark::State& state) {
  const QuietStdout quiet;
  for (auto _ : state) {
    if (kivora_app::smoke::run({"self-test"}) != kivora_app::smoke::PASSED) std::exit(1);
  }
}
BENCHMARK(BM_SelfTest)->Unit(benchmark::kMillisecond);

// What the mode is measured against: the import and both exports, called directly.
void BM_ImportAndTwoExports(benchmark::State& state) {
  const fs::path& source = kvr_bench::generated_path();
  for (auto _ : state) {
    kvr_bench::Scratch scratch;
    const fs::path tree = scratch.path() / "tree.kvr";
    auto store = kvr_bench::ok(kvr_store::Store::create_kvr(tree, "Bench"));
    kvr_bench::ok(kvr_migrate::gedcom::import_gedcom(store, source));
    // As the mode does: the records read once for both exports, the files written side by side.
    const auto prepared = kvr_bench::ok(kvr_migrate::gedcom::prepare_export(store, {}));
    std::vector<kvr_migrate::gedcom::ReadyExport> ready;
    for (const bool gedcom7 : {false, true}) {
      const auto out = scratch.path() / (gedcom7 ? "out-7.ged" : "out-5.5.1.ged");
      ready.push_back(
          kvr_bench::ok(kvr_migrate::gedcom::ready_export(store, prepared, out.string(), gedcom7)));
    }
    for (auto& written : kvr_migrate::gedcom::write_side_by_side(ready)) kvr_bench::ok(written);
  }
}
BENCHMARK(BM_ImportAndTwoExports)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TreeImportMode(benchmark::State& state) {
  const fs::path& source = kvr_bench::generated_path();
  for (auto _ : state) {
    kvr_bench::Scratch scratch;
    const std::string tree = (scratch.path() / "tree.kvr").string();
    const QuietStdout quiet;
    if (kivora_app::smoke::run({tree, source.string()}) != kivora_app::smoke::PASSED) std::exit(1);
  }
}
BENCHMARK(BM_TreeImportMode)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
