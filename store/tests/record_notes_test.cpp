/*
 * Covers the note a master source can carry: setting and reading it, removing it with blank text,
 * undoing that, and joining the notes of two sources. The fixture creates both sources and wraps
 * the workflow calls, so the tests deal in ids and texts. Journal counts and table snapshots taken
 * around a call show whether it wrote anything.
 */
#include "kvr_store/sources/record_notes.hpp"

#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using test::person_target;
using test::table_state;
using workflows::RecordNote;

class RecordNotes : public test::EditTest {
 protected:
  // Member initialisers run after the base fixture is built, so the store is already open here.
  std::int64_t source = ok(store.create_master_source(test::titled("Census")));
  std::int64_t other = ok(store.create_master_source(test::titled("Parish")));

  // Gives the note's id, or nothing when the text is blank. A flag or format left out keeps the
  // stored one, or becomes false and plain on a new note.
  std::optional<std::int64_t> set(std::int64_t id, const std::string& text,
                                  std::optional<bool> is_private = std::nullopt,
                                  std::optional<std::string> format = std::nullopt) {
    return ok(
        workflows::set_record_note_with(store, "master_source", id, text, is_private, format));
  }
  std::optional<RecordNote> note(std::int64_t id) {
    return ok(workflows::get_record_note(store, "master_source", id));
  }
  // The first id is the record being replaced and the second the survivor, so the note ends up on
  // other.
  void join() { ok(workflows::join_record_notes(store, "master_source", source, other)); }
};

TEST_F(RecordNotes, SettingKeepsWhatIsLeftOutAndJournalsOnlyChanges) {
  const auto id = set(source, "  typed \n", true, "markup");
  ASSERT_TRUE(id);
  EXPECT_EQ(note(source), (RecordNote{*id, "master_source", source, "  typed \n", true, "markup"}));
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Edit note");
  // A marker in place of the timestamp reveals a rewrite: if setting the same text touched the
  // row, the marker would be gone.
  ok(connection(store).execute("UPDATE record_note SET updated_at='then'"));
  EXPECT_EQ(set(source, "  typed \n"), id);
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(text_of("SELECT updated_at FROM record_note"), "then");
  set(source, "new");
  EXPECT_EQ(note(source)->is_private, true);
  EXPECT_EQ(note(source)->format, "markup");
  const auto fresh = *set(other, "x");
  EXPECT_EQ(note(other), (RecordNote{fresh, "master_source", other, "x", false, "plain"}));
}

TEST_F(RecordNotes, ABlankTextRemovesTheNoteAndUndoBringsItBack) {
  set(source, "keep");
  // Taken after the note is set, so undo must restore the whole row and not just its text.
  const auto before = table_state(connection(store), {"record_note"});
  EXPECT_EQ(set(source, " \n\t"), std::nullopt);
  EXPECT_EQ(note(source), std::nullopt);
  ok(history::undo(connection(store)));
  EXPECT_EQ(table_state(connection(store), {"record_note"}), before);
  // Blank text for a record without a note changes nothing, so the journal must not grow.
  const auto journal = entries();
  EXPECT_EQ(set(other, "  "), std::nullopt);
  EXPECT_EQ(entries(), journal);
}

TEST_F(RecordNotes, RefusalsComeBeforeAnythingIsWritten) {
  // The refusals cover the record kind, the format, whose spelling is case-sensitive, and a
  // missing record.
  const auto before = records_and_journal();
  EXPECT_EQ(error_text(workflows::set_record_note_with(store, "person", 1, "x", {}, {})),
            "Notes cannot be attached to person records");
  EXPECT_EQ(error_text(workflows::set_record_note_with(store, "master_source", source, "x", {},
                                                       std::string("Markup"))),
            "Unknown note format \u201cMarkup\u201d");
  EXPECT_EQ(error_text(workflows::set_record_note_with(store, "master_source", 999, "x", {}, {})),
            "The record no longer exists in this tree");
  EXPECT_EQ(error_text(workflows::get_record_note(store, "person", 1)),
            "Notes cannot be attached to person records");
  EXPECT_EQ(records_and_journal(), before);
  // Reading the note of a missing record gives nothing, whereas setting one there is an error.
  EXPECT_EQ(note(999), std::nullopt);
}

TEST_F(RecordNotes, JoiningPutsTheSurvivorFirstAndKeepsEitherPrivateFlag) {
  set(source, "A", true);
  set(other, "B", false);
  join();
  EXPECT_EQ(note(source), std::nullopt);
  // The survivor's text leads and a blank line separates the two.
  EXPECT_EQ(note(other)->text, "B\n\nA");
  EXPECT_TRUE(note(other)->is_private);
  EXPECT_EQ(note(other)->format, "plain");
}

TEST_F(RecordNotes, JoiningNotesOfTwoFormatsGivesPlainText) {
  set(source, "**bold**", std::nullopt, "markup");
  set(other, "x", std::nullopt, "plain");
  // Written by SQL because setting blank text would remove the note. The blank survivor then adds
  // neither text nor separator to the joined note.
  ok(connection(store).execute("UPDATE record_note SET text='  ' WHERE target_id=?1", {other}));
  join();
  EXPECT_EQ(note(other)->text, kvr_core::notes::note_plain_text("**bold**", "markup"));
  EXPECT_EQ(note(other)->format, "plain");
}

TEST_F(RecordNotes, AReplacedNoteMovesWhenTheSurvivorHasNone) {
  const auto id = *set(source, "A", true, "markup");
  join();
  // The same id, flag and format show that the note itself moved and was not rebuilt.
  EXPECT_EQ(note(other), (RecordNote{id, "master_source", other, "A", true, "markup"}));
}

}  // namespace
}  // namespace kvr_store
