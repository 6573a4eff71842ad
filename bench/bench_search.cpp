// The search box, duplicate matching, Find Individual's candidates, the family view, the
// descendants chart and the typing aids on one tree of 100,000 people with varied names, 5,000
// places and 2,000 sources. Inside
// it, one family of 8 generations below its root (3,496 descendants and their 1,552 spouses).
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "big_tree.hpp"
#include "kvr_store/people/preference_data.hpp"
#include "kvr_store/people/queries.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using kvr_bench::ok;
using kvr_store::Store;

constexpr int PEOPLE = 100'000;
// Children of each descendant, generation by generation below the root.
constexpr std::array<int, 8> BRANCHING = {3, 3, 3, 2, 3, 2, 3, 2};

constexpr std::array<const char*, 24> GIVEN = {
    "Mary",   "John",  "Margaret",  "William", "Elizabeth", "James",  "Sarah", "Thomas",
    "Ann",    "Henry", "Martha",    "George",  "Jane",      "Robert", "Alice", "Charles",
    "Marion", "Peter", "Catherine", "Edward",  "Agnes",     "Samuel", "Eliza", "Joseph"};
constexpr std::array<const char*, 20> STEMS = {"Ash", "Birch", "Cole", "Dun", "Ell", "Fair", "Gar",
                                               "Hal", "Ing",   "Jar",  "Kel", "Lan", "Mor",  "Nor",
                                               "Ost", "Pen",   "Quin", "Ros", "Sut", "Tam"};
constexpr std::array<const char*, 10> ENDINGS = {"ton", "ley",  "ford", "wood",  "by",
                                                 "ham", "well", "son",  "field", "more"};
constexpr std::array<const char*, 8> OCCUPATIONS = {"Farmer", "Farm labourer", "Miner",   "Weaver",
                                                    "Mason",  "Carpenter",     "Teacher", "Clerk"};

// Fills the store in one transaction. The family goes in first, so the root takes id 1, on which
// root() relies, and the loop then adds unrelated people up to the total. Places and sources come
// last and depend on nothing before them.
class Tree {
 public:
  Tree() : store_(ok(Store::create_kvr(scratch_.path() / "search.kvr", "Search"))) {
    ok(connection(store_).execute_batch("BEGIN"));
    build_family();
    while (people_ < PEOPLE) add_person();
    build_places_and_sources();
    ok(connection(store_).execute_batch("COMMIT"));
  }
  Store& store() { return store_; }
  std::int64_t root() const { return 1; }
  // A child of the root: parents, siblings, a couple with children.
  std::int64_t first_child() const { return first_child_; }

 private:
  // Adds a person with one preferred name and one occupation and returns the new id. The values
  // follow from the running count alone, so every run builds the same tree.
  std::int64_t add_person() {
    const int i = people_++;
    const std::string given = GIVEN[(i * 7) % GIVEN.size()];
    // The stem changes with each person and the ending after every 20, which gives 200 surnames
    // before they repeat. For i = 21 the name is William Birchley: 21 * 7 % 24 is 3, and stem and
    // ending are both number 1. A full name returns every 600 people, so 167 of them are Mary
    // Ashton.
    const std::string surname =
        std::string(STEMS[i % STEMS.size()]) + ENDINGS[(i / STEMS.size()) % ENDINGS.size()];
    // 37 shares no factor with 300, so the years go through all of 1700 to 1999 before one
    // repeats.
    const std::int64_t year = 1700 + (i * 37) % 300;
    auto& db = connection(store_);
    ok(db.execute(
        "INSERT INTO person(guid, display_name, sex, birth_display, birth_year, soundex,\n"
        "given_initial, family_surname, family_given) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
        {"guid-" + std::to_string(i), given + " " + surname, i % 2 == 0 ? "M" : "F",
         std::to_string(year), year, kvr_core::phonetic::soundex(surname),
         std::string(1, static_cast<char>(given[0] - 'A' + 'a')), surname, given}));
    // Read here because the two inserts below change the last rowid.
    const std::int64_t id = db.last_insert_rowid();
    ok(db.execute(
        "INSERT INTO person_name(person_id, given, surname, preferred) VALUES(?1,?2,?3,1)",
        {id, given, surname}));
    // Each occupation goes to 12,500 people. Farmer and Farm labourer are the two that begin with
    // Fa, the prefix used for descriptions below.
    ok(
        db.execute("INSERT INTO fact(target_kind, target_id, tag, description) VALUES('person',\n"
                   "?1, 'OCCU', ?2)",
                   {id, OCCUPATIONS[i % OCCUPATIONS.size()]}));
    return id;
  }

