/*
 * Tests the commands that write facts and notes, and some that look up names and values. Apart
 * from the first test, which normalises an input without a tree, they fill an `EditTree` and then
 * either call a command function directly or send JSON through `t.run`. Results are read back with
 * SQL counts or from the answer text. Several tests also compare the undo depth and the number of
 * tree changes, so a refused call must leave both alone.
 */
#include "commands/fact_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::commands;
using kivora_app::test_calls::EditTree;
using kvr_core::model::LinkTargetKind;

// The strings go in untouched, so that tests can pass blanks, odd spacing and bad dates. A caller
// that needs another kind of fact overwrites `tag` afterwards.
kvr_store::FactInput birth_of(std::int64_t person, std::optional<std::string> date,
                              std::optional<std::string> place) {
  kvr_store::FactInput input;
  input.owner = {LinkTargetKind::Person, person};
  input.tag = "BIRT";
  input.date_text = std::move(date);
  input.place = std::move(place);
  return input;
}

TEST(NormalizeFactInput, DateThenPlace) {
  struct Case {
    std::optional<std::string> date;
    std::optional<std::string> place;
    std::optional<std::string> want_date;
    std::optional<std::string> want_place;
    bool ok;
  };
  // A date of blanks counts as no date and is accepted. Place parts are trimmed and joined with a
  // comma and a space, and a place of seven parts is refused.
  const Case cases[] = {
      {"   ", std::nullopt, std::nullopt, std::nullopt, true},
      {"3 mar 1901", " Copenhagen ,Denmark ", "3 Mar 1901", "Copenhagen, Denmark", true},
      {std::nullopt, "a,b,c,d,e,f,g", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto input = birth_of(1, c.date, c.place);
    const auto result = normalize_fact_input(input);
    EXPECT_EQ(result.has_value(), c.ok) << c.place.value_or("");
    if (!c.ok) continue;
    EXPECT_EQ(input.date_text, c.want_date);
    EXPECT_EQ(input.place, c.want_place);
  }
  // Both wrong: the date's message is the one given.
  auto both = birth_of(1, "not a date", "a,b,c,d,e,f,g");
  // Has the same bad date but no place, so its error can only be about the date. Comparing the two
  // errors avoids spelling out the message here.
  auto date_only = birth_of(1, "not a date", std::nullopt);
  EXPECT_EQ(normalize_fact_input(both).error(), normalize_fact_input(date_only).error());
}

TEST(AddFact, NormalisesBeforeTheLockAndWritesOneEdit) {
  EditTree t;
  const auto person = t.person("Ann", "Lee");
  // Taken after the person is made, so that whatever this left to undo does not enter the
  // comparisons below.
  const auto depth = t.undoable();
  // Seven place parts fail normalisation, so neither a fact nor an undo step may appear.
  const auto seven = add_fact(birth_of(person, "1900", "a,b,c,d,e,f,g"), t.state, t.app);
  ASSERT_FALSE(seven);
  EXPECT_EQ(t.count("SELECT count(*) FROM fact"), 0);
  EXPECT_EQ(t.undoable(), depth);

  const auto added = add_fact(birth_of(person, "  ", " Copenhagen ,Denmark "), t.state, t.app);
  ASSERT_TRUE(added) << added.error();
  // The blank date is stored as NULL, not as an empty or blank text.
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE date_text IS NULL"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM place WHERE name='Copenhagen, Denmark'"), 1);
  // The fact and its new place are one step for the user, so the depth grows by one and not by
  // two.
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  t.undo_redo_round("SELECT count(*) FROM fact", 0, 1);
}

