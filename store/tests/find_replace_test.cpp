/*
 * Checks the find-and-replace tool from the matching of a single text up to the edit of a whole
 * tree. A request names the find text, the replacement, the fields and two matching switches; the
 * preview lists what would change, and the apply writes it, either in full or for chosen keys. The
 * fixture gives each tree test the same two people and their relationship. Snapshots of records
 * and journal taken before a call show that a refused or failed apply wrote nothing, and that undo
 * brings the earlier records back.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "tools/find_replace_db.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using tools::FindReplace;
using tools::ReplaceField;
using tools::ReplaceKey;

// Deliberately not the order in which the preview lists its matches, so the order test below shows
// that the sequence comes from the tool and not from the request.
constexpr std::initializer_list<ReplaceField> ALL_FIELDS = {
    ReplaceField::SourceTitle, ReplaceField::Note,    ReplaceField::Description,
    ReplaceField::Place,       ReplaceField::Surname, ReplaceField::Given};

// No result means that nothing matched. A match whose replacement equals the found text still
// returns the text, as "x b x" shows.
TEST(ReplaceText, MatchesCharacterByCharacter) {
  struct Case {
    const char* text;
    const char* find;
    bool match_case;
    bool whole_word;
    std::optional<std::string> after;
  };
  for (const Case& c : std::vector<Case>{
           {"aaaa", "aa", true, false, "bb"},
           {"Smith", "smith", false, false, "b"},
           {"SMITH", "smith", false, false, "b"},
           {"Smithson", "smith", false, false, "bson"},
           {"Smithson", "smith", false, true, std::nullopt},
           {"O'Smith", "smith", false, true, "O'b"},
           {"Smith-Jones", "smith", false, true, "b-Jones"},
           {"Smith2", "smith", false, true, std::nullopt},
           {"Smith", "smith", true, false, std::nullopt},
           {"Stra\u00DFe", "ss", false, false, std::nullopt},
           {"\u0130stanbul", "i", false, false, std::nullopt},
           {"\u00C9LISE", "\u00E9lise", false, false, "b"},
           {"\u212A", "k", false, false, "b"},
           {"ab", "abc", false, false, std::nullopt},
           {"abc", "", false, false, std::nullopt},
           {"x b x", "b", true, true, "x b x"},
       }) {
    EXPECT_EQ(tools::replace_text(c.text, c.find, "b", c.match_case, c.whole_word), c.after)
        << c.text << " / " << c.find;
  }
}

// The members are initialised in the order they are declared, so both people must stay above the
// relationship that uses their ids. "Smithson" contains "Smith", which lets a plain search hit two
// surnames and a whole-word search only one.
class FindReplaceTree : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Smith");
  std::int64_t bob = add_person("Bob", "Smithson");
  std::int64_t couple_id = couple(ann, bob);

  // The fields come before the two switches here, unlike in the FindReplace initialiser, so that
  // tests can leave the switches out. Left out, they mean a search that ignores case and also
  // matches inside words.
  FindReplace request(std::string find, std::string replace,
                      std::vector<ReplaceField> fields = ALL_FIELDS, bool match_case = false,
                      bool whole_word = false) {
    return {std::move(find), std::move(replace), match_case, whole_word, std::move(fields)};
  }
  std::vector<ReplaceField> fields_of(const std::vector<tools::ReplaceMatch>& matches) {
    std::vector<ReplaceField> fields;
    for (const auto& match : matches) fields.push_back(match.field);
    return fields;
  }
  // The column name is joined into the SQL because SQLite cannot bind identifiers. A missing text
  // is returned as "NULL" so that it can be compared like other strings.
  std::string place_column(std::int64_t id, const std::string& column) {
    return optional_text_of("SELECT " + column + " FROM place WHERE id=" + std::to_string(id))
        .value_or("NULL");
  }
  // The name is quoted here, but the display name is pasted as SQL: pass NULL or a literal with
  // its own quotes. The name must not contain a single quote.
  std::int64_t place(const std::string& name, const std::string& display) {
    return exec_id("INSERT INTO place(name, display_name) VALUES('" + name + "'," + display + ")");
  }
};

TEST_F(FindReplaceTree, PreviewListsFieldsInOrderWithTheirRecords) {
  const std::int64_t occupation = add_fact(test::person_target(ann), "OCCU");
  const std::int64_t marriage = add_fact({test::LinkTargetKind::Relationship, couple_id}, "MARR");
  ok(connection(store).execute("UPDATE fact SET description='smith' WHERE id IN (?1, ?2)",
                               {occupation, marriage}));
  // One note on each kind of target, because the record label is worded differently for a person,
  // a fact and a relationship.
  exec_id("INSERT INTO note(target_kind, target_id, text) VALUES('person'," + std::to_string(ann) +
          ",'a smith'), ('fact'," + std::to_string(occupation) + ",'smith'), ('relationship'," +
          std::to_string(couple_id) + ",'smiths')");
  exec_id("INSERT INTO master_source(title) VALUES('Smith Bible')");
  place("Smithfield", "NULL");

  const auto matches = ok(tools::find_replace_preview(store, request("smith", "Smyth")));
  using F = ReplaceField;
  // The result is grouped by field, with names first and source titles last. Given is requested
  // too but adds nothing, as neither "Ann" nor "Bob" contains the find text.
  EXPECT_EQ(fields_of(matches),
            (std::vector<F>{F::Surname, F::Surname, F::Place, F::Description, F::Description,
                            F::Note, F::Note, F::Note, F::SourceTitle}));
  EXPECT_EQ(matches[0].field_label, "Surname");
  EXPECT_EQ(matches[0].record, "Ann Smith");
  EXPECT_EQ(matches[0].person_id, ann);
  EXPECT_EQ(matches[0].before, "Smith");
  EXPECT_EQ(matches[0].after, "Smyth");
  // Only the matched part is replaced, with the replacement's own capitals; the rest of "Smithson"
  // stays.
  EXPECT_EQ(matches[1].after, "Smythson");
  EXPECT_EQ(matches[2].record, "Smithfield");
  EXPECT_EQ(matches[2].person_id, std::nullopt);
  EXPECT_EQ(matches[3].record, "Occupation \u2014 Ann Smith");
  EXPECT_EQ(matches[3].person_id, ann);
  EXPECT_EQ(matches[4].record, "Marriage \u2014 Ann Smith & Bob Smithson");
  // A fact of a couple belongs to two people, so the match carries no single person id although
  // its label names both.
  EXPECT_EQ(matches[4].person_id, std::nullopt);
  EXPECT_EQ(matches[5].record, "Note \u2014 Ann Smith");
  EXPECT_EQ(matches[6].record, "Fact note \u2014 Ann Smith");
  EXPECT_EQ(matches[6].person_id, std::nullopt);
  EXPECT_EQ(matches[7].record, "Relationship note");
  EXPECT_EQ(matches[8].record, "Smith Bible");
  EXPECT_EQ(matches[8].field_label, "Source title");

  // An empty find text or an empty field list is not an error; it gives an empty preview.
  EXPECT_TRUE(ok(tools::find_replace_preview(store, request("", "x"))).empty());
  EXPECT_TRUE(ok(tools::find_replace_preview(store, request("smith", "x", {}))).empty());
  // Naming a field twice does not list its matches twice. The last argument asks for whole words,
  // which drops "Smithson" and leaves Ann's surname alone.
  EXPECT_EQ(ok(tools::find_replace_preview(
                   store, request("smith", "x", {F::Surname, F::Surname}, false, true)))
                .size(),
            1u);
}

TEST_F(FindReplaceTree, LikeWildcardsInTheFindTextMatchOnlyThemselves) {
  struct Case {
    const char* find;
    const char* hit;
    const char* miss;
  };
  // In a LIKE pattern % stands for any run of characters and _ for any single one. Unescaped, "0%"
  // would also hit "100 sure" and "a_b" would hit "axb". The backslash case covers the usual
  // escape character itself.
  for (const Case& c : {Case{"0%", "100% sure", "100 sure"}, Case{"a_b", "a_b", "axb"},
                        Case{"a\\b", "a\\b", "ab"}}) {
    // Titles from the round before would otherwise add matches and upset the count.
    ok(connection(store).execute_batch("DELETE FROM master_source"));
    ok(connection(store).execute("INSERT INTO master_source(title) VALUES(?1), (?2)",
                                 {c.hit, c.miss}));
    const auto matches =
        ok(tools::find_replace_preview(store, request(c.find, "!", {ReplaceField::SourceTitle})));
    ASSERT_EQ(matches.size(), 1u) << c.find;
    EXPECT_EQ(matches[0].before, c.hit);
  }
}

// SQLite's built-in LIKE folds only ASCII letters, so it would not find the capital accented name
// from its lowercase form. The unaccented "Elise" must stay out, as case is ignored but accents
// are not.
TEST_F(FindReplaceTree, CaseInsensitiveNonAsciiSearchReadsEveryRow) {
  add_person("\u00C9LISE", "Roe");
  add_person("Elise", "Roe");
  const auto matches =
      ok(tools::find_replace_preview(store, request("\u00E9lise", "Lisa", {ReplaceField::Given})));
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].before, "\u00C9LISE");
}

// Whether a place is renamed depends on its name. "Lutetia" keeps "Paris of old" because only its
// display name matches, and the count of 2 is of places, not of changed columns. A display name
// that is NULL stays NULL.
TEST_F(FindReplaceTree, PlacesRenameTheirDisplayNameToo) {
  const std::int64_t paris = place("Paris", "'Paris, France'");
  const std::int64_t bare = place("Parish", "NULL");
  const std::int64_t shown_only = place("Lutetia", "'Paris of old'");
  EXPECT_EQ(ok(tools::find_replace_apply(store, request("paris", "Lyon", {ReplaceField::Place}),
                                         std::nullopt)),
            2u);
  EXPECT_EQ(place_column(paris, "name"), "Lyon");
  EXPECT_EQ(place_column(paris, "display_name"), "Lyon, France");
  EXPECT_EQ(place_column(bare, "name"), "Lyonh");
  EXPECT_EQ(place_column(bare, "display_name"), "NULL");
  EXPECT_EQ(place_column(shown_only, "display_name"), "Paris of old");
}

TEST_F(FindReplaceTree, RefusalsLeaveTheTreeAsItWas) {
  place("Paris", "NULL");
  place("Lyon", "NULL");
  exec_id("INSERT INTO master_source(title) VALUES('Census')");
  // Taken after the setup rows, so an equal snapshot later means that the apply wrote neither data
  // nor journal. As each refusal leaves the tree alone, the three cases can share it.
  const std::string before = records_and_journal();
  struct Case {
    FindReplace request;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {request("Paris", "Lyon", {ReplaceField::Place}),
            "A place named \u201cLyon\u201d already exists. Merge the two places in the Places "
            "workspace instead."},
           {request("Paris", " ", {ReplaceField::Place}), "Place name is required"},
           {request("Census", "", {ReplaceField::SourceTitle}), "Source title is required"},
       }) {
    EXPECT_EQ(error_text(tools::find_replace_apply(store, c.request, std::nullopt)), c.message);
    EXPECT_EQ(records_and_journal(), before) << c.message;
  }
}

TEST_F(FindReplaceTree, AFailingReadOfThePeopleEndsTheApplyBeforeAnyWrite) {
  const std::string before = records_and_journal();
  // Denies the id-list reads that come after the preview.
  sqlite3_set_authorizer(
      connection(store).handle(),
      [](void*, int action, const char* table, const char*, const char*, const char*) {
        // SQLite passes null names for some actions, so the pointer is tested before a string_view
        // is built from it. A denied read makes preparing the statement fail, which gives the
        // error text expected below.
        return action == SQLITE_READ && table != nullptr && std::string_view(table) == "json_each"
                   ? SQLITE_DENY
                   : SQLITE_OK;
      },
      nullptr);
  const auto result = tools::find_replace_apply(store, request("Smith", "Smyth"), std::nullopt);
  // The authorizer belongs to the connection, so it is removed before the snapshot is read through
  // the same store.
  sqlite3_set_authorizer(connection(store).handle(), nullptr, nullptr);
  EXPECT_EQ(error_text(result), "database: access to json_each.value is prohibited");
  EXPECT_EQ(records_and_journal(), before);
}

// Given name and surname of the same row both match here, so a row id alone could not tell them
// apart; a key is the field together with the id.
TEST_F(FindReplaceTree, ChosenKeysSelectByFieldAndRow) {
  ok(connection(store).execute("UPDATE person_name SET given='Smith' WHERE person_id=?1", {ann}));
  const std::int64_t name_id =
      count_of("SELECT id FROM person_name WHERE person_id=" + std::to_string(ann));
  const auto req = request("Smith", "Smyth", {ReplaceField::Given, ReplaceField::Surname}, true);
  const std::string before = records_and_journal();
  // An empty list of keys chooses nothing, whereas no list at all, as in the other tests, applies
  // every match.
  EXPECT_EQ(ok(tools::find_replace_apply(store, req, std::vector<ReplaceKey>{})), 0u);
  // The row exists, but the key's field is not among those requested, so it selects nothing and no
  // journal entry is written.
  EXPECT_EQ(ok(tools::find_replace_apply(store, req,
                                         std::vector<ReplaceKey>{{ReplaceField::Note, name_id}})),
            0u);
  EXPECT_EQ(records_and_journal(), before);
  EXPECT_EQ(ok(tools::find_replace_apply(store, req,
                                         std::vector<ReplaceKey>{{ReplaceField::Given, name_id}})),
            1u);
  EXPECT_EQ(text_of("SELECT given || ' ' || surname FROM person_name WHERE id=" +
                    std::to_string(name_id)),
            "Smyth Smith");
}

TEST_F(FindReplaceTree, ApplyIsOneUndoableEditWithTheCachedColumns) {
  const std::int64_t fact = add_fact(test::person_target(bob), "OCCU");
  // The old timestamp makes the refresh by the apply visible; a fresh one might equal the new
  // value.
  ok(connection(store).execute(
      "UPDATE fact SET description='Smith', updated_at='2000-01-01' WHERE id=?1", {fact}));
  const std::string before = records();
  // Three changes: both surnames and the fact's description. The trailing space of the replacement
  // is kept in the label checked below.
  EXPECT_EQ(ok(tools::find_replace_apply(store, request("Smith", "Smyth "), std::nullopt)), 3u);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM person WHERE display_name LIKE 'Ann Smyth%'"), 1);
  for (std::int64_t person : {ann, bob}) EXPECT_TRUE(ok(store.person_cache_current(person)));
  EXPECT_NE(text_of("SELECT updated_at FROM fact WHERE id=" + std::to_string(fact)), "2000-01-01");
  // Changes across two tables make a single journal entry, so one undo takes all of them back.
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(text_of("SELECT label FROM op_history"),
            "Replace \u201cSmith\u201d with \u201cSmyth \u201d");
  ok(history::undo(connection(store)));
  EXPECT_EQ(records(), before);
  // The cached columns of a person are derived from the names, so undo has to bring them back in
  // step as well.
  for (std::int64_t person : {ann, bob}) EXPECT_TRUE(ok(store.person_cache_current(person)));
}

}  // namespace
}  // namespace kvr_store
