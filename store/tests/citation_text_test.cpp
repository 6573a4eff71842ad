/*
 * Checks when the texts generated for a citation are built again after the shared values of its
 * source change. Each test saves citations through the normal save, changes the link or the stored
 * record behind its back with SQL, then regenerates the source or refreshes one citation. The
 * deciding state is the template_generated column, which holds the template id and the texts as
 * last generated. The last test reads a citation for the clipboard.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/citations_db.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using test::error_text;
using test::ok;
using test::person_target;
using test::table_state;
using test::titled;
using workflows::ValueMap;

class CitationText : public test::CitationTest {
 protected:
  // The base set-up adds the template fields and has to run before any citation is saved against
  // the template.
  void SetUp() override {
    CitationTest::SetUp();
    use_template(source, R"({"year":"1900"})");
  }
  // A missing page and an empty one are passed on as different values; a later test depends on
  // that.
  std::int64_t generated(std::optional<std::string> page) {
    CitationInput in;
    in.master_source_id = source;
    in.page_number = std::move(page);
    return ok(workflows::save_citation_impl(store, std::nullopt, in, std::nullopt, ValueMap{},
                                            std::nullopt, false));
  }
  // This changes the shared values in every link row and leaves the citation texts stale, so a
  // test can see exactly what a later call rebuilds.
  void set_year(const std::string& year) {
    ok(connection(store).execute("UPDATE source_template_link SET field_values=?1",
                                 {R"({"year":")" + year + R"("})"}));
  }
  void regenerate() { ok(source_templates::regenerate_citation_text(store, source, std::nullopt)); }
};

TEST_F(CitationText, OnlyTextsStillAsGeneratedAreRegenerated) {
  const auto kept = generated("1");
  const auto edited = generated("2");
  // The footnote now differs from the one in the record, and that difference is what protects it
  // as the user's own text.
  ok(connection(store).execute("UPDATE citation SET footnote='mine' WHERE id=?1", {edited}));
  const auto record = citation_column(edited, "template_generated");
  set_year("1910");
  regenerate();
  EXPECT_EQ(citation_column(kept, "footnote"), "Census, 1910, p. 1");
  EXPECT_EQ(
      citation_column(kept, "template_generated"),
      R"({"template_id":"t-census","footnote":"Census, 1910, p. 1","abbreviated":"Census p. 1"})");
  EXPECT_EQ(citation_column(edited, "footnote"), "mine");
  EXPECT_EQ(citation_column(edited, "template_generated"), record);
}

TEST_F(CitationText, ANullShortTextMatchesARecordedNull) {
  // With a blank full format the footnote falls back to "{title}, {year}". With no short format
  // there is no abbreviated text, so the column is NULL and the record holds a JSON null.
  ok(connection(store).execute(
      "UPDATE source_template SET short_format=NULL, full_format='   ' WHERE "
      "template_id='t-census'"));
  const auto id = generated(std::nullopt);
  EXPECT_EQ(citation_column(id, "abbreviated"), "NULL");
  EXPECT_EQ(citation_column(id, "template_generated"),
            R"({"template_id":"t-census","footnote":"Census, 1900","abbreviated":null})");
  // The NULL column and the recorded null must count as equal. Otherwise the citation would look
  // edited and keep 1900.
  set_year("1910");
  regenerate();
  EXPECT_EQ(citation_column(id, "footnote"), "Census, 1910");  // the bibliography format
}

TEST_F(CitationText, ACitationOfAnotherTemplateOrWithoutRecordIsLeftAlone) {
  const auto id = generated("1");
  // The footnote still equals the recorded one; only the template id differs, and that alone must
  // stop the regeneration.
  ok(connection(store).execute(
      "UPDATE citation SET template_generated=json_set(template_generated,"
      "'$.template_id','t-other') WHERE id=?1",
      {id}));
  const auto plain = generated("2");
  ok(connection(store).execute("UPDATE citation SET template_generated=NULL WHERE id=?1", {plain}));
  set_year("1910");
  regenerate();
  // Refreshing a citation without a record succeeds but changes nothing, whereas an id with no row
  // is an error.
  ok(source_templates::refresh_citation(store, plain));
  EXPECT_EQ(citation_column(id, "footnote"), "Census, 1900, p. 1");
  EXPECT_EQ(citation_column(plain, "footnote"), "Census, 1900, p. 2");
  EXPECT_EQ(error_text(source_templates::refresh_citation(store, 999)), test::NO_ROW);
}

TEST_F(CitationText, AnEmptyPageReplacesTheStoredPageAndRefreshCoversOneCitation) {
  const auto empty_page = generated("");
  const auto other = generated("3");
  // The shared values now also hold a page, 99. The citation's own empty page has to win over it,
  // which leaves "p." with nothing after it.
  ok(connection(store).execute("UPDATE source_template_link SET field_values=?1",
                               {R"({"year":"1910","page":"99"})"}));
  ok(source_templates::refresh_citation(store, empty_page));
  EXPECT_EQ(citation_column(empty_page, "footnote"), "Census, 1910, p.");
  // The shared year changed for this citation too, but refreshing one citation leaves its
  // neighbours at 1900.
  EXPECT_EQ(citation_column(other, "footnote"), "Census, 1900, p. 3");
}

TEST_F(CitationText, TheClipboardCarriesTheRowTheExtraAndTheHighestCertainty) {
  const auto id = generated("1");
  // Certainty belongs to the links, so a citation without links reports 0.
  EXPECT_EQ(ok(source_templates::citation_clipboard(store, id)).certainty, 0);
  const auto a = add_person("A", "B");
  const auto b = add_person("C", "D");
  ok(workflows::link_citation(store, id, a, kvr_core::model::LinkTargetKind::Person, 1));
  ok(workflows::link_citation(store, id, b, kvr_core::model::LinkTargetKind::Person, 3));
  // The setting is written directly with only a note, and the clipboard still reads it as a full
  // extra.
  ok(store.set_setting(workflows::citation_extra_name(id), R"({"reference_note":"r"})"));
  const auto clip = ok(source_templates::citation_clipboard(store, id));
  EXPECT_EQ(clip.master_source_id, source);
  EXPECT_EQ(clip.page_number, "1");
  EXPECT_EQ(clip.footnote, "Census, 1900, p. 1");
  // The year is kept with the source, so the citation has no values of its own to carry.
  EXPECT_EQ(clip.template_values, "{}");
  EXPECT_EQ(clip.template_generated, citation_column(id, "template_generated"));
  EXPECT_EQ(clip.extra.reference_note, "r");
  // Of the two links, with 1 and 3, the higher certainty is taken.
  EXPECT_EQ(clip.certainty, 3);
  EXPECT_EQ(error_text(source_templates::citation_clipboard(store, 999)), test::NO_ROW);
}

}  // namespace
}  // namespace kvr_store
