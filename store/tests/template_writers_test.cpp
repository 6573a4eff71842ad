/*
 * Checks the two edits made to a source's template data: saving its values and choosing, changing
 * or removing its template. Saved values are spread over the source's own columns, the template
 * link and, for what fits in neither, a legacy row, and the helpers read those places back as
 * text. Both edits are undoable, and the tests compare dumps to show that refusals and failures
 * leave nothing and that one undo restores everything in the listed tables.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/citations_db.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using source_templates::ValueMap;
using test::error_text;
using test::ok;

// The source and repository tables are included because saving values can fill columns of the
// source and looks up repositories by name.
constexpr std::initializer_list<const char*> VALUE_TABLES = {"master_source",
                                                             "repository",
                                                             "citation",
                                                             "source_template_link",
                                                             "source_template_legacy",
                                                             "source_template_conflict"};

class TemplateWriters : public test::CitationTest {
 protected:
  std::string rows() { return test::table_state(connection(store), VALUE_TABLES); }
  std::string rows_and_journal() {
    return rows() + test::table_state(connection(store), test::JOURNAL_TABLES);
  }
  // The cast lets ids and texts be compared alike, and a column without a value reads as NULL. The
  // name goes into the SQL as it is, so pass plain column names only.
  std::string column(const std::string& name) {
    return optional_text_of("SELECT CAST(" + name +
                            " AS TEXT) FROM master_source WHERE id=" + std::to_string(source))
        .value_or("NULL");
  }
  // The inner query sits in an outer SELECT so that one row comes back even when the source has no
  // link. A missing link then reads as NULL, distinct from a link holding {}.
  std::string link_values() {
    return optional_text_of(
               "SELECT (SELECT field_values FROM source_template_link WHERE "
               "master_source_id=" +
               std::to_string(source) + ")")
        .value_or("NULL");
  }
  std::string legacy() {
    return optional_text_of(
               "SELECT group_concat(origin || ' ' || payload, '|') FROM source_template_legacy")
        .value_or("");
  }
  void save(const ValueMap& values) {
    ok(source_templates::save_source_values(store, source, values));
  }
  void add_conflict() {
    exec_id("INSERT INTO source_template_conflict(master_source_id, message) VALUES(" +
            std::to_string(source) + ",'open')");
  }
};

TEST_F(TemplateWriters, ValueSavesThatAreRefusedWriteNothing) {
  const auto other = ok(store.create_master_source(test::titled("Other")));
  use_template(source, R"({"year":"1900"})");
  use_template(other);
  const auto fresh = ok(store.create_master_source(test::titled("Fresh")));
  // The last case fails because year is neither given nor stored for that source; the page alone
  // does not satisfy the required field.
  const struct {
    std::int64_t source_id;
    ValueMap values;
    std::string message;
  } cases[] = {
      {fresh, {{"year", "1900"}}, "Choose a source template first"},
      // Given blank, a required field fails even though the source stores a value.
      {source, {{"year", " "}}, "required field 'Year' is empty"},
      {other, {{"page", "3"}}, "required field 'Year' is empty"},
  };
  const auto before = rows_and_journal();
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(source_templates::save_source_values(store, c.source_id, c.values)),
              c.message);
    EXPECT_EQ(rows_and_journal(), before) << c.message;
  }
}

TEST_F(TemplateWriters, StandardValuesOnlyFillEmptyColumns) {
  use_template(source, R"({"year":"1890"})");
  const auto repo = exec_id("INSERT INTO repository(name) VALUES('Archive')");
  // A second repository of the same name; the first one's id is expected in the source.
  exec_id("INSERT INTO repository(name) VALUES('Archive')");
  const auto before = rows();
  // The source already has the title Census, so Census 1900 is trimmed and kept aside instead of
  // replacing it. Both publisher_location and publisher_place lead to one column: Leeds fills it,
  // and York, now differing, is kept aside as well. The blank author changes nothing. Year is the
  // one shared template field here, so it alone reaches the link.
  save({{"title", " Census 1900 "},
        {"author", "  "},
        {"publisher", " County "},
        {"publisher_location", "Leeds"},
        {"publisher_place", "York"},
        {"repository", "Archive"},
        {"year", "1900"},
        {"page", "12"},
        {"unknown", "x"}});
  EXPECT_EQ(column("title"), "Census");
  EXPECT_EQ(column("author"), "NULL");
  EXPECT_EQ(column("publisher_name"), "County");
  EXPECT_EQ(column("publisher_location"), "Leeds");
  EXPECT_EQ(column("repository_id"), std::to_string(repo));
  // Only shared template fields are stored; per-citation and unknown keys are not.
  EXPECT_EQ(link_values(), R"({"year":"1900"})");
  EXPECT_EQ(legacy(),
            "canonical values that differ from the source "
            R"({"field_values":{"publisher_place":"York","title":"Census 1900"},)"
            R"("template_id":"t-census"})");
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Edit source template fields");
  // The columns, the link and the legacy row have to go back in one step.
  undo();
  EXPECT_EQ(rows(), before);
}

TEST_F(TemplateWriters, AnUnknownRepositoryNameStaysATemplateValue) {
  use_template(source, R"({"year":"1890"})");
  // No repository has this name and none is created, so the trimmed name is stored in the link.
  // Year is not given and keeps its stored 1890, which also meets the requirement for that field.
  save({{"repository", " Parish chest "}});
  EXPECT_EQ(column("repository_id"), "NULL");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM repository"), 0);
  EXPECT_EQ(link_values(), R"({"repository":"Parish chest","year":"1890"})");
}

TEST_F(TemplateWriters, SavingValuesRegeneratesTheCitationsAndJournalsOnlyChanges) {
  use_template(source, R"({"year":"1890"})");
  CitationInput input;
  input.master_source_id = source;
  input.page_number = "5";
  // Creates the citation through the normal save, so that it has a generated footnote for the next
  // step to renew.
  const auto citation = ok(workflows::save_citation_impl(store, std::nullopt, input, std::nullopt,
                                                         ValueMap{}, std::nullopt, false));
  save({{"year", "1900"}});
  EXPECT_EQ(citation_column(citation, "footnote"), "Census, 1900, p. 5");
  const auto journal = entries();
  // Both values equal what is already held, year in the link and title in the source's column, so
  // no entry may be added.
  save({{"year", "1900"}, {"title", "Census"}});
  EXPECT_EQ(entries(), journal);
}

TEST_F(TemplateWriters, ChoosingATemplateKeepsWhatItCannotHoldAndResolvesConflicts) {
  EXPECT_EQ(error_text(source_templates::set_source_template(store, 999, "t-census")),
            "The selected record no longer exists in this tree");
  EXPECT_EQ(error_text(source_templates::set_source_template(store, source, "nope")), test::NO_ROW);
  // Neither refusal, for an unknown source or an unknown template, may leave an entry.
  EXPECT_EQ(entries(), 0);

  ok(source_templates::set_source_template(store, source, "t-census"));
  EXPECT_EQ(link_values(), "{}");
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Change source template");
  // The same template with no open question does nothing.
  ok(source_templates::set_source_template(store, source, "t-census"));
  EXPECT_EQ(entries(), 1);

  // In t-census page belongs to the citation, so the link cannot keep it when the template is
  // chosen anew.
  ok(connection(store).execute("UPDATE source_template_link SET field_values=?1",
                               {R"({"page":"2","year":"1900"})"}));
  // The open question is what makes choosing the same template again do any work.
  add_conflict();
  // Remembered to show that the link row is replaced by a new one and not updated in place.
  const auto link_id = text_of("SELECT CAST(id AS TEXT) FROM source_template_link");
  const auto before = rows();
  ok(source_templates::set_source_template(store, source, "t-census"));
  EXPECT_NE(text_of("SELECT CAST(id AS TEXT) FROM source_template_link"), link_id);
  EXPECT_EQ(link_values(), R"({"year":"1900"})");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM source_template_conflict WHERE resolved=0"), 0);
  // The kept row holds the whole earlier set, including the year that was carried over to the new
  // link.
  EXPECT_EQ(legacy(), R"(removed source template {"field_values":{"page":"2","year":"1900"},)"
                      R"("template_id":"t-census"})");
  undo();
  EXPECT_EQ(rows(), before);

  // Removing the template keeps all its values; the link goes.
  ok(connection(store).execute("DELETE FROM source_template_legacy"));
  ok(source_templates::set_source_template(store, source, std::nullopt));
  EXPECT_EQ(link_values(), "NULL");
  EXPECT_EQ(legacy(), R"(removed source template {"field_values":{"page":"2","year":"1900"},)"
                      R"("template_id":"t-census"})");
  // From no template, removing again does nothing; keeping nothing writes no legacy row.
  const auto journal = entries();
  ok(source_templates::set_source_template(store, source, std::nullopt));
  EXPECT_EQ(entries(), journal);
  ok(connection(store).execute("DELETE FROM source_template_legacy"));
  // Gives the call a question to resolve while there is no template whose values could be kept.
  add_conflict();
  ok(source_templates::set_source_template(store, source, std::nullopt));
  EXPECT_EQ(legacy(), "");
}

TEST_F(TemplateWriters, AFailedTemplateChangeLeavesNothing) {
  use_template(source, R"({"year":"1900"})");
  // Without this question, choosing the template already in place would stop early and never reach
  // the refused table.
  add_conflict();
  refuse_writes("source_template_link");
  const auto before = rows_and_journal();
  EXPECT_EQ(error_text(source_templates::set_source_template(store, source, "t-census")),
            "database: refused");
  // Whatever was written before the refusal, the journal included, must have been rolled back.
  EXPECT_EQ(rows_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store
