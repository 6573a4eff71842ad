// What several benchmarks share: a scratch folder and a tree of many people.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kvr_store/store.hpp"

namespace bench {

namespace fs = std::filesystem;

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

// The value, or the failure's message and exit.
template <typename T, typename E>
T must(std::expected<T, E> result) {
  if (!result) {
    if constexpr (requires { result.error().message(); }) {
      std::fprintf(stderr, "benchmark: %s\n", result.error().message().c_str());
    } else {
      std::fprintf(stderr, "benchmark: %s\n", std::string(result.error()).c_str());
    }
    std::exit(1);
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Adds `people` persons with their display data in one transaction; with `names`, each also
// gets a name row.
inline void add_people(kvr_store::Store& store, int people, bool names) {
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
    must(db.execute(
        "INSERT INTO person_name(person_id, given, surname, preferred) VALUES(?1, ?2, ?3, 1)",
        {db.last_insert_rowid(), "Given" + std::to_string(i % 977),
         "Surname" + std::to_string(i % 4099)}));
  }
  must(db.execute_batch("COMMIT"));
}

}  // namespace bench
