/*
 * Checks how repositories, sources and citations of a GEDCOM text become rows. Repositories are
 * imported before sources, since a source stores the row id of its repository; citations follow,
 * since they need the ids of their sources. The import state carries the maps from cross-reference
 * to id between these steps, along with the counts and messages the tests read back.
 */
#include "kvr_migrate/gedcom/import_sources.hpp"

#include <gtest/gtest.h>

#include "import_fixture.hpp"
#include "kvr_core/source_templates.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

class ImportSourcesTest : public ImportTest {
 protected:
  // The order matters: import_sources resolves REPO lines through the repository ids that the step
  // before it put into the state.
  ImportState& import_file(std::string_view body) {
    ImportState& state = start(body);
    ok(import_repositories(store(), state));
    ok(import_sources(store(), state));
    return state;
  }

  std::string source_column(const char* column, const char* xref, ImportState& state) {
    // A column name cannot be bound as a parameter, so it is joined into the SQL. The cast and the
    // coalesce let integers, texts and NULL all be compared as strings.
    const std::string sql = std::string("SELECT coalesce(CAST(") + column +
                            " AS TEXT), '<null>') FROM master_source WHERE id=?1";
    auto value = db().query_text(sql, {state.sources.at(xref)});
    EXPECT_TRUE(value) << value.error().message();
    return value.value_or("<error>");
  }
};

TEST_F(ImportSourcesTest, RepositoriesAndTheirSources) {
  // R1 has no NAME and gets one made from its cross-reference. S2 points to a repository the file
  // does not have.
  ImportState& state = import_file(
      "0 @R1@ REPO\n1 ADDR 1 Main St\n1 PHON 555\n1 EMAIL r@example.org\n"
      "0 @R2@ REPO\n1 NAME Archive\n1 _SEE @S1@\n"
      "0 @S1@ SOUR\n1 TITL Census\n1 REPO @R2@\n2 CALN 12\n"
      "0 @S2@ SOUR\n1 TITL Lost\n1 REPO @R9@\n");
  EXPECT_EQ(text("SELECT name || '|' || coalesce(contact, '<null>') || '|' || address || '|' || "
                 "phone || '|' || email FROM repository WHERE id=?1",
                 {state.repositories.at("R1")}),
            "Repository R1|<null>|1 Main St|555|r@example.org");
  EXPECT_EQ(source_column("repository_id", "S1", state),
            std::to_string(state.repositories.at("R2")));
  // An unknown repository does not stop the source: it is stored without one, and a message names
  // both records.
  EXPECT_EQ(source_column("repository_id", "S2", state), "<null>");
  EXPECT_EQ(state.summary.errors,
            (std::vector<std::string>{"source S2 references unknown repository @R9@"}));
  EXPECT_EQ(state.summary.sources, 2u);
  // Needs the ids of both kinds of record, so it runs after both imports. It maps the full pointer
  // text, with its @ signs, to the same letter followed by the row id.
  add_record_pointers(state);
  EXPECT_EQ(state.pointers.at("@R1@"), "@R" + std::to_string(state.repositories.at("R1")) + "@");
  EXPECT_EQ(state.pointers.at("@S2@"), "@S" + std::to_string(state.sources.at("S2")) + "@");
  // A repository keeps its kept lines; one that keeps nothing has no row.
  EXPECT_EQ(setting("gedcom-extra:repository:" + std::to_string(state.repositories.at("R1"))),
            "<none>");
  // The kept _SEE line must point to the row id of S1. The search text stops before the closing @.
  EXPECT_NE(setting("gedcom-extra:repository:" + std::to_string(state.repositories.at("R2")))
                .find(R"("tag":"_SEE","value":"@S)" + std::to_string(state.sources.at("S1"))),
            std::string::npos);
}

TEST_F(ImportSourcesTest, PublicationPlaceAndDateFromTheFieldValues) {
  struct Case {
    const char* fields;
    const char* place;
    const char* date;
  };
  // The location wins over the place whenever it is present, even when it is blank, and a blank
  // value is then stored as NULL: Boston with a location of two spaces gives no place. A date of
  // spaces is stored as NULL too.
  const Case cases[] = {
      {R"({"publisher_place":"Boston"})", "Boston", "<null>"},
      {R"({"publisher_place":"Boston, Massachusetts","publisher_location":"NYC"})", "NYC",
       "<null>"},
      {R"({"publisher_place":"Boston","publisher_location":"  "})", "<null>", "<null>"},
      {R"({"published_date":"1901"})", "<null>", "1901"},
      {R"({"published_date":" "})", "<null>", "<null>"},
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Case i becomes source S<i>, so one import covers the whole table and the loop below finds
    // each case by its number.
    body +=
        "0 @S" + std::to_string(i) + "@ SOUR\n1 TITL T\n1 _KVR_FIELDS " + cases[i].fields + "\n";
  }
  ImportState& state = import_file(body);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string xref = "S" + std::to_string(i);
    EXPECT_EQ(source_column("publisher_location", xref.c_str(), state), cases[i].place)
        << cases[i].fields;
    EXPECT_EQ(source_column("publish_date", xref.c_str(), state), cases[i].date) << cases[i].fields;
  }
}

