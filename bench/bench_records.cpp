// Record access on a tree of 100,000 people: a page of the people list (display and family
// order), a full-text person search, and loading one person's names, facts and notes; and the
// people list's pages on a tree of 1,000,000 people.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "big_tree.hpp"
#include "db/records_db.hpp"
#include "kvr_store/db/bulk_load.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store_testing/connection.hpp"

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
    auto& db = connection(*store_);
    must(db.execute_batch("BEGIN"));
    for (int i = 0; i < PEOPLE; ++i) {
      const std::string given = "Given" + std::to_string(i % 977);
      const std::string surname = "Surname" + std::to_string(i % 4099);
      const std::string year = std::to_string(1700 + i % 300);
      must(db.execute(
          "INSERT INTO person(guid, display_name, sex, birth_display, birth_sort, birth_year,\n"
          "  family_surname, family_given) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
          {"guid-" + std::to_string(i), given + " " + surname, i % 2 == 0 ? "M" : "F", year,
           "00000" + year + "0101", 1700 + i % 300, surname, given}));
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

// A tree of 1,000,000 people with a primary and an alternate name each, loaded in bulk with a
// few statements over all of them, as an import into a new tree loads it; built on first use.
class MillionTree {
 public:
  MillionTree() {
    store_.emplace(must(Store::create_kvr(scratch_.path() / "million.kvr", "Million")));
    auto& db = connection(*store_);
    must(kvr_store::begin_bulk_load(*store_));
    must(db.execute_batch("BEGIN"));
    must(db.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<?1-1)\n"
        "INSERT INTO person(guid, display_name, sex, birth_display, birth_sort, birth_year,\n"
        "  family_surname, family_given)\n"
        "SELECT 'guid-'||i, 'Given'||(i%977)||' Surname'||(i%4099), CASE i%2 WHEN 0 THEN 'M' ELSE "
        "'F' END,\n"
        "  1700+i%300, '00000'||(1700+i%300)||'0101', 1700+i%300, 'Surname'||(i%4099),\n"
        "  'Given'||(i%977) FROM n",
        {MILLION}));
    must(db.execute_batch(
        "INSERT INTO person_name(person_id, kind, given, surname, preferred)\n"
        "SELECT id, 'primary', 'Given'||((id-1)%977), 'Surname'||((id-1)%4099), 1 FROM person;\n"
        "INSERT INTO person_name(person_id, kind, given, surname, preferred)\n"
        "SELECT id, 'alternate', 'Given'||((id-1)%977), 'Alias', 0 FROM person;\n"
        "COMMIT"));
    must(kvr_store::finish_bulk_load(*store_));
  }
  Store& store() { return *store_; }

  static constexpr std::int64_t MILLION = 1000000;

 private:
  kvr_bench::Scratch scratch_;
  std::optional<Store> store_;  // closed before its folder is removed
};

MillionTree& million_tree() {
  static MillionTree shared;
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

// Argument: the offset of the page of 500.
void BM_PeopleListPageFamilyOrder(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    auto page = must(store.list_persons_in("", 500, state.range(0), true, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListPageFamilyOrder)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

// The first page right after a name edit as the person form saves it (names replaced, cached
// columns refreshed, journal entry), the edit included.
void BM_PeopleListPageFamilyOrderAfterEdit(benchmark::State& state) {
  Store& store = tree().store();
  int round = 0;
  for (auto _ : state) {
    const kvr_store::PersonInput input{
        {kvr_core::model::PersonName::simple("Given1", "Edited" + std::to_string(++round % 7))},
        kvr_core::model::Sex::Male,
        false};
    must(kvr_store::editing::update_person(store, 1, input));
    auto page = must(store.list_persons_in("", 500, 0, true, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListPageFamilyOrderAfterEdit)->Unit(benchmark::kMillisecond);

void BM_PeopleListSearchFamilyOrder(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    auto page = must(store.list_persons_in("Surname123", 500, 0, true, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListSearchFamilyOrder)->Unit(benchmark::kMillisecond);

void BM_PeopleListSearch(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    auto page = must(store.list_persons_in("Surname123", 500, 0, false, std::nullopt));
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListSearch)->Unit(benchmark::kMillisecond);

// Arguments: the offset of the page of 500; 1 for the family order, 0 for the display order.
void BM_PeopleListPageMillion(benchmark::State& state) {
  Store& store = million_tree().store();
  for (auto _ : state) {
    auto page =
        must(store.list_persons_in("", 500, state.range(0), state.range(1) != 0, std::nullopt));
    if (page.size() != 500) std::exit(1);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_PeopleListPageMillion)
    ->ArgsProduct({{0, MillionTree::MILLION / 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The people named by one surname (about 25 of them), ranked, through the full-text index.
void BM_FullTextPersonSearch(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    std::vector<kvr_core::model::PersonSummary> found;
    must(connection(store).query(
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
    must(connection(store).query(
        "SELECT id, kind, given, surname, prefix, suffix, nickname, preferred "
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
