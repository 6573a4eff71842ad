// Record access on a tree of 100,000 people: a page of the people list (display and family
// order), a full-text person search, and loading one person's names, facts and notes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kvr_store/db/store.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_store::Store;

constexpr int PEOPLE = 100000;

template <typename T>
T must(kvr_store::Result<T> result) {
  if (!result) {
    std::fprintf(stderr, "bench_records: %s\n", result.error().message().c_str());
    std::exit(1);
  }
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The tree is built once with plain inserts in one transaction and shared by every benchmark;
// its folder is removed at exit.
class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "kvr-bench-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    store_.emplace(must(Store::create_kvr(folder_ / "records.kvr", "Records")));
    build();
  }
  ~Tree() {
    store_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  Store& store() { return *store_; }

 private:
  void build() {
    auto& db = store_->db();
    must(db.execute_batch("BEGIN"));
    for (int i = 0; i < PEOPLE; ++i) {
      const std::string given = "Given" + std::to_string(i % 977);
      const std::string surname = "Surname" + std::to_string(i % 4099);
      const std::string year = std::to_string(1700 + i % 300);
      must(db.execute(
          "INSERT INTO person(guid, display_name, sex, birth_display, birth_sort, birth_year) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
          {"guid-" + std::to_string(i), given + " " + surname, i % 2 == 0 ? "M" : "F", year,
           "00000" + year + "0101", 1700 + i % 300}));
      const std::int64_t id = db.last_insert_rowid();
      must(
          db.execute("INSERT INTO person_name(person_id, kind, given, surname, preferred) "
                     "VALUES(?1, 'primary', ?2, ?3, 1), (?1, 'alternate', ?2, 'Alias', 0)",
                     {id, given, surname}));
      must(db.execute(
          "INSERT INTO fact(target_kind, target_id, tag, date_text, date_sort1, preferred) "
          "VALUES('person', ?1, 'BIRT', ?2, ?3, 1), ('person', ?1, 'DEAT', ?4, ?5, 1), "
          "('person', ?1, 'OCCU', NULL, NULL, 1)",
          {id, year, "00000" + year + "0101", std::to_string(1770 + i % 300),
           "00000" + std::to_string(1770 + i % 300) + "0101"}));
      must(db.execute(
          "INSERT INTO note(target_kind, target_id, text) VALUES('person', ?1, 'A note.')", {id}));
    }
    must(db.execute_batch("COMMIT"));
  }

  fs::path folder_;
  std::optional<Store> store_;
};

Tree& tree() {
  static Tree shared;
  return shared;
}

// Argument: the offset of the page of 500.
void BM_PeopleListPage(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    auto page = must(store.list_persons_in("", 500, state.range(0), false, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListPage)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PeopleListPageFamilyOrder(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    auto page = must(store.list_persons_in("", 500, 0, true, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListPageFamilyOrder)->Unit(benchmark::kMillisecond);

void BM_PeopleListSearch(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    auto page = must(store.list_persons_in("Surname123", 500, 0, false, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListSearch)->Unit(benchmark::kMillisecond);

// The people named by one surname (about 25 of them), ranked, through the full-text index.
void BM_FullTextPersonSearch(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    std::vector<kvr_core::model::PersonSummary> found;
    must(store.db().query(
        "SELECT p.id, p.display_name, p.sex, p.birth_display, p.death_display\n"
        "FROM person_fts JOIN person p ON p.id = person_fts.rowid\n"
        "WHERE person_fts MATCH ?1 ORDER BY rank LIMIT 100",
        {"Surname1234"}, [&](const kvr_store::sqlite::Row& row) -> kvr_store::Result<void> {
          found.push_back(must(kvr_store::person_summary_from_row(row)));
          return {};
        }));
    if (found.empty()) std::exit(1);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FullTextPersonSearch)->Unit(benchmark::kMicrosecond);

void BM_LoadPersonNamesFactsNotes(benchmark::State& state) {
  Store& store = tree().store();
  const LinkTarget person{LinkTargetKind::Person, PEOPLE / 2};
  for (auto _ : state) {
    std::int64_t names = 0;
    must(
        store.db().query("SELECT id, kind, given, surname, prefix, suffix, nickname, preferred "
                         "FROM person_name WHERE person_id = ?1 ORDER BY id",
                         {person.id}, [&](const kvr_store::sqlite::Row&) {
                           ++names;
                           return kvr_store::Result<void>();
                         }));
    auto summary = must(store.person_summary(person.id));
    auto facts = must(store.facts_for(person));
    auto notes = must(store.notes_for(person));
    benchmark::DoNotOptimize(names);
    benchmark::DoNotOptimize(summary);
    benchmark::DoNotOptimize(facts);
    benchmark::DoNotOptimize(notes);
  }
}
BENCHMARK(BM_LoadPersonNamesFactsNotes)->Unit(benchmark::kMicrosecond);

}  // namespace
