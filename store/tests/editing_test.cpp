/*
 * Runs edits of people against a fresh tree and checks that each can be undone and redone exactly.
 * The usual path is to dump the record tables, run an edit through the editing functions, then
 * undo and redo it and compare the dumps again. The newest journal row is read as well, to see
 * which rows the edit imaged before and after. Those dumps leave out the journal and the change
 * list, since undo adds to the change list; just the refused-write test compares them too. Further
 * tests cover the cached columns of person, the date order check and what a person's snapshot
 * holds.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit_fixture.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using editing::NewPerson;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::PersonName;
using kvr_core::model::Sex;
using nlohmann::json;
using test::error_text;
using test::ok;
using test::person_target;

class Editing : public test::EditTest {
 protected:
  // Reads the cached column of person, not person_name, so a test can tell whether an edit or an
  // undo brought the cache up to date.
  std::string display_name(std::int64_t id) {
    return text_of("SELECT display_name FROM person WHERE id=" + std::to_string(id));
  }
};

// The fields besides the name are fixed, so two calls with the same arguments give equal input;
// the test of an edit that changes nothing relies on this.
PersonInput named(const std::string& given, const std::string& surname) {
  return {{PersonName::simple(given, surname)}, Sex::Female, false};
}

TEST_F(Editing, StandaloneCreationUndoesAndRedoesEveryTable) {
  ok(store.find_or_create_place("Boston"));  // the place is found, not part of the edit
  const std::string before = records();
  // The padded texts check trimming: " 1900 " is stored as 1900, " Boston " finds the place made
  // above and " First note " loses its outer spaces. The death gets a date but no place.
  NewPerson input{named("Ann", "Lee"), " 1900 ", " Boston ", "1950", std::nullopt, " First note "};
  const std::int64_t id = ok(editing::create_person_standalone(store, input));
  const std::string after = records();

  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact WHERE target_id=" + std::to_string(id) +
                     " AND preferred=1 AND tag IN ('BIRT','DEAT')"),
            2);
  EXPECT_EQ(text_of("SELECT date_text FROM fact WHERE tag='BIRT'"), "1900");
  // The inner join drops the death, which has no place, so the birth is the one row left to read.
  EXPECT_EQ(text_of("SELECT p.name FROM fact f JOIN place p ON p.id=f.place_id"), "Boston");
  EXPECT_EQ(text_of("SELECT text || '|' || format || '|' || category FROM note"),
            "First note|plain|");
  EXPECT_EQ(text_of("SELECT kind || '|' || label || '|' || affected FROM op_history"),
            "create_person|Add person|[" + std::to_string(id) + "]");
  // A creation has nothing to image beforehand, so the before image is an empty object and not a
  // set of empty tables. The after image then holds the birth, the death and the one note.
  EXPECT_EQ(last_entry("before_json"), json::object());
  EXPECT_EQ(last_entry("after_json")["fact"].size(), 2u);
  EXPECT_EQ(last_entry("after_json")["note"].size(), 1u);

  // Undo yields an optional that is empty when there is nothing to undo, so it is tested before
  // its label is read.
  const auto undone = ok(editing::undo(store));
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->label, "Add person");
  EXPECT_EQ(records(), before);
  ASSERT_TRUE(ok(editing::redo(store)));
  EXPECT_EQ(records(), after);
}

TEST_F(Editing, BlankFormTextsAddNothingButTheGivenOnes) {
  // An empty text, a space and a tab all count as not given, just like nullopt, so no birth, death
  // or note row is written.
  const std::int64_t blank = ok(editing::create_person_standalone(
      store, {named("Ann", "Lee"), " ", "", std::nullopt, "\t", " "}));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM fact") + count_of("SELECT COUNT(*) FROM note"), 0);
  // The after image has a key for each of these tables even when the person has no rows there, so
  // at() finds an empty array instead of throwing.
  const json image = last_entry("after_json");
  for (const char* table : {"fact", "note", "citation_link", "media_link", "tag_link", "task",
                            "web_link", "child_link", "relationship", "setting"})
    EXPECT_EQ(image.at(table), json::array()) << table;
  EXPECT_EQ(image.at("person").size(), 1u);
  EXPECT_EQ(image.at("person_name").size(), 1u);
  // citation is the exception: with no citations its key is left out, so a reader must test for it
  // before using at().
  EXPECT_FALSE(image.contains("citation"));

  // A place alone is enough to make a fact. The blank death date is stored as NULL, which COALESCE
  // shows as "none", and the blank birth fields still add nothing.
  const std::int64_t placed = ok(editing::create_person_standalone(
      store, {named("Bo", "Lee"), " ", " ", std::nullopt, " Leeds ", std::nullopt}));
  EXPECT_EQ(text_of("SELECT tag || '|' || COALESCE(date_text, 'none') FROM fact WHERE "
                    "target_id=" +
                    std::to_string(placed)),
            "DEAT|none");
  EXPECT_NE(blank, placed);
}

// Eras must count: comparing bare numbers would refuse 100 B.C. to 44 B.C., since 100 is larger
// than 44, and would do so for 20 A.D. to 10 B.C. only by luck. Equal dates are accepted, and so
// is a pair where one side is blank or is no readable date, because there is nothing to compare.
TEST_F(Editing, TheDateOrderCheckComparesDates) {
  struct Case {
    const char* birth;
    const char* death;
    const char* message;  // null when accepted
  } cases[] = {
      {"1900", "1890", "death date (1890) cannot be earlier than the birth date (1900)"},
      {" 1900 ", " 1890 ", "death date (1890) cannot be earlier than the birth date (1900)"},
      {"20 A.D.", "10 B.C.",
       "death date (10 B.C.) cannot be earlier than the birth date (20 A.D.)"},
      {"10 B.C.", "20 A.D.", nullptr},
      {"100 B.C.", "44 B.C.", nullptr},
      {"1900", "1900", nullptr},
      {"1900", "in the war", nullptr},
      {" ", "1890", nullptr},
  };
  for (const auto& c : cases) {
    // The second row of the table has padded dates, yet its message quotes them without the
    // spaces, so the check works on trimmed text.
    NewPerson input{named("Ann", "Lee"), c.birth,     std::nullopt, c.death,
                    std::nullopt,        std::nullopt};
    const auto checked = NewPerson::validate(input);
    if (c.message) {
      EXPECT_EQ(error_text(checked), c.message) << c.birth << " / " << c.death;
      // Creation must apply the same check by itself and give the same message, without leaving a
      // person behind for a caller that skipped validate.
      const std::int64_t people = count_of("SELECT COUNT(*) FROM person");
      EXPECT_EQ(error_text(editing::create_person_standalone(store, input)), c.message);
      EXPECT_EQ(count_of("SELECT COUNT(*) FROM person"), people);
    } else {
      EXPECT_TRUE(checked) << c.birth << " / " << c.death;
    }
  }
}

TEST_F(Editing, ANameEditUndoesToTheCachedNameTimeAndKeptGedcomRow) {
  const std::int64_t id = ok(editing::create_person(store, named("Ann", "Lee")));
  // This setting is named after the person, so the edit has to image it along with the person's
  // rows; before_json is checked for it below.
  set_extra("person", id, "{\"_UID\":\"1\"}");
  // A fixed time in the past makes the restore visible. With the time of creation, an update
  // within the same second could leave the same text and hide an updated_at that undo failed to
  // put back.
  ok(connection(store).execute("UPDATE person SET updated_at='2001-02-03 04:05:06' WHERE id=?1",
                               {id}));
  const std::string before = records();

  ok(editing::update_person(store, id, named("Anna", "Berg")));
  EXPECT_EQ(display_name(id), "Anna Berg");
  EXPECT_EQ(text_of("SELECT kind || '|' || label FROM op_history ORDER BY seq DESC LIMIT 1"),
            "update_person|Edit person");
  EXPECT_EQ(last_entry("before_json")["setting"].size(), 1u);
  const std::string after = records();

  ok(editing::undo(store));
  EXPECT_EQ(display_name(id), "Ann Lee");
  EXPECT_EQ(text_of("SELECT updated_at FROM person WHERE id=" + std::to_string(id)),
            "2001-02-03 04:05:06");
  EXPECT_EQ(records(), before);
  ok(editing::redo(store));
  EXPECT_EQ(records(), after);
}

TEST_F(Editing, UndoRecomputesCachedColumnsTheImagesLeftStale) {
  const std::int64_t id = add_person("Ann", "Lee");
  // An edit that images the names but not the person row whose cache it changed.
  ok(genealogy_edit(
      store, "rename", "Rename",
      [&](sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
        // Undo has to pass over an affected id that has no person row, and still refresh the cache
        // of the one that has.
        images.affected = {id, id + 100};  // the second names no one
        images.before = ok(workflows::snapshot(db, "person_name", "person_id=?1", {id}));
        KVR_TRY(db.execute("UPDATE person_name SET given='Bo' WHERE person_id=?1", {id}));
        // This changes display_name on the person row, which is in neither image. Putting the
        // imaged names back would therefore leave "Bo Lee" in the cache unless undo also
        // recomputes it.
        KVR_TRY(store.refresh_person_cache(id));
        images.after = ok(workflows::snapshot(db, "person_name", "person_id=?1", {id}));
        return {};
      }));
  EXPECT_EQ(display_name(id), "Bo Lee");
  // Set after the edit, so the check at the end shows that recomputing the cache during undo
  // leaves updated_at alone.
  ok(connection(store).execute("UPDATE person SET updated_at='2001-02-03 04:05:06' WHERE id=?1",
                               {id}));
  ok(editing::undo(store));
  EXPECT_EQ(display_name(id), "Ann Lee");
  EXPECT_EQ(text_of("SELECT updated_at FROM person WHERE id=" + std::to_string(id)),
            "2001-02-03 04:05:06");
}

TEST_F(Editing, TheCacheIsCurrentOnlyWhileItHoldsWhatARefreshWrites) {
  const std::int64_t id = add_person("Ann", "Lee");
  const std::int64_t birth = add_fact(person_target(id), "BIRT", "1900");
  EXPECT_TRUE(ok(store.person_cache_current(id)));
  // The first two statements change the source, a name and a birth date, and leave the cache
  // behind; the last two change cached columns while the source stays. Either way the two
  // disagree.
  for (const char* stale :
       {"UPDATE person_name SET surname='Berg'", "UPDATE fact SET date_text='1901'",
        "UPDATE person SET birth_year=1899", "UPDATE person SET given_initial='x'"}) {
    ok(connection(store).execute_batch(std::string("SAVEPOINT t; ") + stale));
    EXPECT_FALSE(ok(store.person_cache_current(id))) << stale;
    // ROLLBACK TO undoes the change but keeps the savepoint open, so RELEASE must follow. The next
    // statement then starts from a current cache again.
    ok(connection(store).execute_batch("ROLLBACK TO t; RELEASE t"));
  }
  EXPECT_NE(birth, 0);
  // An id without a person gives false, not an error.
  EXPECT_FALSE(ok(store.person_cache_current(id + 1)));
}

TEST_F(Editing, AnEditThatChangesNothingStillWritesItsEntry) {
  const std::int64_t id = ok(editing::create_person(store, named("Ann", "Lee")));
  const std::string before = records();
  ok(editing::update_person(store, id, named("Ann", "Lee")));
  // One entry for the creation and one for the update, although the update gave the same name.
  EXPECT_EQ(entries(), 2);
  ok(editing::undo(store));
  // Only the time the update wrote is put back.
  EXPECT_EQ(records(), before);
}

TEST_F(Editing, CreatePersonUndoesAndRedoesAndKeepsItsChangeListRow) {
  const std::string before = records();
  const std::int64_t id = ok(editing::create_person(store, named("Ann", "Lee")));
  const std::string after = records();
  EXPECT_EQ(last_entry("before_json"), json::object());
  ok(editing::undo(store));
  EXPECT_EQ(records(), before);
  // Undo removes the person but not the history of it: the row for the creation stays in the
  // change list, and the undo adds a row of its own.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity='person' AND action='create' "
                     "AND entity_id=" +
                     std::to_string(id)),
            1);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE action='undo'"), 1);
  ok(editing::redo(store));
  EXPECT_EQ(records(), after);
}

TEST_F(Editing, AFailedEntryLeavesTreeAndJournalAsBefore) {
  const std::int64_t id = ok(editing::create_person(store, named("Ann", "Lee")));
  // The two creations return an id and the update returns nothing, so the lambdas drop the id to
  // fit all three into one type.
  const std::vector<std::pair<const char*, std::function<Result<void>()>>> edits = {
      {"create_person",
       [&]() -> Result<void> {
         KVR_TRY(editing::create_person(store, named("Bo", "Lee")));
         return {};
       }},
      {"create_person_standalone",
       [&]() -> Result<void> {
         KVR_TRY(editing::create_person_standalone(
             store, {named("Bo", "Lee"), "1900", "Leeds", "1950", std::nullopt, "A note"}));
         return {};
       }},
      {"update_person", [&] { return editing::update_person(store, id, named("Bo", "Berg")); }},
  };
  // Refused only now, because creating Ann above needs to write her own entry.
  refuse_writes("op_history");
  const std::string before = records_and_journal();
  for (const auto& [name, edit] : edits) {
    EXPECT_EQ(error_text(edit()), "database: refused") << name;
    // Whatever an edit wrote before its entry failed must be rolled back, including a new place
    // such as Leeds, as the dump covers the place table, the journal and the change list.
    EXPECT_EQ(records_and_journal(), before) << name;
  }
}

TEST_F(Editing, UndoAndRedoWithNothingToReplayChangeNothing) {
  EXPECT_EQ(ok(editing::undo(store)), std::nullopt);
  // A new edit can be undone but leaves nothing to redo, so the redo below returns an empty
  // optional.
  ok(editing::create_person(store, named("Ann", "Lee")));
  EXPECT_EQ(ok(editing::redo(store)), std::nullopt);
}

TEST_F(Editing, MergingSnapshotsAppendsRowsInListOrder) {
  const RowImages a{{"person", {json{{"id", 1}}}}, {"fact", {}}};
  const RowImages b{{"person", {json{{"id", 1}}, json{{"id", 2}}}}};
  const RowImages merged = editing::merge_snapshots(std::vector<RowImages>{a, b});
  // Person 1 is in both lists and is kept twice, so 1 row and 2 rows give 3: merging does not
  // remove duplicates. The fact table keeps its key though it has no rows.
  EXPECT_EQ(merged.at("person").size(), 3u);
  EXPECT_EQ(merged.at("fact").size(), 0u);
}

TEST_F(Editing, ThePersonImageHoldsEverythingThatBelongsToThePerson) {
  const std::int64_t ann = add_person("Ann", "Lee");
  const std::int64_t bo = add_person("Bo", "Lee");
  const std::int64_t cy = add_person("Cy", "Berg");
  const std::int64_t kid = add_person("Kid", "Lee");
  // Ann is the first person of one couple and the second of the other, so the snapshot must look
  // at both columns. The third couple is that of her parents, and must not be listed among her
  // own.
  const std::int64_t first = couple(ann, bo);
  const std::int64_t second = couple(cy, ann);
  const std::int64_t parents = couple(bo, cy);
  child(ann, parents);
  child(kid, first);
  child(kid, second);
  const std::int64_t birth = add_fact(person_target(ann), "BIRT", "1900");
  const std::int64_t wedding = add_fact({LinkTargetKind::Relationship, first}, "MARR", "1920");
  // Three of these four settings belong to Ann: her own, the one of her couple's wedding fact and
  // the one of her second couple. Bo's must stay out, which gives the 3 checked below.
  set_extra("person", ann, "p");
  set_extra("fact", wedding, "f");
  set_extra("relationship", second, "r");
  set_extra("person", bo, "not Ann's");
  // Neither row points at Ann herself. The note is reached through the fact of her couple and the
  // task through the couple.
  attach("note", "fact", wedding, ", text", ", 'wedding note'");
  attach("task", "relationship", second, ", text", ", 'find banns'");
  const std::int64_t source = ok(store.create_master_source(test::titled("Parish book")));
  CitationInput cited;
  cited.master_source_id = source;
  cited.target = LinkTarget{LinkTargetKind::Fact, birth};
  const std::int64_t citation = ok(store.create_citation(cited));

  const RowImages image = ok(editing::person_snapshot(connection(store), ann));
  auto ids = [&](const std::string& table) {
    std::vector<std::int64_t> found;
    for (const auto& row : image.at(table)) found.push_back(row.at("id").get<std::int64_t>());
    return found;
  };
  EXPECT_EQ(ids("relationship"), (std::vector<std::int64_t>{first, second}));
  // Ann's own parent link, then the children of her couples.
  EXPECT_EQ(image.at("child_link").size(), 3u);
  EXPECT_EQ(image.at("child_link")[0].at("child_id"), ann);
  EXPECT_EQ(ids("fact"), (std::vector<std::int64_t>{birth, wedding}));
  EXPECT_EQ(image.at("setting").size(), 3u);
  EXPECT_EQ(image.at("note").size(), 1u);
  EXPECT_EQ(image.at("task").size(), 1u);
  EXPECT_EQ(ids("citation"), (std::vector<std::int64_t>{citation}));

  // A child of both couples' partner is listed under each condition it matches.
  child(bo, first);
  const RowImages again = ok(editing::person_snapshot(connection(store), bo));
  // Bo is a child of the first couple and also a partner in it. His own parent link is 1 row, and
  // the children of his two couples are Kid, Bo and Ann, 3 rows, so his link is counted twice in
  // the 4.
  EXPECT_EQ(again.at("child_link").size(), 4u);

  // Kid is in no couple, so just the two links to parents are found. Facts and notes are empty
  // lists, while citation has no key at all.
  const RowImages alone = ok(editing::person_snapshot(connection(store), kid));
  EXPECT_FALSE(alone.contains("citation"));
  EXPECT_EQ(alone.at("child_link").size(), 2u);
  EXPECT_EQ(alone.at("fact"), std::vector<RowImage>{});
  EXPECT_EQ(alone.at("note"), std::vector<RowImage>{});
}

}  // namespace
}  // namespace kvr_store
