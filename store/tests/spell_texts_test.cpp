/*
 * Checks how texts are gathered for spell checking and how each is described to the user. The
 * fixture fills one tree with facts, notes, media, tasks and citations, and spell_texts returns
 * the wanted areas as a single list. Each entry holds a field kind, the text, a phrase saying
 * where it was found and, where one person applies, that person's id. The phrases rest on
 * describe_target and life_date, which have tests of their own for missing records and odd dates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_store/facts/tasks.hpp"
#include "kvr_store/sources/record_notes.hpp"
#include "kvr_store/tools/spelling.hpp"
#include "kvr_store_testing/connection.hpp"
#include "records_fixture.hpp"

namespace kvr_store {
namespace {

using spelling::SpellArea;
using spelling::SpellField;
using spelling::SpellText;
using test::ok;

class SpellTexts : public test::TreeTest {
 protected:
  // Each test starts with these two people, and Ann has the lower id. Tests add facts to them as
  // needed, so neither has a birth date at first.
  std::int64_t ann = add_person("Ann", "Lee");
  std::int64_t bob = add_person("Bob", "Ray");

  // Makes an undated fact, so it adds a description to check without affecting life dates.
  std::int64_t described(test::LinkTarget owner, const std::string& tag,
                         const std::string& description) {
    FactInput input;
    input.owner = owner;
    input.tag = tag;
    input.description = description;
    return ok(store.upsert_fact(input));
  }
  std::int64_t source(const std::string& title) {
    return ok(store.create_master_source(test::titled(title)));
  }
  // No target is given, so the citation is linked to no record and its texts are described by the
  // source title alone.
  std::int64_t citation(std::int64_t source_id, std::optional<std::string> detail,
                        std::optional<std::string> text) {
    return ok(store.create_citation(
        {source_id, std::move(detail), std::move(text), std::nullopt, std::nullopt, std::nullopt}));
  }
  // The caption and description are set with SQL after the item exists, because add_media_file is
  // given just the file and a target.
  std::int64_t media(const std::string& file, std::optional<std::string> caption,
                     std::optional<std::string> description) {
    const auto id = ok(store.add_media_file(file, std::nullopt));
    ok(connection(store).execute("UPDATE media_item SET caption=?2, description=?3 WHERE id=?1",
                                 {id, caption, description}));
    return id;
  }
  std::vector<SpellText> texts(std::vector<SpellArea> areas) {
    return ok(spelling::spell_texts(store, areas));
  }
  // "field|text|found in|person" of each text.
  static std::vector<std::string> found(const std::vector<SpellText>& texts) {
    std::vector<std::string> lines;
    for (const auto& text : texts) {
      // The enum value is used as an index, so SPELL_FIELD_NAMES must stay in the same order as
      // SpellField. A "-" stands for a text without a single person.
      lines.push_back(std::string(spelling::SPELL_FIELD_NAMES[static_cast<int>(text.field)]) + "|" +
                      text.text + "|" + text.found_in + "|" +
                      (text.person_id ? std::to_string(*text.person_id) : "-"));
    }
    return lines;
  }
};

TEST_F(SpellTexts, EveryFieldKindInAreaOrder) {
  // This fact has no description and so gives no line of its own, but its year appears in Ann's
  // phrase as "(1850 - )".
  add_fact(test::person_target(ann), "BIRT", "12 MAR 1850");
  const auto occupation = described(test::person_target(ann), "OCCU", "Fermer");
  described(test::person_target(bob), "OCCU", " ");   // spaces only: left out
  described(test::person_target(bob), "_ODD", "\t");  // a tab passes SQLite's trim
  // Texts owned by a couple name both people but carry no person id, since neither one alone is
  // the owner.
  const auto couple = ok(store.find_or_create_relationship(ann, bob));
  described({test::LinkTargetKind::Relationship, couple}, "MARR", "In the chapel");
  // The type " RESEARCH " is shown as "Research". In a markup note each asterisk is replaced by a
  // space, so "Look **hre**" becomes "Look   hre  " with the same length and positions still match
  // the stored text. A plain note keeps its asterisks.
  ok(store.add_note_formatted(test::person_target(ann), " RESEARCH ", "Look **hre**", false,
                              "markup"));
  ok(store.add_note_formatted(test::person_target(bob), "", "Plain **note**", false, "plain"));
  // A note on a fact leads back to the fact's owner, so it gets Ann's name and id.
  ok(store.add_note_formatted({test::LinkTargetKind::Fact, occupation}, "", "On a fact", false,
                              "plain"));
  ok(store.add_note_formatted({test::LinkTargetKind::Relationship, couple}, "", "Wed", false,
                              "plain"));
  const auto census = source("Census");
  ok(workflows::set_record_note_with(store, "master_source", census, "Sorce note", std::nullopt,
                                     std::nullopt));
  // The caption is checked with its spaces, but trimmed when it names the item. For b.jpg the tab
  // gives no caption text to check, yet it still serves as the item's name; c.jpg gives nothing at
  // all.
  media("a.jpg", "  Portrat ", std::nullopt);
  media("b.jpg", "\t", "Descripton");
  media("c.jpg", std::nullopt, "  ");
  // A task without a target is described as belonging to the tree.
  ok(tasks::create(store, "Find recrds", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  ok(tasks::create(store, "Ask Bob", test::person_target(bob), std::nullopt, std::nullopt,
                   std::nullopt));
  // Detail and text are separate entries, so the second citation loses its blank detail but still
  // gives its text.
  citation(census, "p. 12", "Transcrbed");
  citation(census, "  ", "Only text");

  // The areas are asked for in reverse and facts twice. The result must still run facts, notes,
  // media, tasks, sources, with each text appearing once.
  const auto all = texts({SpellArea::sources, SpellArea::tasks, SpellArea::media, SpellArea::notes,
                          SpellArea::facts, SpellArea::facts});
  const std::string a = std::to_string(ann), b = std::to_string(bob);
  EXPECT_EQ(found(all),
            (std::vector<std::string>{
                "fact_description|Fermer|Found in the Occupation description field for Ann Lee "
                "(1850 - )|" +
                    a,
                "fact_description|\t|Found in the _ODD description field for Bob Ray|" + b,
                "fact_description|In the chapel|Found in the Marriage description field for the "
                "relationship of Ann Lee and Bob Ray|-",
                "note|Look   hre  |Found in the Research note for Ann Lee|" + a,
                "note|Plain **note**|Found in the Person note for Bob Ray|" + b,
                "note|On a fact|Found in the Occupation fact note for Ann Lee|" + a,
                "note|Wed|Found in the Relationship note for the relationship of Ann Lee and Bob "
                "Ray|-",
                "record_note|Sorce note|Found in the Source note for Census|-",
                "media_caption|  Portrat |Found in the media caption field for Portrat|-",
                // SQLite's trim keeps the tab, so the caption names the item.
                "media_description|Descripton|Found in the media description field for \t|-",
                "task|Find recrds|Found in the task description field for the tree|-",
                "task|Ask Bob|Found in the task description field for Bob Ray|" + b,
                "citation_detail|p. 12|Found in the citation detail field for Census|-",
                "citation_text|Transcrbed|Found in the citation text field for Census|-",
                "citation_text|Only text|Found in the citation text field for Census|-",
            }));
  // An empty list of areas means no texts, not all of them.
  EXPECT_TRUE(texts({}).empty());
}

TEST_F(SpellTexts, FallbackPhrases) {
  const auto fact = described(test::person_target(ann), "OCCU", "x");
  // A display name of spaces counts as no name, but the person's id is still returned. The fact
  // below takes both from its owner.
  ok(connection(store).execute("UPDATE person SET display_name='   ' WHERE id=?1", {ann}));
  EXPECT_EQ(spelling::describe_target(store, "person", ann),
            (spelling::Description{"an unnamed person", ann}));
  EXPECT_EQ(spelling::describe_target(store, "fact", fact),
            (spelling::Description{"an unnamed person", ann}));
  // The emptied name separates two cases: a place that exists gives its name as it is, here "",
  // while the absent 999 gets the fallback phrase.
  const auto place = ok(store.find_or_create_place("Paris"));
  ok(connection(store).execute("UPDATE place SET name='' WHERE id=?1", {*place}));
  const auto couple = ok(store.find_or_create_relationship(ann, bob));
  const auto citation_id = citation(source("Roll"), "d", "t");
  // With all sources gone, the citation and source 1 both have to use their untitled wording.
  ok(connection(store).execute("DELETE FROM master_source"));

  // Ann has no usable name by now, so the relationship mentions just Bob. Kind names are
  // case-sensitive: "Person" is unknown even though Bob exists.
  const std::vector<std::pair<std::pair<std::string, std::int64_t>, std::string>> cases = {
      {{"place", *place}, ""},
      {{"place", 999}, "an unnamed place"},
      {{"relationship", couple}, "the relationship of Bob Ray"},
      {{"relationship", 999}, "a relationship"},
      {{"fact", 999}, "an unknown record"},
      {{"Person", bob}, "an unknown record"},
      {{"citation", citation_id}, "a citation of an untitled source"},
      {{"master_source", 1}, "the source (untitled)"},
      {{"repository", 1}, "the repository (unnamed)"},
      {{"media_item", 1}, "an untitled media item"},
  };
  for (const auto& [target, text] : cases) {
    EXPECT_EQ(spelling::describe_target(store, target.first, target.second).text, text)
        << target.first;
  }
}

TEST_F(SpellTexts, LifeDateLabels) {
  // ABT is dropped, while BEF and AFT stay as prefixes, even when no year follows, as in "Bef. ".
  // BET needs both years to give a range, and FROM with TO gives the last year. A dual year such
  // as 1850/51 yields 1850. Years of three digits count, but one of five gives an empty label.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"12 MAR 1850", "1850"},
      {"abt 1850", "1850"},
      {"bef 1900", "Bef. 1900"},
      {"AFT 3 JUN 1901", "Aft. 1901"},
      {"BET 1850 AND 1860", "Bet. 1850-1860"},
      {"BET 1850", "1850"},
      {"FROM 1850 TO 1860", "1860"},
      {"1850/51", "1850"},
      {"12 MAR 10000", ""},
      {"MAR 850", "850"},
      {"BEF X", "Bef. "},
  };
  // A new person for each date keeps the facts from competing with one another.
  for (const auto& [date, label] : cases) {
    const auto person = add_person("P", "Q");
    add_fact(test::person_target(person), "DEAT", date);
    EXPECT_EQ(spelling::life_date(store, person, "DEAT"), label) << date;
  }
  EXPECT_EQ(spelling::life_date(store, ann, "BIRT"), "");

  // The preferred fact wins; then the earliest dated one; equal keys fall back to the lower id.
  add_fact(test::person_target(ann), "BIRT", "1840", std::nullopt, false);
  // The preferred flag beats the earlier 1840.
  add_fact(test::person_target(ann), "BIRT", "1845", std::nullopt, true);
  EXPECT_EQ(spelling::life_date(store, ann, "BIRT"), "1845");
  // The undated fact has the lowest id of Bob's four, so it would win if a missing date sorted
  // first.
  add_fact(test::person_target(bob), "BIRT", std::nullopt, std::nullopt, false);
  add_fact(test::person_target(bob), "BIRT", "1900", std::nullopt, false);
  add_fact(test::person_target(bob), "BIRT", "1890", std::nullopt, false);
  add_fact(test::person_target(bob), "BIRT", "1890", std::nullopt, false);
  // Changes the text of the newest fact but leaves its sort key level with the other 1890. If the
  // higher id won the tie, the label would read 1891 instead.
  ok(connection(store).execute(
      "UPDATE fact SET date_text='ABT 1891' WHERE id=(SELECT MAX(id) FROM fact)"));
  EXPECT_EQ(spelling::life_date(store, bob, "BIRT"), "1890");
}

TEST_F(SpellTexts, AFailingTextQueryEndsTheCall) {
  const auto fact = described(test::person_target(ann), "OCCU", "x");
  // SQLite keeps a BLOB as a BLOB even in a text column, so this plants a value that can't be read
  // as text.
  ok(connection(store).execute("UPDATE fact SET description=X'4142' WHERE id=?1", {fact}));
  const auto result = spelling::spell_texts(store, std::vector{SpellArea::facts});
  // The whole call has to fail with the column's error, not skip the row and return a shorter
  // list.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "database: column 1 (description) holds BLOB where TEXT was expected");
}

}  // namespace
}  // namespace kvr_store
