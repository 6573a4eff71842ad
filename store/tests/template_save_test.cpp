/*
 * Checks what saving a source template does to the tables: what it refuses, what it journals and
 * how it carries stored values and generated texts along. A test takes a template, either the one
 * letters() builds or one read back from the store, alters it and hands it to the save. It then
 * compares text dumps of the tables taken before and after, adding the journal tables where a
 * refusal must leave no trace. Undo and redo are checked against the same dumps, so a dump has to
 * be taken before the edit it is compared with.
 */
#include <gtest/gtest.h>

#include <functional>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::source_templates::FieldType;
using kvr_core::source_templates::SourceTemplate;
using kvr_core::source_templates::TemplateField;
using test::error_text;
using test::ok;

// The citation table belongs here because a template save can rewrite citation values, so an undo
// is only complete when those rows match again too.
constexpr std::initializer_list<const char*> TEMPLATE_TABLES = {
    "source_template", "source_template_field", "source_template_link", "source_template_legacy",
    "citation"};

// A template that passes the checks, so a test that breaks one thing in it knows the cause of the
// refusal. {author} is accepted without a declared field, while {writer} is valid only because of
// the field below it.
SourceTemplate letters() {
  SourceTemplate t;
  t.id = "t-letters";
  t.name = "Letters";
  t.category = "correspondence";
  t.bibliography_format = "{author}, {writer}";
  t.fields = {TemplateField::make("writer", "Writer", FieldType::Text)};
  return t;
}

class TemplateSave : public test::CitationTest {
 protected:
  std::string rows() { return test::table_state(connection(store), TEMPLATE_TABLES); }
  std::string rows_and_journal() {
    return rows() + test::table_state(connection(store), test::JOURNAL_TABLES);
  }
  // Relies on the fixture having stored t-census; value() throws if the lookup comes back without
  // a template.
  SourceTemplate census() { return ok(store.get_source_template_db("t-census")).value(); }
  // The values are pasted between single quotes in the SQL, so the JSON passed in must not contain
  // a single quote itself.
  std::int64_t citation(std::int64_t source_id, const std::string& values) {
    return exec_id("INSERT INTO citation(master_source_id, page_number, template_values) VALUES(" +
                   std::to_string(source_id) + ",'1','" + values + "')");
  }
  std::string link_values(std::int64_t source_id) {
    return text_of("SELECT field_values FROM source_template_link WHERE master_source_id=" +
                   std::to_string(source_id));
  }
};

TEST_F(TemplateSave, TemplatesThatFailTheirChecksWriteNothing) {
  const auto field = [](std::string key, std::string label) {
    return TemplateField::make(std::move(key), std::move(label), FieldType::Text);
  };
  const std::string required = "Template ID, name and bibliography format are required";
  const std::string keys = "Field keys must be unique letters/numbers/underscores and have labels";
  // Each case breaks a fresh letters() in one way. An unclosed brace takes the rest of the format
  // as its field name, and the message closes it: "{writer. " is reported as {writer. }. Spaces
  // inside braces count as part of the name, so { writer} does not match the field writer.
  // Blankness includes the non-breaking space, and keys accept no accented letters.
  const struct {
    std::function<void(SourceTemplate&)> change;
    std::string message;
  } cases[] = {
      {[](SourceTemplate& t) { t.id = " "; }, required},
      {[](SourceTemplate& t) { t.name = ""; }, required},
      {[](SourceTemplate& t) { t.bibliography_format = "\u00a0\t"; }, required},
      {[&](SourceTemplate& t) { t.fields.push_back(field("", "Empty")); }, keys},
      {[&](SourceTemplate& t) { t.fields.push_back(field("a b", "Space")); }, keys},
      {[&](SourceTemplate& t) { t.fields.push_back(field("caf\u00e9", "Accent")); }, keys},
      {[&](SourceTemplate& t) { t.fields.push_back(field("box", " ")); }, keys},
      {[&](SourceTemplate& t) { t.fields.push_back(field("writer", "Again")); }, keys},
      {[](SourceTemplate& t) { t.bibliography_format = "{ writer}"; },
       "Unknown template field { writer}"},
      {[](SourceTemplate& t) { t.full_format = "{}"; }, "Unknown template field {}"},
      {[](SourceTemplate& t) { t.short_format = "{title} {writer. "; },
       "Unknown template field {writer. }"},
      // Without a short format the bibliography format is checked in its place.
      {[](SourceTemplate& t) { t.bibliography_format = "{title}, {nope"; },
       "Unknown template field {nope}"},
  };
  // Taken once for all cases, so a row leaked by one refusal also shows up in the comparisons
  // after it.
  const auto before = rows_and_journal();
  for (const auto& c : cases) {
    SourceTemplate t = letters();
    c.change(t);
    EXPECT_EQ(error_text(source_templates::save_template(store, t)), c.message);
    EXPECT_EQ(rows_and_journal(), before) << c.message;
  }
}