  // Each descendant above the last generation marries someone from outside and has the
  // generation's number of children; the couple has a dated marriage.
  void build_family() {
    auto& db = connection(store_);
    // The list holds 1, 3, 9, 27, 54, 162, 324, 972 and at last 1,944 people; those of the last
    // generation are added but get no spouse.
    std::vector<std::int64_t> generation{add_person()};
    for (const int children : BRANCHING) {
      std::vector<std::int64_t> next;
      for (const std::int64_t parent : generation) {
        const std::int64_t spouse = add_person();
        ok(
            db.execute("INSERT INTO relationship(person1_id, person2_id, order1, order2)\n"
                       "VALUES(?1,?2,1,1)",
                       {parent, spouse}));
        // The marriage fact and the child links both need this id, and the next insert replaces
        // the last rowid, so it is kept first.
        const std::int64_t couple = db.last_insert_rowid();
        ok(
            db.execute("INSERT INTO fact(target_kind, target_id, tag, date_text, date_sort1)\n"
                       "VALUES('relationship', ?1, 'MARR', '12 MAR 1870', '0000018700312')",
                       {couple}));
        for (int c = 0; c < children; ++c) {
          const std::int64_t child = add_person();
          ok(
              db.execute("INSERT INTO child_link(child_id, relationship_id, child_order, "
                         "preferred) VALUES(?1,?2,?3,1)",
                         {child, couple, c + 1}));
          // 0 means not set yet, since ids start at 1. The root is 1 and the spouse 2, so this
          // keeps 3.
          if (first_child_ == 0) first_child_ = child;
          next.push_back(child);
        }
      }
      generation = std::move(next);
    }
  }

  // The numbered names do not contain Ashton, so the two rows added at the end are the only place
  // and the only source with the word that the search benchmark looks for.
  void build_places_and_sources() {
    ok(connection(store_).execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<4999)"
        " INSERT INTO place(name, display_name) SELECT 'Town' || i || ', County' || (i % 50),"
        " 'Town' || i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<1999)"
        " INSERT INTO master_source(title, author) SELECT 'Parish register ' || i,"
        " 'Clerk ' || (i % 300) FROM n;"
        "INSERT INTO place(name) VALUES('Ashton, Lancashire');"
        "INSERT INTO master_source(title) VALUES('Ashton parish register');"));
  }

  // Must stay above store_: members are built in this order, and store_ creates its file in this
  // folder, which must also outlive it. The two counters below get their zeros before the
  // constructor body runs, where add_person and build_family use them.
  kvr_bench::Scratch scratch_;
  Store store_;
  int people_ = 0;
  std::int64_t first_child_ = 0;
};

// Built on the first call and kept for the whole process, so the benchmarks here share one tree,
// and a query that changed it would alter the results after it.
Tree& tree() {
  static Tree shared;
  return shared;
}

void BM_SearchBoxOneText(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ok(kvr_store::queries::search_people(store, "mary ashton", 50)));
    benchmark::DoNotOptimize(ok(kvr_store::queries::search_places(store, "ashton", 50)));
    benchmark::DoNotOptimize(ok(kvr_store::queries::search_sources(store, "ashton", 50)));
  }
}
BENCHMARK(BM_SearchBoxOneText)->Unit(benchmark::kMillisecond);

void BM_Duplicates100Pairs(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::queries::duplicate_candidates(store, 100)));
}
BENCHMARK(BM_Duplicates100Pairs)->Unit(benchmark::kMillisecond);

// What Find Individual filters, without the reply: every person's names, or their occupations.
void BM_FindIndividualCandidates(benchmark::State& state) {
  Store& store = tree().store();
  // Argument 0 selects the names and 1 the occupations, the two runs registered below.
  const char* property = state.range(0) == 0 ? "NAME" : "OCCU";
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::queries::find_individual_candidates(store, property)));
}
BENCHMARK(BM_FindIndividualCandidates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FamilyGroup(benchmark::State& state) {
  Store& store = tree().store();
  const std::int64_t person = tree().first_child();
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::queries::family_group(store, person)));
}
BENCHMARK(BM_FamilyGroup)->Unit(benchmark::kMicrosecond);

void BM_DescendantTree8Generations(benchmark::State& state) {
  Store& store = tree().store();
  for (auto _ : state) {
    // A new path holding just the root for each iteration, so that nothing one call might leave in
    // it reaches the next.
    std::vector<std::int64_t> path{tree().root()};
    benchmark::DoNotOptimize(
        ok(kvr_store::queries::descendant_tree(store, tree().root(), 8, path)));
  }
}
BENCHMARK(BM_DescendantTree8Generations)->Unit(benchmark::kMillisecond);

void type_ahead(benchmark::State& state, const char* field, const char* prefix) {
  Store& store = tree().store();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ok(kvr_store::preference_data::fastfield_values(store, field, prefix, std::nullopt, 12)));
}
// Mary, Margaret, Martha and Marion are the generated given names with this prefix, about one
// person in six.
BENCHMARK_CAPTURE(type_ahead, given_two_letters, "given", "Ma")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(type_ahead, given_empty, "given", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(type_ahead, description_two_letters, "description", "Fa")
    ->Unit(benchmark::kMillisecond);

void BM_NameIndexParts500(benchmark::State& state) {
  Store& store = tree().store();
  // Ids 1 to 500 all lie in the family, whose 5,048 members are added first.
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 1; id <= 500; ++id) ids.push_back(id);
  for (auto _ : state)
    benchmark::DoNotOptimize(ok(kvr_store::preference_data::name_index_parts(store, ids)));
}
BENCHMARK(BM_NameIndexParts500)->Unit(benchmark::kMillisecond);

}  // namespace
