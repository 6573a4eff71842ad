/*
 * Checks saves that change several source tables in one step: a source with its template and
 * values, and a citation made through the older templated call. Each save must leave one journal
 * entry and one edit log entry, undo must take it back whole, and a failure at whatever step must
 * leave nothing behind. The tests do this by comparing text snapshots of the tables from before
 * and after.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using source_templates::ValueMap;
using test::error_text;
using test::ok;
using test::titled;

constexpr std::initializer_list<const char*> SOURCE_TABLES = {
    "master_source",           "citation",
    "citation_link",           "setting",
    "source_template_link",    "source_template_legacy",
    "source_template_conflict"};

class CompositeSaves : public test::CitationTest {
 protected:
  std::string rows() { return test::table_state(connection(store), SOURCE_TABLES); }
  // Used for refused saves, where the journal must not change either. After an undo only rows() is
  // compared.
  std::string rows_and_journal() {
    return rows() + test::table_state(connection(store), test::JOURNAL_TABLES);
  }
  std::string journal_labels() {
    // group_concat gives NULL when there are no rows, which becomes an empty string here. Several
    // entries would show as labels joined by a bar, so comparing with a single label also proves
    // there is just one entry.
    return optional_text_of("SELECT group_concat(label, '|') FROM op_history").value_or("");
  }
  std::string edit_log_labels() {
    return optional_text_of("SELECT group_concat(detail, '|') FROM change_log WHERE entity='edit'")
        .value_or("");
  }
  // Reads the newest journal entry, by seq. The column name is pasted into the SQL, so it must be
  // a literal such as before_json or after_json.
  std::optional<RowImages> last_image(const std::string& column) {
    return history::parse_row_images(
        text_of("SELECT " + column + " FROM op_history ORDER BY seq DESC LIMIT 1"));
  }
  // Without an id a new source is created; with one, that source is updated. Without a template id
  // the source ends up with no template.
  Result<std::int64_t> save_with(std::optional<std::int64_t> id, const std::string& title,
                                 std::optional<std::string> template_id, const ValueMap& values) {
    return source_templates::save_source_with_template(store, id, titled(title), template_id,
                                                       values);
  }
};

TEST_F(CompositeSaves, ANewSourceWithItsTemplateAndValuesIsOneEntry) {
  // The values part ways: author goes to the column of that name on the source, while year is kept
  // as JSON on the template link.
  const auto before = rows();
  const auto id = ok(save_with(std::nullopt, "Parish census", "t-census",
                               {{"year", "1851"}, {"author", "Clerk"}}));
  EXPECT_EQ(journal_labels(), "Save source");
  EXPECT_EQ(edit_log_labels(), "Save source");
  // The source's own creation row stays in the change list.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM change_log WHERE entity='master_source' AND "
                     "entity_id=" +
                     std::to_string(id)),
            1);
  EXPECT_EQ(text_of("SELECT author FROM master_source WHERE id=" + std::to_string(id)), "Clerk");
  EXPECT_EQ(text_of("SELECT field_values FROM source_template_link WHERE master_source_id=" +
                    std::to_string(id)),
            R"({"year":"1851"})");

  const auto images_before = last_image("before_json");
  const auto images_after = last_image("after_json");
  ASSERT_TRUE(images_before && images_after);
  // The tables are present in the image from before the save but hold no rows, because both rows
  // were created by it; undo therefore has to delete them.
  EXPECT_TRUE(images_before->at("master_source").empty());
  EXPECT_TRUE(images_before->at("source_template_link").empty());
  EXPECT_EQ(images_after->at("master_source").size(), 1u);
  EXPECT_EQ(images_after->at("source_template_link").size(), 1u);
  ok(history::undo(connection(store)));
  EXPECT_EQ(rows(), before);
}

TEST_F(CompositeSaves, WithoutATemplateTheValuesAreIgnoredAndTheTemplateRemoved) {
  // The source starts with the year 1900. The 1999 passed below must appear nowhere: the
  // template's old values move to the legacy table as they were.
  use_template(source, R"({"year":"1900"})");
  const auto id = ok(save_with(source, "Census", std::nullopt, {{"year", "1999"}}));
  EXPECT_EQ(id, source);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM source_template_link"), 0);
  EXPECT_EQ(text_of("SELECT payload FROM source_template_legacy"),
            R"({"field_values":{"year":"1900"},"template_id":"t-census"})");
  EXPECT_EQ(journal_labels(), "Save source");
  EXPECT_EQ(edit_log_labels(), "Save source");
}

TEST_F(CompositeSaves, AFailingNestedEditLeavesNothing) {
  use_template(source, R"({"year":"1900"})");
  // One snapshot serves all four refusals, so a leftover from any of them would show at the end.
  const auto before = rows_and_journal();
  // The source itself is valid and only its template values are not, so a source row already
  // written must be taken back.
  EXPECT_EQ(error_text(save_with(std::nullopt, "New", "t-census", {{"author", "A"}})),
            "required field 'Year' is empty");
  EXPECT_EQ(error_text(save_with(source, " ", "t-census", {})), "Source title is required");
  EXPECT_EQ(error_text(save_with(999, "Gone", "t-census", {})), "Source no longer exists");
  // An unknown template gives the missing-row error here, whereas the legacy citation call below
  // has a message of its own.
  EXPECT_EQ(error_text(save_with(source, "Census", "nope", {})), test::NO_ROW);
  EXPECT_EQ(rows_and_journal(), before);
}

TEST_F(CompositeSaves, ALegacyTemplatedCitationFilesTheValuesWhereTheyBelong) {
  use_template(source, R"({"year":"1900"})");
  const auto before = rows();
  // The year is required; the source already holds it, so it need not be given.
  const auto id = ok(store.save_templated_citation(
      source, "t-census",
      {{"page", "4"}, {"text", "  "}, {"detail", "Row 2"}, {"author", "Clerk"}, {"blank", " "}}));
  EXPECT_EQ(journal_labels(), "Add templated citation");
  EXPECT_EQ(edit_log_labels(), "Add templated citation");
  EXPECT_EQ(citation_column(id, "page_number"), "4");
  // Blank text is stored as given, while the blank value under the key blank is dropped from the
  // template values.
  EXPECT_EQ(citation_column(id, "comment"), "  ");
  // The author is kept here as well as on the source.
  EXPECT_EQ(citation_column(id, "template_values"), R"({"author":"Clerk","detail":"Row 2"})");
  // The 1900 comes from the source's stored values and the rest from this citation.
  EXPECT_EQ(citation_column(id, "footnote"), "Census, 1900, p. 4 Row 2");
  EXPECT_EQ(text_of("SELECT author FROM master_source WHERE id=" + std::to_string(source)),
            "Clerk");
  undo();
  EXPECT_EQ(rows(), before);
}

TEST_F(CompositeSaves, RefusedLegacyCitationsWriteNothing) {
  const auto before = rows_and_journal();
  EXPECT_EQ(error_text(source_templates::save_legacy_api_citation(store, source, "nope", {})),
            "Template not found");
  // Unlike in the test above, the source has no stored year to fall back on, so leaving it out is
  // an error.
  EXPECT_EQ(error_text(source_templates::save_legacy_api_citation(store, source, "t-census",
                                                                  {{"page", "1"}})),
            "required field 'Year' is empty");
  EXPECT_EQ(rows_and_journal(), before);

  // A failure of the citation step leaves the source's template and values as they were.
  refuse_writes("citation");
  EXPECT_EQ(error_text(source_templates::save_legacy_api_citation(store, source, "t-census",
                                                                  {{"year", "1900"}})),
            "database: refused");
  EXPECT_EQ(rows_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