TEST_F(TemplateSave, UnusualButValidTemplatesAreSaved) {
  SourceTemplate cased = letters();
  // Keys are compared with their case, so Writer and writer are two different fields and not a
  // duplicate.
  cased.fields.push_back(TemplateField::make("Writer", "Writer again", FieldType::Text));
  // A closing brace with no opening one is plain text, and the unclosed {Writer at the end still
  // resolves because a field has exactly that key.
  cased.bibliography_format = "a} {author}, {Writer";
  EXPECT_TRUE(source_templates::save_template(store, cased));
  SourceTemplate bare = letters();
  bare.id = "t-bare";
  bare.fields.clear();
  // With no fields declared, these three names must be known to the checker by themselves.
  bare.bibliography_format = "{title}, {page}, {text}";
  EXPECT_TRUE(source_templates::save_template(store, bare));
}

TEST_F(TemplateSave, ANewTemplateIsOneUndoableEditAndSavingItAgainKeepsItsRow) {
  const auto before = rows();
  SourceTemplate t = letters();
  t.fields[0].default_value = "";
  t.fields[0].hint = "Who wrote";
  t.full_format = "{writer} to {author}";
  // Record access hands a tree of this layout to the undoable save.
  const auto row = ok(store.create_source_template(t));
  EXPECT_EQ(ok(store.get_source_template_db("t-letters")), t);
  EXPECT_EQ(text_of("SELECT label FROM op_history"), "Save source template");
  // One undo has to take away the template together with its field row.
  undo();
  EXPECT_EQ(rows(), before);
  // The redo brings the template back, which the next save needs in order to find an existing row
  // to update.
  redo();

  t.name = "Letters and cards";
  t.fields.push_back(TemplateField::make("date", "Date", FieldType::Date));
  // The id returned is the one from the creation, so links that refer to the template by row id
  // survive an edit.
  EXPECT_EQ(ok(source_templates::save_template(store, t)), row);
  EXPECT_EQ(ok(store.get_source_template_db("t-letters")), t);
  // Unchanged, the fields still get new row ids and so an entry; a template without fields
  // saved unchanged records none.
  const auto journal = entries();
  ok(source_templates::save_template(store, t));
  EXPECT_EQ(entries(), journal + 1);
  t.fields.clear();
  t.bibliography_format = "{author}";
  t.full_format = std::nullopt;
  ok(source_templates::save_template(store, t));
  ok(source_templates::save_template(store, t));
  // Two saves but one more entry: the first drops the field rows, the second finds nothing to
  // change.
  EXPECT_EQ(entries(), journal + 2);
}

TEST_F(TemplateSave, ABuiltInTemplateStaysBuiltIn) {
  const auto id = text_of("SELECT template_id FROM source_template WHERE is_builtin=1 LIMIT 1");
  SourceTemplate t = ok(store.get_source_template_db(id)).value();
  t.name = "Mine now";
  ok(source_templates::save_template(store, t));
  // count_of reads the flag itself here, not a number of rows.
  EXPECT_EQ(count_of("SELECT is_builtin FROM source_template WHERE template_id='" + id + "'"), 1);
}

