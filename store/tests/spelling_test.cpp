/*
 * Tests replacing one word in a stored text, given a field kind, a row id, a start and end, and
 * the word expected there. spell_replace compares the current text with that word first and
 * refuses if they differ, so a stale check can't overwrite newer text. On success it changes one
 * column, returns the text in the form the checker sees, and leaves a step that can be undone.
 * Refused or failed calls must leave both the records and the journal as they were.
 */
#include "kvr_store/tools/spelling.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "kvr_store/facts/tasks.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store {
namespace {

using spelling::SpellField;
using test::error_text;
using test::ok;

// The one message given for every kind of mismatch, be it a wrong word, a bad range, a missing row
// or a NULL column.
constexpr std::string_view CHANGED = "The text changed after it was checked. Check spelling again.";

class SpellReplace : public test::EditTest {
 protected:
  std::int64_t ann = add_person("Ann", "Lee");

  std::int64_t fact_with(const std::string& description) {
    FactInput input;
    input.owner = test::person_target(ann);
    input.tag = "OCCU";
    input.description = description;
    return ok(store.upsert_fact(input));
  }
  std::optional<std::string> field(SpellField kind, std::int64_t id) {
    return ok(spelling::read_field(store, kind, id));
  }
  // The replacement is a fixed "x", since these calls are meant to fail before it matters.
  std::string refusal(SpellField kind, std::int64_t id, std::size_t start, std::size_t end,
                      std::string_view word) {
    return error_text(spelling::spell_replace(store, kind, id, start, end, word, "x"));
  }
};

TEST_F(SpellReplace, PositionsCountUtf16Units) {
  struct Case {
    std::string text;
    std::size_t start, end;
    std::string word, replacement, corrected;
  };
  // The end is exclusive. The emoji fills units 0 and 1 and the space unit 2, so "teh" is at 3 to
  // 6. The accented letter is two bytes in UTF-8 but one unit, which puts "teh" at 5 to 8. An
  // empty replacement deletes and leaves both spaces; an empty word at 1 to 1 inserts.
  const std::vector<Case> cases = {
      // The emoji counts as two units.
      {"\U0001F600 teh end", 3, 6, "teh", "the", "\U0001F600 the end"},
      {"a teh b", 2, 5, "teh", "", "a  b"},
      {"ab", 1, 1, "", "-", "a-b"},
      {"caf\u00e9 teh", 5, 8, "teh", "the", "caf\u00e9 the"},
  };
  for (const auto& c : cases) {
    const auto id = fact_with(c.text);
    EXPECT_EQ(ok(spelling::spell_replace(store, SpellField::fact_description, id, c.start, c.end,
                                         c.word, c.replacement)),
              c.corrected);
    EXPECT_EQ(field(SpellField::fact_description, id), c.corrected);
  }
}

TEST_F(SpellReplace, AnyMismatchWritesNothing) {
  // This text is 6 units long, with "teh" at 3 to 6; the ranges below are chosen around those
  // limits.
  const auto id = fact_with("\U0001F600 teh");
  const auto empty = ok(store.add_media_file("a.jpg", std::nullopt));
  const auto before = records_and_journal();
  struct Case {
    std::int64_t id;
    std::size_t start, end;
    std::string word;
  };
  const std::vector<Case> cases = {
      {id, 3, 6, "Teh"},                          // letter case
      {id, 3, 7, "teh"},                          // beyond the end
      {id, 4, 3, ""},                             // reversed
      {id, 1, 6, "\xbd teh"},                     // inside the emoji
      {id, 0, 1, "\xf0\x9f"}, {id, 2, 5, "teh"},  // the word stands elsewhere
      {999, 0, 1, "x"},                           // no row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(SpellField::fact_description, c.id, c.start, c.end, c.word), CHANGED)
        << c.start << "-" << c.end;
  }
  // An empty word at 0 to 0 would be a valid insertion into an existing text, but a NULL caption
  // has no text to match and is refused.
  EXPECT_EQ(refusal(SpellField::media_caption, empty, 0, 0, ""), CHANGED);  // NULL
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(SpellReplace, ANoteKeepsItsMarkupAndGivesTheCheckedText) {
  const auto note = ok(
      store.add_note_formatted(test::person_target(ann), "", "A **wrod** here", false, "markup"));
  // The checker saw "A   wrod   here"; the word stands at 4..8 there and in the stored text.
  EXPECT_EQ(ok(spelling::spell_replace(store, SpellField::note, note, 4, 8, "wrod", "word")),
            "A   word   here");
  // The stored note keeps its asterisks, while the value returned above has them as spaces, ready
  // to be checked again.
  EXPECT_EQ(field(SpellField::note, note), "A **word** here");
  EXPECT_EQ(last_label(), "workspace|Correct spelling of \u201cwrod\u201d|[]");
}

// The format comes with the text, before the edit: nothing is left to read, or to fail, once the
// correction is written, even when the row is gone by then.
TEST_F(SpellReplace, NothingIsReadAfterTheWrite) {
  const auto note =
      ok(store.add_note_formatted(test::person_target(ann), "", "*Teh* end", false, "markup"));
  // The row disappears as soon as the update is done, so a read made after the write would find
  // nothing and the call would fail.
  ok(connection(store).execute_batch(
      "CREATE TEMP TRIGGER vanish AFTER UPDATE ON note BEGIN DELETE FROM note WHERE id=NEW.id; "
      "END"));
  EXPECT_EQ(ok(spelling::spell_replace(store, SpellField::note, note, 1, 4, "Teh", "The")),
            " The  end");
}

TEST_F(SpellReplace, EachFieldWritesItsOwnColumnAndUndoes) {
  // The detail ends in a digit 1 and a capital letter O, which the correction turns into the
  // number 10.
  const auto source = ok(store.create_master_source(test::titled("Roll")));
  const auto citation = ok(store.create_citation(
      {source, "pg 1O", "Comment", std::nullopt, std::nullopt, std::nullopt}));
  const auto task =
      ok(tasks::create(store, "Fnd it", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  // Old timestamps make the change visible: an edit within the same second as the creation could
  // otherwise leave an equal value.
  ok(
      connection(store).execute_batch("UPDATE citation SET updated_at='2000-01-01 00:00:00'; "
                                      "UPDATE task SET updated_at='2000-01-01 00:00:00'"));
  undoable([&] {
    EXPECT_EQ(
        ok(spelling::spell_replace(store, SpellField::citation_detail, citation, 3, 5, "1O", "10")),
        "pg 10");
  });
  EXPECT_EQ(field(SpellField::citation_detail, citation), "pg 10");
  // The citation's other text must not change when its detail is corrected.
  EXPECT_EQ(field(SpellField::citation_text, citation), "Comment");
  EXPECT_NE(text_of("SELECT updated_at FROM citation"), "2000-01-01 00:00:00");
  undoable(
      [&] { ok(spelling::spell_replace(store, SpellField::task, task, 0, 3, "Fnd", "Find")); });
  EXPECT_EQ(field(SpellField::task, task), "Find it");
  // Undo brings back the old timestamp together with the old text, not a fresh one.
  ok(history::undo(connection(store)));
  EXPECT_EQ(field(SpellField::task, task), "Fnd it");
  EXPECT_EQ(text_of("SELECT updated_at FROM task"), "2000-01-01 00:00:00");
}

TEST_F(SpellReplace, AFailedWriteLeavesNothing) {
  const auto id = fact_with("teh");
  const auto before = records_and_journal();
  // Only updates are refused, and only after the fact and the snapshot exist, so the failure falls
  // on the correction itself.
  refuse_writes("fact", "UPDATE");
  EXPECT_EQ(error_text(spelling::spell_replace(store, SpellField::fact_description, id, 0, 3, "teh",
                                               "the")),
            "database: refused");
  // The snapshot covers the journal too, so a failed correction may not leave an undo step for a
  // change that never happened.
  EXPECT_EQ(records_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
