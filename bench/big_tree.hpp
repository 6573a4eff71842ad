// Large trees for the store's benchmarks, built in one transaction with plain SQL.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kvr_core/phonetic.hpp"
#include "kvr_store/store.hpp"

namespace kvr_bench {

template <typename T>
T ok(kvr_store::Result<T> result) {
  if (!result) throw std::runtime_error(result.error().message());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

inline std::filesystem::path scratch_folder() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kvr-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// A tree of `people` people, each with a primary name and a birth fact, its cached columns
// current.
inline kvr_store::Store big_tree(const std::filesystem::path& path, std::int64_t people) {
  kvr_store::Store store = ok(kvr_store::Store::create_kvr(path, "Bench"));
  ok(store.db().execute_batch("BEGIN"));
  ok(store.db().execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?1) "
      "INSERT INTO person(guid, display_name, sex) SELECT 'g'||i, 'Person '||i, 'U' FROM n",
      {people}));
  ok(store.db().execute_batch(
      "INSERT INTO person_name(person_id, given, surname) SELECT id, 'Given', 'Surname' FROM "
      "person; INSERT INTO fact(target_kind, target_id, tag, date_text) SELECT 'person', id, "
      "'BIRT', '1900' FROM person"));
  // The cached columns as the names give them, so that edits find them current as in a real
  // tree (the birth facts are not preferred, so no birth is cached).
  ok(store.db().execute(
      "UPDATE person SET display_name='Given Surname', soundex=?1, given_initial='g'",
      {kvr_core::phonetic::soundex("Surname")}));
  ok(store.db().execute_batch("COMMIT"));
  if (!ok(store.person_cache_current(1))) throw std::runtime_error("the cached columns are stale");
  return store;
}

}  // namespace kvr_bench