// Year starts as a shared value. The first source has 1900 and a citation without a year, so 1900
// moves into the citation. The second has 1910 but its citation says 1911, so the citation keeps
// its own.
TEST_F(TemplateSave, AFieldThatChangesSidesMovesTheValuesOfEverySourceThatUsesIt) {
  const auto second = ok(store.create_master_source(test::titled("Second")));
  use_template(source, R"({"year":"1900"})");
  use_template(second, R"({"year":"1910"})");
  const auto first_citation = citation(source, "{}");
  const auto second_citation = citation(second, R"({"year":"1911"})");
  const auto before = rows();

  SourceTemplate t = census();
  t.fields[0].citation_specific = true;
  ok(source_templates::save_template(store, t));
  EXPECT_EQ(link_values(source), "{}");
  EXPECT_EQ(citation_column(first_citation, "template_values"), R"({"year":"1900"})");
  EXPECT_EQ(citation_column(second_citation, "template_values"), R"({"year":"1911"})");
  // The second source's citation disagreed, so its shared value is kept aside.
  EXPECT_EQ(
      text_of("SELECT master_source_id || ' ' || payload FROM source_template_legacy"),
      std::to_string(second) + R"( {"field_values":{"year":"1910"},"template_id":"t-census"})");
  // The template, both links, the citation and the kept row change under a single entry, so one
  // undo restores them together.
  EXPECT_EQ(entries(), 1);
  undo();
  EXPECT_EQ(rows(), before);

  // A removed field leaves the values stored under its key.
  t = census();
  // The formats have to lose {year} along with the field, or the save would be refused for an
  // unknown template field.
  t.fields.erase(t.fields.begin());
  t.bibliography_format = "{title}";
  t.full_format = "{title}, p. {page}";
  ok(source_templates::save_template(store, t));
  EXPECT_EQ(link_values(source), R"({"year":"1900"})");
}

TEST_F(TemplateSave, GeneratedTextsFollowTheTemplate) {
  use_template(source, R"({"year":"1900"})");
  // The row is set up as a citation whose texts still equal what template_generated records for
  // t-census. The new footnote is then built from the title Census, the shared year 1900 and the
  // page number 7.
  const auto id = exec_id(
      "INSERT INTO citation(master_source_id, page_number, footnote, abbreviated, "
      "template_generated) VALUES(" +
      std::to_string(source) +
      ",'7','Census, 1900, p. 7','Census p. 7',json_object('template_id','t-census','footnote',"
      "'Census, 1900, p. 7','abbreviated','Census p. 7'))");
  SourceTemplate t = census();
  t.full_format = "{title} ({year}), page {page}";
  ok(source_templates::save_template(store, t));
  EXPECT_EQ(citation_column(id, "footnote"), "Census (1900), page 7");
}

TEST_F(TemplateSave, FieldKeysListOnlyTheFlagsThatChanged) {
  std::vector<TemplateField> fields;
  for (const auto& [key, flag] : std::vector<std::pair<std::string, bool>>{
           {"a", true}, {"b", false}, {"c", true}, {"d", false}, {"new", true}}) {
    fields.push_back(TemplateField::make(key, key, FieldType::Text));
    fields.back().citation_specific = flag;
  }
  const std::map<std::string, bool> old = {
      {"a", false}, {"b", true}, {"c", true}, {"d", false}, {"gone", false}};
  // A key is listed when its flag now equals the second argument and was the opposite before. Here
  // a went from false to true and b from true to false, while c and d stayed. The key new has no
  // earlier flag and gone has no field any more, so neither counts as a change.
  EXPECT_EQ(source_templates::field_keys(fields, true, old), std::vector<std::string>{"a"});
  EXPECT_EQ(source_templates::field_keys(fields, false, old), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace kvr_store
