// Tree documents: creating and seeding a new tree, and opening (validating, migrating check,
// stamping, recording the open) an existing tree of 100,000 people.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kvr_store/store.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_store::Store;

// A private scratch folder, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kvr-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

template <typename T>
T must(kvr_store::Result<T> result) {
  if (!result) {
    std::fprintf(stderr, "bench_store: %s\n", result.error().message().c_str());
    std::exit(1);
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

void BM_CreateTree(benchmark::State& state) {
  Scratch scratch;
  int n = 0;
  for (auto _ : state) {
    const fs::path path = scratch.path() / ("tree-" + std::to_string(n++) + ".kvr");
    Store store = must(Store::create_kvr(path, "Benchmark"));
    state.PauseTiming();
    must(Store::close_kvr(std::move(store)));
    fs::remove(path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateTree)->Unit(benchmark::kMillisecond);

// People with their display data; with `names`, each also gets a name row.
fs::path build_large_tree(const fs::path& folder, int people, bool names) {
  const fs::path path = folder / "large.kvr";
  Store store = must(Store::create_kvr(path, "Large"));
  auto& db = store.db();
  must(db.execute_batch("BEGIN"));
  for (int i = 0; i < people; ++i) {
    must(db.execute(
        "INSERT INTO person(guid, display_name, sex, birth_display, birth_sort, birth_year) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        {"guid-" + std::to_string(i),
         "Given" + std::to_string(i % 977) + " Surname" + std::to_string(i % 4099),
         i % 2 == 0 ? "M" : "F", std::to_string(1700 + i % 300), std::to_string(1700 + i % 300),
         1700 + i % 300}));
    if (!names) continue;
    must(
        db.execute("INSERT INTO person_name(person_id, given, surname, preferred) "
                   "VALUES(?1, ?2, ?3, 1)",
                   {db.last_insert_rowid(), "Given" + std::to_string(i % 977),
                    "Surname" + std::to_string(i % 4099)}));
  }
  must(db.execute_batch("COMMIT"));
  must(Store::close_kvr(std::move(store)));
  return path;
}

void BM_OpenTree100k(benchmark::State& state) {
  Scratch scratch;
  const fs::path path = build_large_tree(scratch.path(), 100000, state.range(0) != 0);
  for (auto _ : state) {
    Store store = must(Store::open_kvr(path));
    state.PauseTiming();
    must(Store::close_kvr(std::move(store)));
    state.ResumeTiming();
  }
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
}
// Argument 0: person rows only; 1: with a name row for each person.
BENCHMARK(BM_OpenTree100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
