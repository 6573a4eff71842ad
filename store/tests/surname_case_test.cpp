/*
 * Tests the change of surnames to upper, lower or title case, first on plain strings and then on a
 * tree. There the preview lists the name rows that would change, and the apply step writes them
 * together with the cached display names as a single edit that can be undone. Snapshots of the
 * records, taken before a call, are compared after an undo, after a run with nothing to do and
 * after a failed write.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "tools/surname_case_db.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using tools::NameCase;

TEST(SurnameCase, ConvertsEachCase) {
  struct Case {
    const char* surname;
    NameCase name_case;
    const char* after;
  };
  for (const Case& c : std::vector<Case>{
           {"DE LA CRUZ", NameCase::Title, "De La Cruz"},
           {"jean-paul", NameCase::Title, "Jean-Paul"},
           {"o'brien", NameCase::Title, "O'Brien"},
           {"van der berg", NameCase::Title, "Van Der Berg"},
           {"MACDONALD", NameCase::Title, "Macdonald"},
           {"3rd", NameCase::Title, "3rd"},
           {"st. JOHN", NameCase::Title, "St. John"},
           {"\u00DFmith", NameCase::Title, "SSmith"},
           // No final-sigma rule word by word: every sigma after the first letter is σ.
           {"\u039F\u0394\u03A5\u03A3\u03A3\u0395\u03A5\u03A3", NameCase::Title,
            "\u039F\u03B4\u03C5\u03C3\u03C3\u03B5\u03C5\u03C3"},
           {"Strau\u00DF", NameCase::Upper, "STRAUSS"},
           {"STRAUSS", NameCase::Title, "Strauss"},
           {"\u00E9lise", NameCase::Upper, "\u00C9LISE"},
           {"\u039F\u0394\u03A5\u03A3\u03A3\u0395\u03A5\u03A3", NameCase::Lower,
            "\u03BF\u03B4\u03C5\u03C3\u03C3\u03B5\u03C5\u03C2"},
           {"McDONALD", NameCase::Lower, "mcdonald"},
       }) {
    EXPECT_EQ(tools::convert_surname(c.surname, c.name_case), c.after) << c.surname;
  }
}

class SurnameCaseTree : public test::EditTest {
 protected:
  // Adds a further name to a person and returns the new row's id. The surname goes into the SQL
  // text as it is, so it must not contain a single quote.
  std::int64_t name_row(std::int64_t person, const char* surname, const char* kind = "alternate") {
    return exec_id(std::string("INSERT INTO person_name(person_id, kind, given, surname) VALUES(") +
                   std::to_string(person) + ",'" + kind + "','Alt','" + surname + "')");
  }
  // Reads the stored display name, which has to be refreshed when a surname changes, rather than
  // building it from the name rows.
  std::string display(std::int64_t person) {
    return text_of("SELECT display_name FROM person WHERE id=" + std::to_string(person));
  }
};

TEST_F(SurnameCaseTree, PreviewListsEveryChangingNameRowInSurnameOrder) {
  const std::int64_t ann = add_person("Ann", "smith");
  const std::int64_t bob = add_person("Bob", "Adams");
  const std::int64_t alt = name_row(ann, "Smith-Jones");
  // A surname of spaces and a NULL one have no letters to convert, so neither may appear in the
  // preview.
  name_row(bob, "   ");
  exec_id("INSERT INTO person_name(person_id, given, surname) VALUES(" + std::to_string(bob) +
          ",'No surname',NULL)");
  const auto changes = ok(tools::convert_names_preview(store, NameCase::Upper));
  ASSERT_EQ(changes.size(), 3u);
  // The order ignores letter case: by plain bytes "Smith-Jones" would come before "smith".
  EXPECT_EQ(changes[0].person_id, bob);
  EXPECT_EQ(changes[0].after, "ADAMS");
  EXPECT_EQ(changes[1].person_id, ann);
  EXPECT_EQ(changes[1].before, "smith");
  EXPECT_EQ(changes[1].person, display(ann));
  EXPECT_EQ(changes[2].name_id, alt);
  EXPECT_EQ(changes[2].person_id, ann);
  EXPECT_EQ(changes[2].after, "SMITH-JONES");
  // "Adams" and "Smith-Jones" are already in title case, which leaves "smith".
  EXPECT_EQ(ok(tools::convert_names_preview(store, NameCase::Title)).size(), 1u);
}

TEST_F(SurnameCaseTree, ApplyWritesNamesAndCachesAndUndoRestoresBoth) {
  const std::int64_t ann = add_person("Ann", "smith");
  name_row(ann, "jones");
  const std::int64_t bob = add_person("Bob", "Lee");
  const std::string before = records();
  const std::string display_before = display(ann);

  // The result counts name rows and not people: smith, jones and Lee make three for two persons.
  EXPECT_EQ(ok(tools::convert_names_apply(store, NameCase::Upper)), 3u);
  EXPECT_NE(display(ann), display_before);
  EXPECT_NE(display(bob).find("LEE"), std::string::npos);
  for (std::int64_t person : {ann, bob}) EXPECT_TRUE(ok(store.person_cache_current(person)));
  // Three changed rows make one history entry, so the single undo below takes them all back.
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Convert surnames to upper case");

  ok(history::undo(connection(store)));
  EXPECT_EQ(records(), before);
  for (std::int64_t person : {ann, bob}) EXPECT_TRUE(ok(store.person_cache_current(person)));
  // The search index must follow the undo too: a lost or doubled entry for Ann would change this
  // count.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person_fts WHERE person_fts MATCH 'smith'"), 1);
}

TEST_F(SurnameCaseTree, NothingToChangeOpensNoEdit) {
  add_person("Ann", "LEE");
  // The snapshot includes the journal, so an edit opened and closed without changes would be
  // noticed.
  const std::string before = records_and_journal();
  EXPECT_EQ(ok(tools::convert_names_apply(store, NameCase::Upper)), 0u);
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(SurnameCaseTree, AFailingWriteChangesNothing) {
  add_person("Ann", "lee");
  const std::string before = records_and_journal();
  // Surnames are in person_name, but the refused update is on person. The equal snapshots show
  // that the name rows do not stay converted when the display name cannot be written.
  refuse_writes("person", "UPDATE");
  EXPECT_EQ(error_text(tools::convert_names_apply(store, NameCase::Upper)), "database: refused");
  EXPECT_EQ(records_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
