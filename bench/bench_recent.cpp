// The application's own state: the tree browser's scan and listing, and loading the state files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "big_tree.hpp"
#include "state/recent.hpp"
#include "trees/documents.hpp"

namespace {

using namespace kivora_app;
namespace fs = std::filesystem;

// Times the tree browser and the state files on data written to a scratch folder beforehand.
// Library creates one-byte documents and a recent list pointing at ten of them; the browser
// benchmark scans the folder and merges both into one listing. The other benchmark fills a
// RecentStore, lets it go out of scope and then loads it again from the same folder in each
// iteration.
void touch_file(const fs::path& path) { std::ofstream(path) << "x"; }

using kvr_bench::Scratch;

// 500 tree documents in 200 folders of the tree folder, ten of them recent.
struct Library {
  Scratch dir;
  std::vector<recent::RecentTreeEntry> recent;
  Library() {
    // The first 100 folders hold three trees and the other 100 hold two, which makes 300 + 200 =
    // 500.
    for (int folder = 0; folder < 200; ++folder) {
      const auto sub = dir.path() / ("Tree " + std::to_string(folder));
      fs::create_directory(sub);
      // A file with another extension in each folder, so the scan also meets entries that are not
      // trees.
      touch_file(sub / "notes.txt");
      for (int tree = 0; tree < (folder < 100 ? 3 : 2); ++tree) {
        touch_file(sub / ("Tree " + std::to_string(folder) + "-" + std::to_string(tree) + ".kvr"));
      }
    }
    for (int i = 0; i < 10; ++i) {
      // Multiples of 7 up to 63 stay within the 200 folders, and each folder has a tree 0, so
      // these paths exist: i = 3 gives "Tree 21/Tree 21-0.kvr".
      const auto path = dir.path() / ("Tree " + std::to_string(i * 7)) /
                        ("Tree " + std::to_string(i * 7) + "-0.kvr");
      recent.push_back({path.string(), "Recent " + std::to_string(i), true, 1700000000});
    }
  }
};

void TreeBrowserScanAndEntries(benchmark::State& bench) {
  Library library;
  std::size_t entries = 0;
  for (auto _ : bench) {
    auto report = documents::scan_library_report(library.dir.path(), true);
    auto listed = documents::browser_entries(library.recent, report.paths, library.recent[3].path);
    entries = listed.size();
    benchmark::DoNotOptimize(listed);
  }
  // The count comes from the last iteration and shows how long the timed listing was.
  bench.SetLabel(std::to_string(entries) + " entries");
}
BENCHMARK(TreeBrowserScanAndEntries)->Unit(benchmark::kMillisecond);

void RecentStoreLoad(benchmark::State& bench) {
  Scratch dir;
  {
    auto store = recent::RecentStore::load(dir.path());
    for (int i = 0; i < 10; ++i)
      store.touch("/home/u/Trees/Tree " + std::to_string(i) + ".kvr", "T");
    recent::PreferenceMap values;
    // Of the 52 values, the 18 whose index divides by 3 are objects and the other 34 are booleans.
    for (int i = 0; i < 52; ++i) {
      values["ui.setting" + std::to_string(i)] =
          i % 3 == 0 ? nlohmann::ordered_json::parse(R"({"width":320,"columns":["name","birth"]})")
                     : nlohmann::ordered_json(i % 2 == 0);
    }
    (void)store.set_user_preferences(values);
    // Trees 0 to 9 were touched above; the other 40 have only a backup record.
    for (int i = 0; i < 50; ++i) {
      recent::BackupRecord record{1700000000,
                                  true,
                                  "auto",
                                  "interval",
                                  "/home/u/Trees/backups/Tree-" + std::to_string(i) + ".kvrb",
                                  std::nullopt,
                                  {"/home/u/Trees/backups/old.kvrb"}};
      store.record_backup("/home/u/Trees/Tree " + std::to_string(i) + ".kvr", record,
                          recent::ChangeMarker{"2026-01-01T00:00:00Z", i});
    }
  }
  for (auto _ : bench) {
    auto store = recent::RecentStore::load(dir.path());
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(RecentStoreLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
