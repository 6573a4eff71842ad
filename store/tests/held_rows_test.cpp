#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kvr_store_testing/connection.hpp"
#include "store_fixture.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::NameKind;
using kvr_core::model::PersonName;
using test::ok;

PersonName name(const char* given, NameKind kind = NameKind::Primary, bool preferred = false) {
  PersonName out;
  if (*given != '\0') out.given = given;
  out.surname = "Lee";
  out.kind = kind;
  out.preferred = preferred;
  return out;
}

// The name lists whose preferred flag and chosen name the store works out itself.
std::vector<std::vector<PersonName>> name_lists() {
  std::vector<PersonName> many;
  for (int i = 0; i < 34; ++i) many.push_back(name(("N" + std::to_string(i)).c_str()));
  return {
      {name("Ann")},
      {name("Alt", NameKind::Alternate), name("Bea")},
      {name("Alt", NameKind::Alternate), name("Cy", NameKind::Alternate)},
      {name("Di"), name("Pref", NameKind::Alternate, true), name("Eve", NameKind::Primary, true)},
      {name(""), name("Fay")},
      {},
      many,
  };
}

// People with names, facts, places, notes and citations, written by the same calls in the same
// order; "Old Town" and the source are in the tree before, and two texts name one place.
void write_people(Store& store, std::int64_t source) {
  const auto lists = name_lists();
  const std::vector<std::string> places = {"Paris, France", "Old Town", " Paris, France ", "Lyon"};
  for (int i = 0; i < 150; ++i) {
    PersonInput input;
    input.names = lists[static_cast<std::size_t>(i) % lists.size()];
    input.sex = i % 2 ? kvr_core::model::Sex::Female : kvr_core::model::Sex::Male;
    const KnownDates dates{.birth = "1 JAN 1900", .death = std::nullopt};
    const NewPerson made = ok(store.create_known_person(input, dates));
    const LinkTarget person{LinkTargetKind::Person, made.id};
    FactInput birth;
    birth.owner = person;
    birth.tag = "BIRT";
    birth.date_text = "1 JAN 1900";
    birth.description = i % 3 ? std::optional<std::string>() : "at home";
    birth.preferred = true;
    const auto place = ok(store.find_or_create_place(places[static_cast<std::size_t>(i) % 4]));
    const std::int64_t fact = ok(store.add_known_fact(birth, place));
    FactInput occupation;
    occupation.owner = person;
    occupation.tag = "OCCU";
    ok(store.add_known_fact(occupation, std::nullopt));
    if (i % 4 == 0) ok(store.add_known_note(person, "of the person", i % 8 == 0));
    ok(store.add_known_note({LinkTargetKind::Fact, fact}, "of the birth", false));
    if (i % 5 == 0) {
      CitationInput citation;
      citation.master_source_id = source;
      citation.page_number = "p. " + std::to_string(i);
      citation.target = i % 10 ? person : LinkTarget{LinkTargetKind::Fact, fact};
      citation.certainty = i % 4;
      ok(store.create_citation(citation));
    }
  }
}

// The tables' rows as text, random guids and clock times left out.
std::vector<std::string> contents(sqlite::Connection& db) {
  std::vector<std::string> rows;
  for (const char* sql : {
           "SELECT 'person', id, display_name, sex, private, birth_display, birth_sort,\n"
           "  birth_year, death_display, death_sort, death_year, soundex, given_initial\n"
           "  FROM person ORDER BY id",
           "SELECT 'name', * FROM person_name ORDER BY id",
           "SELECT 'fact', id, target_kind, target_id, tag, date_text, date_sort1, date_sort2,\n"
           "  place_id, description, status, preferred, private FROM fact ORDER BY id",
           "SELECT 'note', id, target_kind, target_id, category, text, private, format\n"
           "  FROM note ORDER BY id",
           "SELECT 'place', id, name, display_name, hierarchy_json, country_code FROM place\n"
           "  ORDER BY id",
           "SELECT 'citation', id, master_source_id, page_number, comment, include_comment\n"
           "  FROM citation ORDER BY id",
           "SELECT 'link', citation_id, target_kind, target_id, certainty FROM citation_link\n"
           "  ORDER BY rowid",
           "SELECT 'log', id, entity, entity_id, action FROM change_log ORDER BY id",
           "SELECT 'seq', * FROM sqlite_sequence ORDER BY name",
       }) {
    ok(db.query(sql, {}, [&](const sqlite::Row& row) -> Result<void> {
      std::string line;
      for (int i = 0; i < row.column_count(); ++i) {
        line += std::visit(
            [](const auto& cell) -> std::string {
              using T = std::decay_t<decltype(cell)>;
              if constexpr (std::is_same_v<T, std::string>) return cell;
              if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>)
                return std::to_string(cell);
              return "NULL";
            },
            row.value(i));
        line += '|';
      }
      rows.push_back(std::move(line));
      return {};
    }));
  }
  return rows;
}

// People, names, facts, places, notes and citations held back and written many to a statement
// end as the same calls leave them row by row, across several statements' worth and with
// earlier rows in the tables, also with the statements on the connection's writer thread;
// nothing of the people is in the file before the flush but whole statements.
TEST(HeldRowsTest, HeldRowsEndAsRowByRow) {
  kvr_test::TempDir dir;
  std::vector<std::vector<std::string>> trees;
  for (const int way : {0, 1, 2}) {
    SCOPED_TRACE(way);
    const bool held = way > 0;
    Store store = ok(Store::create_kvr(dir.path() / fmt::format("{}.kvr", way), "T"));
    ok(connection(store).execute("BEGIN IMMEDIATE"));
    PersonInput earlier;
    earlier.names = {name("Old")};
    ok(store.create_person(earlier));
    ok(store.find_or_create_place("Old Town"));
    MasterSourceInput source;
    source.title = "Register";
    const std::int64_t source_id = ok(store.create_master_source(source));
    if (way == 2) connection(store).start_writer();
    if (held) store.defer_new_rows();
    write_people(store, source_id);
    if (held) {
      EXPECT_EQ(test::count(connection(store), "SELECT COUNT(*) FROM person") % 64, 1);
      ok(store.flush_new_rows());
    }
    ok(connection(store).stop_writer());
    ok(connection(store).execute("COMMIT"));
    trees.push_back(contents(connection(store)));
  }
  EXPECT_EQ(trees[0], trees[1]);
  EXPECT_EQ(trees[0], trees[2]);
  EXPECT_GT(trees[0].size(), 1000u);
  EXPECT_EQ(std::ranges::count_if(trees[0],
                                  [](const std::string& row) { return row.starts_with("place|"); }),
            3);
}

}  // namespace
}  // namespace kvr_store
