// What the benchmarks share: scratch folders, failing loudly, and large trees built in one
// transaction with plain SQL.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>

#include "kvr_core/phonetic.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_bench {

namespace fs = std::filesystem;

// A private scratch folder, removed with the object.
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
T ok(std::expected<T, E> result) {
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

// A tree of `people` people, each with a primary name and a birth fact, its cached columns
// current.
inline kvr_store::Store big_tree(const std::filesystem::path& path, std::int64_t people) {
  kvr_store::Store store = ok(kvr_store::Store::create_kvr(path, "Bench"));
  ok(connection(store).execute_batch("BEGIN"));
  ok(connection(store).execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?1) "
      "INSERT INTO person(guid, display_name, sex) SELECT 'g'||i, 'Person '||i, 'U' FROM n",
      {people}));
  ok(connection(store).execute_batch(
      "INSERT INTO person_name(person_id, given, surname) SELECT id, 'Given', 'Surname' FROM "
      "person; INSERT INTO fact(target_kind, target_id, tag, date_text) SELECT 'person', id, "
      "'BIRT', '1900' FROM person"));
  // The cached columns as the names give them, so that edits find them current as in a real
  // tree (the birth facts are not preferred, so no birth is cached).
  ok(connection(store).execute(
      "UPDATE person SET display_name='Given Surname', soundex=?1, given_initial='g',\n"
      "  family_surname='Surname', family_given='Given'",
      {kvr_core::phonetic::soundex("Surname")}));
  ok(connection(store).execute_batch("COMMIT"));
  if (!ok(store.person_cache_current(1))) {
    std::fprintf(stderr, "benchmark: the cached columns are stale\n");
    std::exit(1);
  }
  return store;
}

// A tree of `people` people in one binary pedigree, person k the child of persons 2k and 2k+1
// (one preferred parent link each), with births spread over 1700 to 1999.
inline kvr_store::Store pedigree_tree(const std::filesystem::path& path, std::int64_t people) {
  kvr_store::Store store = big_tree(path, people);
  ok(connection(store).execute_batch("BEGIN"));
  ok(connection(store).execute("UPDATE fact SET date_text = CAST(1700 + target_id % 300 AS TEXT)"));
  ok(connection(store).execute(
      "INSERT INTO relationship(id, person1_id, person2_id, order1, order2) "
      "SELECT id, 2 * id, 2 * id + 1, 1, 1 FROM person WHERE 2 * id + 1 <= ?1",
      {people}));
  ok(connection(store).execute_batch(
      "INSERT INTO child_link(child_id, relationship_id, preferred) "
      "SELECT id, id, 1 FROM relationship; COMMIT"));
  return store;
}

// Adds `people` persons with their display data in one transaction; with `names`, each also
// gets a name row, and the family order's key follows it.
inline void add_people(kvr_store::Store& store, int people, bool names) {
  auto& db = connection(store);
  ok(db.execute_batch("BEGIN"));
  for (int i = 0; i < people; ++i) {
    const std::string given = "Given" + std::to_string(i % 977);
    const std::string surname = "Surname" + std::to_string(i % 4099);
    const std::string display = given + " " + surname;
    ok(db.execute(
        "INSERT INTO person(guid, display_name, sex, birth_display, birth_sort, birth_year,\n"
        "  family_surname, family_given) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        {"guid-" + std::to_string(i), display, i % 2 == 0 ? "M" : "F",
         std::to_string(1700 + i % 300), std::to_string(1700 + i % 300), 1700 + i % 300,
         names ? surname : display, names ? given : ""}));
    if (!names) continue;
    ok(db.execute(
        "INSERT INTO person_name(person_id, given, surname, preferred) VALUES(?1, ?2, ?3, 1)",
        {db.last_insert_rowid(), given, surname}));
  }
  ok(db.execute_batch("COMMIT"));
}

}  // namespace kvr_bench