TEST(UpdateFact, KeepDateKeepsTheStoredTextByteForByte) {
  EditTree t;
  const auto person = t.person("Ann", "Lee");
  const auto other = t.person("Bo", "Lee");
  const auto fact = *add_fact(birth_of(person, "1900", std::nullopt), t.state, t.app);
  // Written with SQL because the command would normalise the text. The double space and the odd
  // ending would show any rewriting of the date later on.
  t.store([&](kvr_store::Store& s) {
    ASSERT_TRUE(
        connection(s).execute("UPDATE fact SET date_text='ABT  1900 (odd)' WHERE id=?1", {fact}));
  });
  // The fact exists but belongs to the first person. An owner that does not match is answered like
  // an unknown id, and the refused call is not among the changes counted at the end.
  EXPECT_EQ(update_fact(fact, birth_of(other, "1800", std::nullopt), true, t.state, t.app),
            std::unexpected(std::string("fact not found")));
  // With the date kept, the date text of the input is neither checked nor stored: one that is no
  // date at all does not make the update fail.
  ASSERT_TRUE(
      update_fact(fact, birth_of(person, "no date at all", " Oslo "), true, t.state, t.app));
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE date_text='ABT  1900 (odd)'"), 1);
  // Without the switch the new date replaces the stored one and is normalised on the way.
  ASSERT_TRUE(
      update_fact(fact, birth_of(person, "2 feb 1902", std::nullopt), false, t.state, t.app));
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE date_text='2 Feb 1902'"), 1);
  EXPECT_EQ(t.tree_changes(), 3u);  // the add and two edits
}

TEST(SaveDeathFact, EndsOngoingCouplesAndNormalisesANewDate) {
  EditTree t;
  const auto person = t.person("Ann", "Lee");
  // The empty status makes this an ongoing couple, which the death below has to turn into a
  // deceased one.
  ASSERT_TRUE(t.run("main", "link_spouse",
                    fmt::format(R"({{"personId":{},"spouseId":{},"status":""}})", person,
                                t.person("Bo", "Lee")))
                  .ok);
  auto death = birth_of(person, "5 may 1950", std::nullopt);
  death.tag = "DEAT";
  // Drops what linking the couple emitted, so that the single tree change expected below is the
  // one from the save.
  t.app.clear();
  const auto depth = t.undoable();
  // No fact id: the keep-date switch does not apply.
  const auto saved =
      preference_commands::save_death_fact(std::nullopt, death, true, t.state, t.app);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->deceased_couples.size(), 1u);
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE tag='DEAT' AND date_text='5 May 1950'"), 1);
  EXPECT_EQ(t.count("SELECT count(*) FROM relationship WHERE status='deceased'"), 1);
  // The death fact and the changed couple share one undo step, so undoing the death also makes the
  // couple ongoing again.
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 1u);
  t.undo_redo_round("SELECT count(*) FROM relationship WHERE status='deceased'", 0, 1);
}

