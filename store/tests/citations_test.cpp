/*
 * Checks saving, linking, unlinking and deleting citations, and the template a citation gets
 * through its source. The fixture saves through one helper that expects success; tests of refusals
 * call the save directly to read its error text. Many tests take a snapshot of the records, or of
 * records and journal, before the call and compare it afterwards. This shows that a failed call
 * leaves no trace and that one undo reverts a whole edit.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/citations_db.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::LinkTargetKind;
using test::error_text;
using test::ok;
using test::person_target;
using test::table_state;
using test::titled;
using workflows::CitationExtra;
using workflows::ValueMap;

class Citations : public test::CitationTest {
 protected:
  std::int64_t person = add_person("Ann", "Lee");

  // No target is set here, so a new citation stays unlinked unless the test adds one.
  CitationInput input(std::optional<std::string> page = std::nullopt) {
    CitationInput in;
    in.master_source_id = source;
    in.page_number = std::move(page);
    return in;
  }
  // Leaving out the values is not the same as giving an empty map: without them the stored values
  // stay, as a later test shows.
  std::int64_t save(std::optional<std::int64_t> id, const CitationInput& in,
                    std::optional<ValueMap> values = std::nullopt,
                    std::optional<CitationExtra> extra = std::nullopt) {
    return ok(workflows::save_citation_impl(store, id, in, std::nullopt, values, extra, true));
  }
};

TEST_F(Citations, ATemplatedSaveWritesTheTextsAndWhatWasGenerated) {
  use_template(source, R"({"year":"1900"})");
  const auto id =
      save(std::nullopt, input("7"), ValueMap{{"detail", "d"}, {"year", "1901"}, {"x", "y"}});
  // The shared year given here is used for the texts but not stored in the citation.
  EXPECT_EQ(citation_column(id, "template_values"), R"({"detail":"d","x":"y"})");
  // The footnote shows the source's 1900, not the 1901 passed in. Page and detail come from the
  // citation itself.
  EXPECT_EQ(citation_column(id, "footnote"), "Census, 1900, p. 7 d");
  EXPECT_EQ(citation_column(id, "abbreviated"), "Census p. 7");
  // The record repeats both texts exactly as written, so a later run can tell whether the user has
  // edited them.
  EXPECT_EQ(
      citation_column(id, "template_generated"),
      R"({"template_id":"t-census","footnote":"Census, 1900, p. 7 d","abbreviated":"Census p. 7"})");
  // The row, its values and its texts are saved as one journal entry, so one undo covers them.
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Save citation");
}

TEST_F(Citations, ASaveWithoutValuesKeepsThoseStored) {
  use_template(source, R"({"year":"1900"})");
  const auto id = save(std::nullopt, input("7"), ValueMap{{"detail", "d"}});
  // Only the page is new. The stored detail is still used for the texts, giving "p. 8 d".
  save(id, input("8"));
  EXPECT_EQ(citation_column(id, "template_values"), R"({"detail":"d"})");
  EXPECT_EQ(citation_column(id, "footnote"), "Census, 1900, p. 8 d");
  // Given values replace the per-citation ones, as the form holds all of them.
  save(id, input("8"), ValueMap{{"x", "1"}});
  EXPECT_EQ(citation_column(id, "template_values"), R"({"x":"1"})");
}

TEST_F(Citations, WithoutATemplateGivenValuesGoOverTheStoredOnes) {
  const auto id = save(std::nullopt, input(), ValueMap{{"a", "1"}, {"b", "2"}});
  // With no template to say which fields belong to the citation, values are merged by key: a stays
  // 1 and b goes from 2 to 3. In the templated test above, the given map replaced the stored
  // detail.
  save(id, input(), ValueMap{{"b", "3"}});
  EXPECT_EQ(citation_column(id, "template_values"), R"({"a":"1","b":"3"})");
  save(id, input());
  EXPECT_EQ(citation_column(id, "template_values"), R"({"a":"1","b":"3"})");
  // Without a template no text is generated, and the column stays NULL rather than empty.
  EXPECT_EQ(citation_column(id, "footnote"), "NULL");
}

TEST_F(Citations, RefusalsWriteNothing) {
  // The link starts with no shared values, so the required year is empty.
  use_template(source);
  // The snapshot is taken after the link is made, so it covers only what the refused saves might
  // leave.
  const auto before = records_and_journal();
  auto missing_year = input("7");
  // The message names the field by its label, "Year", not by its key.
  EXPECT_EQ(error_text(workflows::save_citation_impl(store, std::nullopt, missing_year,
                                                     std::nullopt, ValueMap{}, std::nullopt, true)),
            "required field 'Year' is empty");
  // The template asked for differs from the one the source is linked to. A save does not switch
  // templates by itself.
  EXPECT_EQ(
      error_text(workflows::save_citation_impl(store, std::nullopt, input(), std::string("other"),
                                               std::nullopt, std::nullopt, true)),
      "Change the template in Edit Source first");
  auto gone = input();
  // No person has id 999, so the target is checked before anything is written.
  gone.target = kvr_core::model::LinkTarget{LinkTargetKind::Person, 999};
  EXPECT_EQ(error_text(workflows::save_citation_impl(store, std::nullopt, gone, std::nullopt,
                                                     std::nullopt, std::nullopt, true)),
            "The selected record no longer exists in this tree");
  auto wrong_kind = input();
  // The source does exist. It is refused for its kind, not because it is missing.
  wrong_kind.target = kvr_core::model::LinkTarget{LinkTargetKind::MasterSource, source};
  EXPECT_EQ(error_text(workflows::save_citation_impl(store, std::nullopt, wrong_kind, std::nullopt,
                                                     std::nullopt, std::nullopt, true)),
            "Citations cannot be attached to master_source records");
  // A save for an id without a row is an error and must not create a citation instead.
  EXPECT_EQ(error_text(workflows::save_citation_impl(store, 999, input(), std::nullopt,
                                                     ValueMap{{"year", "1"}}, std::nullopt, true)),
            "Citation no longer exists");
  ok(connection(store).execute("DELETE FROM source_template WHERE template_id='t-census'"));
  ok(connection(store).execute(
      "INSERT INTO source_template(template_id, name, bibliography_format) "
      "VALUES('t-gone','Gone','{title}')"));
  ok(connection(store).execute(
      "INSERT INTO source_template_link(master_source_id, template_id) SELECT ?1, id FROM "
      "source_template WHERE template_id='t-gone'",
      {source}));
  ok(connection(store).execute("DELETE FROM source_template WHERE template_id='t-gone'"));
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(Citations, ANewCitationWhoseLinkCannotBeWrittenDoesNotRemain) {
  auto in = input();
  in.target = person_target(person);
  const auto before = records_and_journal();
  // Only the link table refuses writes, so the citation itself could be stored. The save has to
  // take it back when the link fails, or an unlinked citation would remain.
  refuse_writes("citation_link");
  EXPECT_EQ(error_text(workflows::save_citation_impl(store, std::nullopt, in, std::nullopt,
                                                     std::nullopt, std::nullopt, true)),
            "database: refused");
  EXPECT_EQ(records_and_journal(), before);
}

TEST_F(Citations, ANewCitationIsLinkedWithItsExtraAndOneUndoRemovesAll) {
  auto in = input();
  in.target = person_target(person);
  // A certainty of 7 is above the range and is stored as the upper limit, 3.
  in.certainty = 7;
  const auto before = records();
  CitationExtra extra;
  extra.web_address = " https://example.org ";
  const auto id = save(std::nullopt, in, std::nullopt, extra);
  EXPECT_EQ(count_of("SELECT certainty FROM citation_link WHERE citation_id=" + std::to_string(id)),
            3);
  EXPECT_EQ(ok(workflows::citation_extra(store, id)).web_address, "https://example.org");
  // Taken after the save so that redo can be compared with it, just as undo is compared with the
  // state before.
  const auto after = records();
  undo();
  EXPECT_EQ(records(), before);
  redo();
  EXPECT_EQ(records(), after);
  // Saving it again never adds a link.
  const auto other = add_person("Bo", "Lee");
  // The second save names another person as target, yet the link count stays at 1, because a
  // target counts only when the citation is new.
  in.target = person_target(other);
  save(id, in);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM citation_link"), 1);
}

TEST_F(Citations, LinkingTwiceChangesTheCertaintyAndUnlinkingNothingJournalsNothing) {
  const auto id = save(std::nullopt, input());
  // A negative certainty is raised to the lower limit, 0.
  ok(workflows::link_citation(store, id, person, LinkTargetKind::Person, -2));
  EXPECT_EQ(count_of("SELECT certainty FROM citation_link"), 0);
  ok(workflows::link_citation(store, id, person, LinkTargetKind::Person, 2));
  // One query checks two facts: 12 means one row with certainty 2. A second row would have made it
  // at least 22.
  EXPECT_EQ(count_of("SELECT COUNT(*) * 10 + MAX(certainty) FROM citation_link"), 12);
  EXPECT_EQ(error_text(workflows::link_citation(store, id, 999, LinkTargetKind::Person, 1)),
            "The selected record no longer exists in this tree");
  EXPECT_EQ(
      error_text(workflows::link_citation(store, id, source, LinkTargetKind::MasterSource, 1)),
      "Citations cannot be attached to master_source records");
  const auto journal = entries();
  // The person's id is given with the wrong kind. A link is found by kind and id together, so
  // nothing is removed and no undo step appears.
  ok(workflows::unlink_citation(store, id, person, LinkTargetKind::Relationship));
  EXPECT_EQ(entries(), journal);
  ok(workflows::unlink_citation(store, id, person, LinkTargetKind::Person));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM citation_link"), 0);
  // Earlier saves and links are in the journal too, so only the newest entry is read.
  EXPECT_EQ(text_of("SELECT label FROM op_history ORDER BY rowid DESC LIMIT 1"), "Unlink citation");
}

TEST_F(Citations, DeletingACitationTakesEverythingOnItAndOneUndoRestoresIt) {
  auto in = input();
  in.target = person_target(person);
  // The flag is set because an extra without any content would not be stored, and there would be
  // nothing for the delete to remove.
  const auto id = save(std::nullopt, in, std::nullopt, [] {
    CitationExtra shown;
    shown.include_web = true;
    return shown;
  }());
  const auto c = std::to_string(id);
  // Each attach call passes column names and values as pieces of SQL, which is why they start with
  // a comma. Together they put a note, a media link, a task and a web link on the citation.
  attach("record_note", "citation", id, ",text", ",'note'");
  attach("media_link", "citation", id, ",media_item_id", "," + std::to_string(media("a.jpg")));
  attach("task", "citation", id, ",text", ",'look'");
  attach("web_link", "citation", id, ",url", ",'https://x'");
  ok(store.set_setting("citation-template:" + c, "{}"));
  set_extra("citation", id, "{}");
  // Notes are read separately and appended, so the comparison after undo covers them as well.
  const auto before = records() + table_state(connection(store), {"record_note"});
  ok(workflows::delete_citation(store, id));
  // Counts cannot be negative, so a sum of 0 proves that every one of these tables is empty and
  // that no setting named after a citation is left.
  EXPECT_EQ(count_of("SELECT (SELECT COUNT(*) FROM citation) + (SELECT COUNT(*) FROM "
                     "citation_link) + (SELECT COUNT(*) FROM record_note) + (SELECT COUNT(*) "
                     "FROM media_link) + (SELECT COUNT(*) FROM task) + (SELECT COUNT(*) FROM "
                     "web_link) + (SELECT COUNT(*) FROM setting WHERE name LIKE '%citation%')"),
            0);
  // Only the link to the picture goes; the media item may be used elsewhere and stays.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_item"), 1);
  undo();
  EXPECT_EQ(records() + table_state(connection(store), {"record_note"}), before);
  const auto journal = entries();
  // Deleting an id that does not exist succeeds silently and adds no journal entry, unlike saving
  // to one.
  ok(workflows::delete_citation(store, 999));
  EXPECT_EQ(entries(), journal);
}

TEST_F(Citations, TheTemplateOfACitationIsItsSourcesWithItsOwnValues) {
  const auto id = save(std::nullopt, input(), ValueMap{{"a", "1"}});
  // The source has no template yet, so the answer is empty, although the citation already has a
  // value of its own.
  EXPECT_EQ(ok(workflows::citation_template(store, id)), std::nullopt);
  // Linking the source is enough. The citation row is not touched, yet it now reports the template
  // along with the value saved earlier.
  use_template(source);
  const auto found = ok(workflows::citation_template(store, id));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, "t-census");
  EXPECT_EQ(found->second, (ValueMap{{"a", "1"}}));
  EXPECT_EQ(error_text(workflows::citation_template(store, 999)), test::NO_ROW);
}

}  // namespace
}  // namespace kvr_store
