// The media and place commands of one window: importing a 64 MiB file with its hash and
// flushes, the media list of 10,000 items (one stat each), a repair preview of 5,000 missing
// items against a folder of 10,000 files without content hashes, the offline place search, and
// the usage of a place that 10,000 facts name.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "big_tree.hpp"
#include "commands/app_handle.hpp"
#include "commands/media.hpp"
#include "commands/media_repair.hpp"
#include "commands/media_workspace.hpp"
#include "commands/place_workspace.hpp"
#include "kvr_store_testing/connection.hpp"
#include "trees/tree_life_cycle.hpp"
#include "trees/windows.hpp"

namespace {

namespace fs = std::filesystem;
using kivora_app::AppState;
using kivora_app::HeadlessApp;
using kvr_bench::ok;
using kvr_bench::Scratch;
namespace commands = kivora_app::commands;

// Times the commands against real files and a real store in a scratch folder, with set-up kept
// outside the measured loops. Apart from the import and the place search, the benchmarks hand a
// Window a function that fills a new store. The Window closes that store, opens its file again
// through the open command and keeps the state that the measured calls read. Media files are
// written after that, beside the tree.
constexpr int ITEMS = 10000;
constexpr int MISSING = 5000;
constexpr int FOLDER_FILES = 10000;

// Adding 100000 keeps the number at six digits for the indices used here, so the names have one
// length and sort like i: 0 gives file100000.jpg and 9999 gives file109999.jpg.
std::string name_of(int i) { return "file" + std::to_string(100000 + i) + ".jpg"; }

// The window "main" with a tree that `fill` wrote rows into first.
struct Window {
  template <typename Fill>
  explicit Window(Fill&& fill) {
    const fs::path tree = scratch.path() / "tree.kvr";
    {
      // The store has its own scope and is closed before open_tree opens the same file.
      kvr_store::Store store = ok(kvr_store::Store::create_kvr(tree, "Bench"));
      fill(store);
      ok(kvr_store::Store::close_kvr(std::move(store)));
    }
    ok(commands::open_tree(tree.string(), state, app));
  }
  // Members are destroyed in reverse order, so the state goes before the folder that holds its
  // tree. The app keeps a pointer to the state, which is therefore declared above it, and the
  // label is in place before the constructor body calls open_tree.
  Scratch scratch;
  AppState state;
  HeadlessApp app{&state};
  kivora_app::windows::InvokingLabel calling{"main"};
};

void BM_ImportMediaFile64MiB(benchmark::State& state) {
  Scratch scratch;
  const fs::path source = scratch.path() / "film.mp4";
  {
    // The fixed seed gives the same bytes on each run.
    std::mt19937_64 random(42);
    std::ofstream out(source, std::ios::binary);
    // 65,536 words of 8 bytes make a block of 512 KiB, so 128 blocks fill 64 MiB and the file ends
    // right at the size limit.
    std::vector<std::uint64_t> block(1 << 16);
    for (std::uint64_t written = 0; written < kivora_app::media::MEDIA_SIZE_LIMIT;
         written += block.size() * 8) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
    }
  }
  const fs::path tree = scratch.path() / "tree";
  for (auto _ : state) {
    auto copy = ok(kivora_app::media::import_media_file(source, tree));
    state.PauseTiming();
    // Dropped while the timer is paused, so that the next iteration does not start with the
    // earlier copy in place.
    kivora_app::media::discard_copy(tree, copy.file_name);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kivora_app::media::MEDIA_SIZE_LIMIT));
}
// Wall-clock time, since waiting for the disk during a flush uses hardly any CPU time.
BENCHMARK(BM_ImportMediaFile64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListMedia10kItems(benchmark::State& state) {
  Window window([](kvr_store::Store& store) {
    ok(connection(store).execute_batch("BEGIN"));
    for (int i = 0; i < ITEMS; ++i)
      ok(connection(store).execute(
          "INSERT INTO media_item(file_name, caption, guid) VALUES(?1,?2,?3)",
          {"media/" + name_of(i), "Caption " + std::to_string(i % 977), std::to_string(i)}));
    ok(connection(store).execute_batch("COMMIT"));
  });
  fs::create_directory(window.scratch.path() / "media");
  // Only the even items get a file, so half of the stats find one and half do not.
  for (int i = 0; i < ITEMS; i += 2)
    std::ofstream(window.scratch.path() / "media" / name_of(i)) << i;
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kivora_app::workspaces::list_media(window.state)));
}
BENCHMARK(BM_ListMedia10kItems)->Unit(benchmark::kMillisecond);

void BM_RepairPreview5kMissingIn10kFiles(benchmark::State& state) {
  Window window([](kvr_store::Store& store) {
    ok(connection(store).execute_batch("BEGIN"));
    // Doubling i gives the even names up to file109998.jpg, which the folder below holds as well,
    // while its 5,000 odd names match no item. Nothing creates old/, so the stored paths lead
    // nowhere.
    for (int i = 0; i < MISSING; ++i)
      ok(connection(store).execute("INSERT INTO media_item(file_name, guid) VALUES(?1,?2)",
                                   {"old/" + name_of(i * 2), std::to_string(i)}));
    ok(connection(store).execute_batch("COMMIT"));
  });
  const fs::path folder = window.scratch.path() / "found";
  fs::create_directory(folder);
  for (int i = 0; i < FOLDER_FILES; ++i) std::ofstream(folder / name_of(i)) << i;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ok(kivora_app::place_media::media_repair_preview(folder.string(), window.state)));
}
BENCHMARK(BM_RepairPreview5kMissingIn10kFiles)->Unit(benchmark::kMillisecond);

void BM_LocalPlaceSearch(benchmark::State& state) {
  benchmark::DoNotOptimize(kivora_app::place_media::local_place_search("Paris"));  // the index
  const char* queries[] = {"Springfield", "Paris, Texas", "San Jose", "Qqqzzx, Denmark"};
  // The queries take turns, so the reported time is a mean over the four texts.
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(kivora_app::place_media::local_place_search(queries[i++ % 4]));
}
BENCHMARK(BM_LocalPlaceSearch)->Unit(benchmark::kMicrosecond);

void BM_PlaceUsage10kFacts(benchmark::State& state) {
  Window window([](kvr_store::Store& store) {
    kvr_bench::add_people(store, ITEMS, true);
    ok(connection(store).execute(
        "INSERT INTO place(name, display_name) VALUES('Bergen','Bergen')"));
    // Read before the next insert, which would replace it with the row id of a fact.
    const auto place = connection(store).last_insert_rowid();
    ok(connection(store).execute(
        "INSERT INTO fact(target_kind,target_id,tag,date_text,date_sort1,place_id) "
        "SELECT 'person', id, 'BIRT', '1900', '1900', ?1 FROM person",
        {place}));
  });
  // The id 1 relies on Bergen being the first place added to the new tree.
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kivora_app::workspaces::place_usage(1, window.state)));
}
BENCHMARK(BM_PlaceUsage10kFacts)->Unit(benchmark::kMillisecond);

}  // namespace