TEST_F(ImportSourcesTest, TitlesNotesAndTemplateData) {
  // Covers the fallbacks: a blank title, a blank note between two others, a record note beside a
  // plain one, and a source with no cross-reference.
  ImportState& state = import_file(
      "0 @S1@ SOUR\n1 TITL\n2 CONT\n1 NOTE first\n1 NOTE  \n1 NOTE third\n"
      "1 _KVR_NATIVE_TEMPLATE raw data\n"
      "0 @S2@ SOUR\n1 TITL T\n1 NOTE a\n1 _KVR_RECORD_NOTE own\n2 _KVR_PRIVATE Y\n"
      "0 SOUR\n");
  // A title of only continuation lines is no title.
  EXPECT_EQ(source_column("title", "S1", state), "Source S1");
  // This source has no cross-reference to look it up by, so it is found as the last row written.
  EXPECT_EQ(text("SELECT title FROM master_source ORDER BY id DESC LIMIT 1"), "Source");
  EXPECT_EQ(source_column("template_data", "S1", state), "raw data");
  // The blank note is left out and the other two are joined by an empty line into a single record
  // note.
  EXPECT_EQ(text("SELECT text FROM record_note WHERE target_kind='master_source' AND "
                 "target_id=?1",
                 {state.sources.at("S1")}),
            "first\n\nthird");
  // A record note given by its own tag replaces the plain NOTE text and brings its private flag
  // with it.
  EXPECT_EQ(text("SELECT text || '|' || private FROM record_note WHERE "
                 "target_kind='master_source' AND target_id=?1",
                 {state.sources.at("S2")}),
            "own|1");
  // One for each source that has a note, not one for each NOTE line: S1 has three lines and counts
  // once.
  EXPECT_EQ(state.summary.notes, 2u);
  // Blank texts are dropped, but those that stay are not trimmed.
  EXPECT_EQ(non_blank_texts({kvr_core::Text(""), kvr_core::Text("  "), kvr_core::Text(" a ")}),
            (std::vector<std::string>{" a "}));
}

