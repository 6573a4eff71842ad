/*
 * Checks the edits of facts, notes and citations, and the side effects they have on other rows.
 * Most edits run through undoable, which compares dumps around undo and redo and ends with the
 * edit in place, so the checks after it see the edited tree. The label of the newest entry then
 * shows what was recorded and which people it names. Deaths get tests of their own, because saving
 * one can also end couples. Refused edits must leave both the records and the journal as they
 * were.
 */
#include <gtest/gtest.h>

#include <functional>

#include "edit_fixture.hpp"
#include "people/editing_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using nlohmann::json;
using test::error_text;
using test::ok;
using test::person_target;

class FactEdits : public test::EditTest {
 protected:
  // Both people are added while the fixture is built, before the test body runs, so they are part
  // of each dump taken there.
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t bo = add_person("Bo", "Lee");

  // Fields not set here keep the defaults of FactInput; a test that needs a place, a description
  // or the preferred flag sets it on the returned input.
  FactInput fact_of(LinkTarget owner, const std::string& tag, std::optional<std::string> date) {
    FactInput input;
    input.owner = owner;
    input.tag = tag;
    input.date_text = std::move(date);
    return input;
  }
  std::int64_t deceased_count() {
    return count_of("SELECT COUNT(*) FROM relationship WHERE status='deceased'");
  }
};

TEST_F(FactEdits, EachFactEditIsOneUndoStep) {
  const std::string ann_id = std::to_string(ann);
  std::int64_t birth = 0;
  // The id is captured by reference and stays usable afterwards, since redo brings the row back
  // under the same id; the dumps would differ otherwise.
  undoable([&] {
    auto input = fact_of(person_target(ann), "BIRT", "1900");
    input.preferred = true;
    birth = ok(editing::add_fact(store, input));
  });
  EXPECT_EQ(last_label(), "add_fact|Add fact|[" + ann_id + "]");
  EXPECT_EQ(text_of("SELECT birth_display FROM person WHERE id=" + ann_id), "1900");

  // A changed tag images both groups and the person once.
  undoable(
      [&] { ok(editing::update_fact(store, birth, fact_of(person_target(ann), "CHR", "1901"))); });
  EXPECT_EQ(last_label(), "update_fact|Edit fact|[" + ann_id + "]");
  // Before the edit the person has one BIRT fact and no CHR fact, so the two groups together give
  // 1 row.
  EXPECT_EQ(last_entry("before_json")["fact"].size(), 1u);
  EXPECT_EQ(last_entry("before_json")["person"].size(), 1u);
  EXPECT_EQ(last_entry("after_json")["person"].size(), 1u);

  // Added as not preferred beside the CHR fact edited above, so that the next edit has a flag to
  // move.
  const std::int64_t second = add_fact(person_target(ann), "CHR", "1902", std::nullopt, false);
  undoable([&] { ok(editing::set_preferred_fact(store, second)); });
  EXPECT_EQ(last_label(), "prefer_fact|Make preferred fact|[" + ann_id + "]");
  EXPECT_EQ(count_of("SELECT preferred FROM fact WHERE id=" + std::to_string(second)), 1);

  // A couple's fact names nobody.
  const std::int64_t marriage = couple(ann, bo);
  undoable([&] {
    ok(editing::add_fact(store, fact_of({LinkTargetKind::Relationship, marriage}, "MARR", "1920")));
  });
  EXPECT_EQ(last_label(), "add_fact|Add fact|[]");
}