TEST(FactCommands, ThroughTheDispatcher) {
  EditTree t;
  const auto person = t.person("Ann", "Lee");
  const auto fact = *add_fact(birth_of(person, "1900", std::nullopt), t.state, t.app);
  std::int64_t note = 0;
  t.store([&](kvr_store::Store& s) {
    // The note is put on the fact through the store, which gives `fact_notes` something to read
    // and `delete_note` an id to remove.
    note = *kvr_store::editing::add_note_with(s, {LinkTargetKind::Fact, fact}, "Parish book", "",
                                              false, "plain");
  });
  const auto notes = t.run("main", "fact_notes", fmt::format(R"({{"factId":{}}})", fact));
  ASSERT_TRUE(notes.ok);
  EXPECT_NE(notes.text.find("\"text\":\"Parish book\""), std::string::npos);
  EXPECT_TRUE(t.run("main", "delete_note", fmt::format(R"({{"id":{}}})", note)).ok);
  EXPECT_TRUE(t.run("main", "set_preferred_fact", fmt::format(R"({{"id":{}}})", fact)).ok);
  // Comes last of these calls because the ones before it still need the fact.
  EXPECT_TRUE(t.run("main", "delete_fact", fmt::format(R"({{"id":{}}})", fact)).ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM note"), 0);

  const auto added =
      t.run("main", "add_fact",
            fmt::format(R"({{"input":{{"owner":{{"kind":"person","id":{}}},"tag":"BIRT",)"
                        R"("date_text":"1900","place":" Copenhagen ,Denmark "}}}})",
                        person));
  ASSERT_TRUE(added.ok) << added.text;
  // The first fact had no place, so this row can only come from the `add_fact` call above.
  EXPECT_EQ(t.count("SELECT count(*) FROM place WHERE name='Copenhagen, Denmark'"), 1);

  const auto types = t.run("main", "list_fact_types");
  ASSERT_TRUE(types.ok);
  auto parsed = kvr_core::json::parse(types.text);
  ASSERT_TRUE(parsed);
  // Starts empty, which sorts before any name, so the first comparison holds.
  std::string previous;
  for (const auto& type : parsed->items()) {
    ASSERT_EQ(type.members().size(), 3u);
    EXPECT_EQ(type.members()[0].key, "tag");
    EXPECT_EQ(type.members()[1].key, "name");
    EXPECT_EQ(type.members()[2].key, "class");
    std::string name = type.members()[1].value.string();
    // The list is ordered without regard to case, so names are lowered before comparing. The
    // `unsigned char` parameter matters: `tolower` is undefined for negative values, which a plain
    // `char` can have.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_LE(previous, name);
    previous = name;
  }
}

TEST(FastfieldValues, LimitIsTwelveByDefaultAndKeptToOneToFifty) {
  EditTree t;
  // Sixty different given names are more than the upper limit of fifty, so the limit and not the
  // data decides how many values come back.
  for (int i = 0; i < 60; ++i) t.person(fmt::format("Name{:02}", i), "Lee");
  // `limit` is a piece of JSON with its own leading comma; an empty one leaves the key out and so
  // tests the default.
  auto count = [&](std::string_view limit) {
    const auto answer = t.run("main", "fastfield_values",
                              fmt::format(R"({{"field":"given","prefix":"Name"{}}})", limit));
    EXPECT_TRUE(answer.ok) << answer.text;
    return kvr_core::json::parse(answer.text)->items().size();
  };
  EXPECT_EQ(count(""), 12u);
  // Limits out of range are moved to the nearest bound and not refused: 0 becomes 1, and 500
  // becomes 50.
  EXPECT_EQ(count(R"(,"limit":0)"), 1u);
  EXPECT_EQ(count(R"(,"limit":500)"), 50u);
}

TEST(SetRecordNote, WritesAndRemovesTheNoteOfASource) {
  EditTree t;
  t.store([](kvr_store::Store& s) {
    ASSERT_TRUE(
        connection(s).execute("INSERT INTO master_source (id, title) VALUES (7, 'Census')"));
  });
  auto note = [&](std::string_view kind, std::string_view text) {
    return t.run("main", "set_record_note",
                 fmt::format(R"({{"kind":"{}","id":7,"text":"{}","private":false}})", kind, text));
  };
  const auto saved = note("master_source", "Film 1234");
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_NE(saved.text, "null");
  // A text of blanks removes the note. The answer is then "null", where saving a text answers with
  // something else.
  EXPECT_EQ(note("master_source", "  "), (Answer{true, "null"}));
  EXPECT_FALSE(note("person", "x").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM note"), 0);
  // One change for the save and one for the removal; the refused call for a person adds none.
  EXPECT_EQ(t.tree_changes(), 2u);
}

TEST(AddNote, DefaultsAndTheNotesOfARecord) {
  EditTree t;
  const auto ann = t.person("Ann", "Lee");
  const std::string target = fmt::format(R"({{"kind":"person","id":{}}})", ann);
  const auto added =
      t.run("main", "add_note", fmt::format(R"({{"target":{},"text":"Emigrated"}})", target));
  ASSERT_TRUE(added.ok) << added.text;
  // The answer's text is the id of the new note, so it can go straight into the query. The query
  // checks the values used for the keys that were left out.
  EXPECT_EQ(t.count(fmt::format("SELECT count(*) FROM note WHERE id={} AND format='plain' AND "
                                "category='' AND private=0",
                                added.text)),
            1);
  // A category that is a number is refused, not converted to text; the next call does the same for
  // an unknown format.
  EXPECT_FALSE(
      t.run("main", "add_note", fmt::format(R"({{"target":{},"text":"x","category":2}})", target))
          .ok);
  EXPECT_FALSE(t.run("main", "add_note",
                     fmt::format(R"({{"target":{},"text":"x","format":"html"}})", target))
                   .ok);
  const auto notes = t.run("main", "notes_for", fmt::format(R"({{"target":{}}})", target));
  ASSERT_TRUE(notes.ok) << notes.text;
  EXPECT_EQ(kvr_core::json::parse(notes.text)->items().size(), 1u);
  EXPECT_NE(notes.text.find(R"("text":"Emigrated")"), std::string::npos);
  EXPECT_EQ(t.undoable(), 2);
  EXPECT_EQ(t.tree_changes(), 1u);
}

TEST(RecordNote, ReadsNoneAndKeepsTheStoredPrivacy) {
  EditTree t;
  t.store([](kvr_store::Store& s) {
    ASSERT_TRUE(
        connection(s).execute("INSERT INTO master_source (id, title) VALUES (7, 'Census')"));
  });
  const auto get = [&] {
    return t.run("main", "get_record_note", R"({"kind":"master_source","id":7})");
  };
  // A record without a note is a successful answer of "null", not an error.
  EXPECT_EQ(get(), (Answer{true, "null"}));
  ASSERT_TRUE(t.run("main", "set_record_note",
                    R"({"kind":"master_source","id":7,"text":"Film","private":true})")
                  .ok);
  // Leaves out "private", so the value stored by the call before must survive the new text.
  ASSERT_TRUE(
      t.run("main", "set_record_note", R"({"kind":"master_source","id":7,"text":"Film 12"})").ok);
  const auto note = get();
  ASSERT_TRUE(note.ok) << note.text;
  EXPECT_NE(note.text.find(R"("text":"Film 12","private":true)"), std::string::npos) << note.text;
}

TEST(UpdateFact, PreserveDateThroughTheDispatcher) {
  EditTree t;
  const auto ann = t.person("Ann", "Lee");
  const auto fact = *add_fact(birth_of(ann, "abt 1900", std::nullopt), t.state, t.app);
  // `preserve` is inserted after the brace that closes "input", which makes the switch a neighbour
  // of "id" and not a part of the fact.
  const auto update = [&](std::string_view preserve) {
    return t.run("main", "update_fact",
                 fmt::format(R"({{"id":{},"input":{{"owner":{{"kind":"person","id":{}}},)"
                             R"("tag":"BIRT","date_text":"1 jan 1901"}}{}}})",
                             fact, ann, preserve));
  };
  EXPECT_FALSE(update(R"(,"preserveDate":"yes")").ok);
  ASSERT_TRUE(update(R"(,"preserveDate":true)").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE date_text='ABT 1900'"), 1);
  // An explicit null counts as not set, so the new date is stored; the string "yes" above is
  // refused.
  ASSERT_TRUE(update(R"(,"preserveDate":null)").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM fact WHERE date_text='1 Jan 1901'"), 1);
}

TEST(NameIndexParts, OnlyTheFirstFiveThousandIds) {
  EditTree t;
  const auto ann = t.person("Ann", "Lee");
  // No person has the id 999999, so a part in the result can only be Ann's.
  std::vector<std::int64_t> ids(6'000, 999'999);
  auto parts_with_ann_at = [&](std::size_t at) {
    auto list = ids;
    list[at] = ann;
    const auto parts = preference_commands::name_index_parts(list, t.state);
    EXPECT_TRUE(parts) << parts.error();
    return parts ? parts->size() : 0;
  };
  // Indexes start at 0: 4999 is the five-thousandth id and the last one looked at, 5000 the first
  // one left out.
  EXPECT_EQ(parts_with_ann_at(4'999), 1u);
  EXPECT_EQ(parts_with_ann_at(5'000), 0u);
  const auto answer = t.run("main", "name_index_parts", fmt::format(R"({{"ids":[{}]}})", ann));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_NE(answer.text.find(R"("given":"Ann")"), std::string::npos) << answer.text;
}

}  // namespace
