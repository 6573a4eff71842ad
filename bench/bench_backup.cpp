// Backups of a tree of 100,000 people: writing one (with and without 200 MB of media),
// verifying it as backup_info does, restoring it, and scanning a folder of its automatic
// backups once their checks are cached.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backup/auto_backup.hpp"
#include "backup/backup.hpp"
#include "big_tree.hpp"
#include "kvr_store/db/store.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_store::Store;
namespace backup = kivora_app::backup;

using kvr_bench::ok;
using kvr_bench::Scratch;

// 100,000 people with a name each, and `media_files` photos of 1 MB (incompressible, like
// real photos) named by the tree.
Store build_tree(const fs::path& path, int media_files) {
  Store store = ok(Store::create_kvr(path, "Large"));
  kvr_bench::add_people(store, 100000, true);
  fs::create_directories(path.parent_path() / "media");
  std::mt19937_64 random(42);
  std::string photo(1 << 20, '\0');
  for (int i = 0; i < media_files; ++i) {
    for (char& c : photo) c = static_cast<char>(random());
    const std::string name = "media/photo-" + std::to_string(i) + ".jpg";
    std::ofstream(path.parent_path() / name, std::ios::binary) << photo;
    ok(store.add_media_file(name, std::nullopt));
  }
  return store;
}

void BM_Backup100k(benchmark::State& state) {
  Scratch scratch;
  const fs::path tree = scratch.path() / "tree" / "large.kvr";
  fs::create_directories(tree.parent_path());
  Store store = build_tree(tree, static_cast<int>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    const fs::path out = scratch.path() / ("b" + std::to_string(n++) + ".kvrb");
    ok(backup::create_backup_as(store, tree, out, true, false));
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Backup100k)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

// backup_info and restore of the backup without media.
void BM_InfoAndRestore100k(benchmark::State& state) {
  Scratch scratch;
  const fs::path tree = scratch.path() / "large.kvr";
  Store store = build_tree(tree, 0);
  const fs::path archive = scratch.path() / "large.kvrb";
  ok(backup::create_backup_as(store, tree, archive, false, false));
  const bool restore = state.range(0) != 0;
  int n = 0;
  for (auto _ : state) {
    if (restore) {
      const fs::path out = scratch.path() / ("r" + std::to_string(n++) + ".kvr");
      ok(backup::restore_backup(archive, out, true));
      state.PauseTiming();
      fs::remove(out);
      state.ResumeTiming();
    } else {
      ok(backup::backup_info(archive.string()));
    }
  }
}
BENCHMARK(BM_InfoAndRestore100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Five automatic backups, scanned once to fill the cache; each timed scan hashes every file
// again but restores none.
void BM_ScanFiveCached100k(benchmark::State& state) {
  namespace auto_backup = kivora_app::auto_backup;
  Scratch scratch;
  const fs::path tree = scratch.path() / "large.kvr";
  Store store = build_tree(tree, 0);
  const std::string tree_id = *ok(store.get_metadata("tree_id"));
  const fs::path folder = auto_backup::auto_backup_dir(tree, {});
  fs::create_directories(folder);
  for (std::uint64_t time = 1; time <= 5; ++time) {
    const fs::path path = folder / auto_backup::auto_backup_name("large", time, 1);
    ok(backup::create_backup_as(store, tree, path, false, true));
  }
  if (auto_backup::scan_auto_backups(folder, tree, tree_id).verified.size() != 5) std::abort();
  for (auto _ : state)
    benchmark::DoNotOptimize(auto_backup::scan_auto_backups(folder, tree, tree_id));
}
BENCHMARK(BM_ScanFiveCached100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