TEST_F(FactEdits, DeletingAFactTakesItsAttachmentsAndUndoBringsThemBack) {
  const std::int64_t first = add_fact(person_target(ann), "BIRT", "1900");
  // The false at the end makes this fact and the next one not preferred, so the flag has to be
  // handed on when the first is deleted.
  const std::int64_t second = add_fact(person_target(ann), "BIRT", "1901", std::nullopt, false);
  const std::int64_t third = add_fact(person_target(ann), "BIRT", "1902", std::nullopt, false);
  const std::int64_t source = ok(store.create_master_source(test::titled("Census")));
  ok(store.create_citation(
      {source, "p. 1", std::nullopt, std::nullopt, LinkTarget{LinkTargetKind::Fact, first}, 2}));
  // One row goes into each table that can hang on a fact, so the zero counts after the deletion
  // show that none was left behind.
  attach("note", "fact", first, ", text", ",'a note'");
  attach("web_link", "fact", first, ", url", ",'https://example.org'");
  attach("task", "fact", first, ", text", ",'Look up'");
  attach("media_link", "fact", first, ", media_item_id", "," + std::to_string(media("a.jpg")));
  set_extra("fact", first, "1 _X y");

  undoable([&] { ok(editing::delete_fact(store, first)); });
  EXPECT_EQ(last_label(), "delete_fact|Delete fact|[" + std::to_string(ann) + "]");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM setting WHERE name LIKE 'gedcom-extra:fact:%'"), 0);
  for (const char* table : {"note", "citation_link", "web_link", "task", "media_link"})
    EXPECT_EQ(count_of(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  // The lowest-id remaining fact of the tag takes over the preferred flag.
  EXPECT_EQ(
      text_of("SELECT group_concat(id || ':' || preferred) FROM (SELECT * FROM fact ORDER BY id)"),
      std::to_string(second) + ":1," + std::to_string(third) + ":0");
  // The cached birth must follow the flag to the fact of 1901, and not keep the 1900 of the
  // deleted one.
  EXPECT_EQ(text_of("SELECT birth_display FROM person WHERE id=" + std::to_string(ann)), "1901");

  // A non-preferred one changes no flag.
  ok(editing::delete_fact(store, third));
  EXPECT_EQ(count_of("SELECT preferred FROM fact WHERE id=" + std::to_string(second)), 1);
  EXPECT_EQ(error_text(editing::delete_fact(store, third)), "fact not found");
}

TEST_F(FactEdits, RefusedFactEditsLeaveNoRowAndNoEntry) {
  const std::int64_t birth = add_fact(person_target(ann), "BIRT", "1900");
  const std::int64_t marriage = couple(ann, bo);
  // Taken after the setup and with the journal included, so a refused edit may not leave even an
  // entry or a change list row.
  const std::string before = records_and_journal();
  struct Case {
    std::function<Result<void>()> edit;
    std::string message;
  };
  // Drops the value of a successful result and passes the error on, so edits with different result
  // types fit into one table of cases.
  const auto done = [](auto result) -> Result<void> {
    if (!result) return std::unexpected(result.error());
    return {};
  };
  const Case cases[] = {
      {[&] { return editing::update_fact(store, birth, fact_of(person_target(bo), "BIRT", "1")); },
       "A fact edit cannot move it to a different person or couple."},
      {[&] { return editing::update_fact(store, 999, fact_of(person_target(ann), "BIRT", "1")); },
       "fact not found"},
      {[&] { return done(editing::add_fact(store, fact_of(person_target(999), "BIRT", "1"))); },
       "The selected record no longer exists in this tree"},
      {[&] {
         return done(editing::save_death_fact(store, std::nullopt,
                                              fact_of(person_target(ann), "BIRT", "1950")));
       },
       "Only a person's Death fact changes relationship status."},
      {[&] {
         // The tag is right here but the owner is a couple, while the case above has the right
         // owner and the wrong tag. Both are tested and give the same message.
         return done(editing::save_death_fact(
             store, std::nullopt, fact_of({LinkTargetKind::Relationship, marriage}, "DEAT", "1")));
       },
       "Only a person's Death fact changes relationship status."},
      {[&] {
         // Changing the tag is allowed through update_fact, as the first test does from BIRT to
         // CHR, but not here: an existing fact must already be the person's Death fact.
         return done(
             editing::save_death_fact(store, birth, fact_of(person_target(ann), "DEAT", "1950")));
       },
       "A fact edit cannot move it to a different person or fact type."},
      {[&] {
         return done(editing::save_death_fact(store, std::nullopt,
                                              fact_of(person_target(999), "DEAT", "1950")));
       },
       "The selected record no longer exists in this tree"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(c.edit()), c.message);
    EXPECT_EQ(records_and_journal(), before) << c.message;
  }
}

TEST_F(FactEdits, ADeathEndsOnlyTheOngoingCouples) {
  const std::int64_t cy = add_person("Cy", "Ray");
  // Ann is the first person in this couple and the second in the divorced one. The couple added
  // below has no partner at all, and must keep its status as well.
  const std::int64_t ongoing = couple(ann, bo);
  const std::int64_t divorced = couple(cy, ann);
  ok(store.set_relationship_status(divorced, "divorced"));
  exec_id("INSERT INTO relationship(person1_id) VALUES(" + std::to_string(ann) + ")");

  editing::DeathFactSaved saved;
  undoable([&] {
    saved = ok(
        editing::save_death_fact(store, std::nullopt, fact_of(person_target(ann), "DEAT", "1950")));
  });
  EXPECT_EQ(saved.deceased_couples, std::vector<std::int64_t>{ongoing});
  // Bo is named too, because his couple changed. Cy is not, since the divorced couple was left
  // alone.
  EXPECT_EQ(last_label(), "add_fact|Add death fact; relationship status Deceased|[" +
                              std::to_string(ann) + "," + std::to_string(bo) + "]");
  // The bar at the end stands for the third couple. group_concat skips NULL, so its status is an
  // empty string.
  EXPECT_EQ(
      text_of("SELECT group_concat(status, '|') FROM (SELECT * FROM relationship ORDER BY id)"),
      "deceased|divorced|");

  // Editing it again finds no ongoing couple left.
  auto edited = fact_of(person_target(ann), "DEAT", "1951");
  // With no couple to change, the save is an ordinary edit and gets the plain label, without the
  // words on relationship status.
  EXPECT_TRUE(ok(editing::save_death_fact(store, saved.fact_id, edited)).deceased_couples.empty());
  EXPECT_EQ(last_label(), "update_fact|Edit fact|[" + std::to_string(ann) + "]");
}

TEST_F(FactEdits, ADeathWithoutDatePlaceOrDescriptionChangesNoCouple) {
  couple(ann, bo);
  // A date and a place of nothing but whitespace count as missing, so the fact is saved but says
  // too little about a death to end a couple.
  auto blank = fact_of(person_target(ann), "DEAT", " ");
  blank.place = "\t";
  const auto saved = ok(editing::save_death_fact(store, std::nullopt, blank));
  EXPECT_TRUE(saved.deceased_couples.empty());
  EXPECT_EQ(deceased_count(), 0);
  EXPECT_EQ(last_label(), "add_fact|Add fact|[" + std::to_string(ann) + "]");

  auto described = fact_of(person_target(ann), "DEAT", std::nullopt);
  described.description = "at sea";
  // A description alone is enough, and an edit of a saved death can end the couple just as a new
  // one can.
  EXPECT_EQ(ok(editing::save_death_fact(store, saved.fact_id, described)).deceased_couples.size(),
            1u);
  EXPECT_EQ(deceased_count(), 1);
}

TEST_F(FactEdits, NoteEdits) {
  const std::int64_t fact = add_fact(person_target(ann), "BIRT", "1900");
  std::int64_t note = 0;
  undoable([&] {
    note = ok(editing::add_note_with(store, person_target(ann), "Hi", "", false, "plain"));
  });
  EXPECT_EQ(last_label(), "add_note|Add note|[" + std::to_string(ann) + "]");
  // Only a note on a person names that person; one on a fact names nobody, even though the fact is
  // Ann's.
  ok(editing::add_note_with(store, {LinkTargetKind::Fact, fact}, "On fact", "", false, "markup"));
  EXPECT_EQ(last_label(), "add_note|Add note|[]");
  EXPECT_EQ(error_text(editing::add_note_with(store, person_target(ann), "x", "", false, "html")),
            "Unknown note format “html”");

  undoable(
      [&] { ok(editing::update_note(store, note, " Hello ", true, std::nullopt, "Research")); });
  EXPECT_EQ(last_label(), "workspace|Edit note|[]");
  EXPECT_EQ(text_of("SELECT text || '|' || private || '|' || format || '|' || category FROM note "
                    "WHERE id=" +
                    std::to_string(note)),
            " Hello |1|plain|Research");

  // Nothing to change: a success without an undo step.
  const std::int64_t steps = entries();
  ok(editing::update_note(store, note, " Hello ", std::nullopt, "plain", std::nullopt));
  EXPECT_EQ(entries(), steps);
  // Whitespace alone counts as empty text, so it is refused, though spaces around real text are
  // kept.
  EXPECT_EQ(error_text(
                editing::update_note(store, note, " \t", std::nullopt, std::nullopt, std::nullopt)),
            "Note text is required");
  EXPECT_EQ(error_text(editing::update_note(store, note, "x", std::nullopt, "rtf", std::nullopt)),
            "Unknown note format “rtf”");

  undoable([&] { ok(editing::delete_note(store, note)); });
  EXPECT_EQ(last_label(), "delete_note|Delete note|[]");
  EXPECT_EQ(
      error_text(editing::update_note(store, note, "x", std::nullopt, std::nullopt, std::nullopt)),
      "The note no longer exists in this tree");
  ok(editing::delete_note(store, 999));
  // The two new entries are the deletion of the note and that of id 999, which succeeds and is
  // recorded although no such note exists. The refused updates and the one without a change added
  // none.
  EXPECT_EQ(entries(), steps + 2);
}

TEST_F(FactEdits, ACitationAndItsEntryAreWrittenTogether) {
  const std::int64_t source = ok(store.create_master_source(test::titled("Census")));
  const CitationInput input{source, "p. 4", std::nullopt, std::nullopt, person_target(ann), 1};
  undoable([&] { ok(editing::create_citation(store, input)); });
  EXPECT_EQ(last_label(), "create_citation|Add citation|[" + std::to_string(ann) + "]");
  EXPECT_EQ(last_entry("after_json")["citation_link"].size(), 1u);

  // A link that cannot be written leaves no citation and no entry.
  const std::string before = records_and_journal();
  // Only the link is refused, so the citation itself can be written first; it has to be rolled
  // back for the dumps to match.
  refuse_writes("citation_link");
  EXPECT_FALSE(editing::create_citation(store, input));
  EXPECT_EQ(records_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