// Rows left behind under the ids the import's records get are still made to match the file:
// a private record note and a citation's extra.
TEST_F(ImportSourcesTest, RowsLeftUnderNewIdsAreStillReset) {
  // In a fresh tree the first source and the first citation both get id 1, so these rows sit
  // exactly where the import will write.
  ok(
      db().execute("INSERT INTO record_note(target_kind, target_id, text, private) "
                   "VALUES('master_source', 1, 'left', 1), ('citation', 1, 'left', 1)"));
  ok(store().set_setting("citation-extra:1", R"({"reference_note":"left"})"));
  ImportState& state = import_file("0 @S1@ SOUR\n1 TITL T\n0 @I1@ INDI\n1 SOUR @S1@\n");
  auto person = store().create_person({});
  ok(person);
  for (const auto& citation : *state.data.individuals.at(0).citations) {
    ok(import_citations(store(), state, citation, LinkTarget{LinkTargetKind::Person, *person}));
  }
  // The checks after these prove nothing unless the new records really took id 1, so that is
  // asserted first.
  ASSERT_EQ(state.sources.at("S1"), 1);
  ASSERT_EQ(count("SELECT max(id) FROM citation"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM record_note WHERE private<>0"), 0);
  EXPECT_EQ(setting("citation-extra:1"), "<none>");
}

TEST_F(ImportSourcesTest, CarriedTemplatesAreReusedOrRenamed) {
  using kvr_core::source_templates::FieldType;
  using kvr_core::source_templates::TemplateField;
  // Serialized twice under the same id, first with one field and then with an added date field.
  // The text goes on a single GEDCOM line, as the reader expects.
  kvr_core::source_templates::SourceTemplate carried{
      "test-letter", "Letter",
      "Letters",     {TemplateField::make("writer", "Writer", FieldType::Text)},
      "{writer}",    std::nullopt,
      std::nullopt};
  const std::string same = carried.serialize();
  carried.fields.push_back(TemplateField::make("date", "Date", FieldType::Date));
  const std::string changed = carried.serialize();
  // The second file's template has the first one's id and another field list.
  ImportState& state = import_file("0 @S1@ SOUR\n1 TITL A\n1 _KVR_TEMPLATE " + same +
                                   "\n1 _KVR_FIELDS {\"writer\":\"Ann\"}\n"
                                   "0 @S2@ SOUR\n1 TITL B\n1 _KVR_TEMPLATE " +
                                   changed + "\n");
  // Follows a source's link to its template and returns the template's own text id, not its row
  // id.
  auto linked = [&](const char* xref) {
    return text(
        "SELECT t.template_id FROM source_template_link l JOIN source_template t ON "
        "t.id=l.template_id WHERE l.master_source_id=?1",
        {state.sources.at(xref)});
  };
  const std::string first = linked("S1");
  const std::string second = linked("S2");
  // The first template keeps its id. The second clashes with it, so it is stored under a new id
  // made of a prefix and 36 more characters.
  EXPECT_EQ(first, carried.id);
  EXPECT_EQ(second.substr(0, 9), "imported-");
  EXPECT_EQ(second.size(), 9 + 36u);
  auto stored = store().get_source_template_db(second);
  ok(stored);
  ASSERT_TRUE(*stored);
  // By now carried holds the added date field, so this compares the renamed template with the
  // second file text's field list.
  EXPECT_EQ((*stored)->fields, carried.fields);
}

TEST_F(ImportSourcesTest, Citations) {
  // Seven citations, five of which become rows: the one to the unknown S9 and the one with only an
  // empty continuation line are not written.
  ImportState& state = import_file(
      "0 @S1@ SOUR\n1 TITL Census\n"
      "0 @I1@ INDI\n1 NAME A /B/\n"
      "1 SOUR @S1@\n2 PAGE p. 4\n2 QUAY 2\n2 NOTE  \n"
      "1 SOUR @S1@\n2 DATA\n3 TEXT quoted\n2 NOTE cited\n2 _KVR_FULL_REFERENCE Full\n"
      "2 _KVR_SHORT_REFERENCE Short\n2 _KVR_FIELDS {\"b\":\"2\",\"a\":\"1\"}\n"
      "2 _KVR_CITATION_WWW http://x\n"
      "1 SOUR @S9@\n"
      "1 SOUR Inline text\n1 SOUR Inline text\n"
      "1 SOUR\n2 CONT\n"
      "1 SOUR @S1@\n2 DATA\n3 TEXT t\n2 _KVR_INCLUDE_TEXT N\n");
  auto person = store().create_person({});
  ok(person);
  const LinkTarget owner{LinkTargetKind::Person, *person};
  // Citations are imported in file order, so ordering the rows by id below gives back the order of
  // the lines.
  for (const auto& citation : *state.data.individuals.at(0).citations) {
    ok(import_citations(store(), state, citation, owner));
  }
  EXPECT_EQ(state.summary.errors, (std::vector<std::string>{"dangling source reference @S9@"}));
  EXPECT_EQ(count("SELECT count(*) FROM citation"), 5);
  // Inline texts are not merged: two equal ones make two sources. Neither is added to the summary,
  // which counts the single SOUR record.
  EXPECT_EQ(count("SELECT count(*) FROM master_source WHERE title='Inline text'"), 2);
  EXPECT_EQ(state.summary.sources, 1u);
  // The blank note of the first citation does not count, which leaves the note reading cited.
  EXPECT_EQ(state.summary.notes, 1u);
  // One digit per row. The second citation has a quoted text and is set to 1; the last has a text
  // too, but its own flag N turns it off. The others have no text.
  EXPECT_EQ(text("SELECT group_concat(include_comment, '') FROM (SELECT include_comment FROM "
                 "citation ORDER BY id)"),
            "01000");
  // The field values are stored with sorted keys, so b before a in the file comes out as a before
  // b.
  EXPECT_EQ(text("SELECT footnote || '|' || abbreviated || '|' || template_values || '|' || "
                 "comment FROM citation WHERE footnote IS NOT NULL"),
            R"(Full|Short|{"a":"1","b":"2"}|quoted)");
  // A citation without field values stores an empty object, not NULL.
  EXPECT_EQ(text("SELECT template_values FROM citation ORDER BY id LIMIT 1"), "{}");
  EXPECT_EQ(count("SELECT count(*) FROM citation_link"), 5);
  EXPECT_EQ(count("SELECT count(*) FROM setting WHERE name LIKE 'citation-extra:%'"), 1);
  // Those with texts and flags of their own; the three that keep nothing have no row.
  EXPECT_EQ(count("SELECT count(*) FROM setting WHERE name LIKE 'gedcom-extra:citation:%'"), 2);

  // A loose citation is linked to nothing and counts only its note.
  kvr_gedcom::SourceRef loose;
  loose.source = kvr_core::Text("S1");
  loose.note = kvr_core::Text("loose note");
  // With no owner the citation is still written, but the link count stays at 5.
  ok(import_citations(store(), state, loose, std::nullopt));
  EXPECT_EQ(count("SELECT count(*) FROM citation_link"), 5);
  EXPECT_EQ(state.summary.notes, 2u);
  EXPECT_EQ(state.summary.sources, 1u);
}

}  // namespace
}  // namespace kvr_migrate::gedcom
