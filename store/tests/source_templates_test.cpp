/*
 * Exercises source templates in two ways: reading them back through the store, and writing them in
 * the layout used before migration 14. The first fixture inserts rows with plain SQL, so the
 * expected order, field types and defaults don't depend on any writer. The second builds a version
 * 13 tree and calls the template_rows functions directly on a raw connection. There one row id
 * ties the steps together: a template is written, rewritten under the same id, and then referred
 * to by citations whose texts are rendered from its formats.
 */
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/source_templates_db.hpp"
#include "sources/template_rows.hpp"

namespace kvr_store {
namespace {

using kvr_core::source_templates::FieldType;
using kvr_core::source_templates::SourceTemplate;
using kvr_core::source_templates::TemplateField;
using test::error_text;
using test::ok;

// Passing std::nullopt gives a template with no short format, which differs from one left at the
// default "{place} {year}".
SourceTemplate census(std::optional<std::string> short_format = "{place} {year}") {
  SourceTemplate t;
  t.id = "my-census";
  t.name = "My census";
  t.category = "census";
  t.bibliography_format = "{year} census of {place}";
  t.short_format = std::move(short_format);
  t.fields = {TemplateField::make("year", "Year", FieldType::Number),
              TemplateField::make("place", "Place", FieldType::Place)};
  t.fields[0].required = true;
  return t;
}

class SourceTemplates : public test::EditTest {
 protected:
  // The returned row id is the integer that field_row needs, not the text id. Values are pasted
  // into the SQL unescaped, so a name holding a single quote would break the statement.
  std::int64_t template_row(const std::string& id, const std::string& name,
                            const std::string& category) {
    return exec_id(
        "INSERT INTO source_template(template_id, name, category, bibliography_format, "
        "full_format) VALUES('" +
        id + "','" + name + "','" + category + "','{title}','{title}, full')");
  }
  // The default value is derived from the key, so key "c" gets "d-c" and a mix-up between fields
  // would show.
  void field_row(std::int64_t row, const std::string& key, const std::string& type,
                 std::int64_t order) {
    exec_id(
        "INSERT INTO source_template_field(template_id, field_key, label, field_type, "
        "sort_order, default_value, citation_specific) VALUES(" +
        std::to_string(row) + ",'" + key + "','L','" + type + "'," + std::to_string(order) +
        ",'d-" + key + "', 1)");
  }
  // Keeps just the ids with the "t-" prefix, so other templates in the tree can't disturb the
  // expected list.
  std::vector<std::string> custom_ids() {
    std::vector<std::string> ids;
    for (const auto& t : ok(store.list_source_templates_db()))
      if (t.id.starts_with("t-")) ids.push_back(t.id);
    return ids;
  }
};

TEST_F(SourceTemplates, TheListOrdersByCategoryThenNameInByteOrder) {
  // Inserted out of order on purpose. Byte order puts capitals before small letters, giving Apple,
  // Zed, apple within "book"; an order that ignored case would put Zed last.
  template_row("t-c", "apple", "census");
  template_row("t-b2", "apple", "book");
  template_row("t-b1", "Zed", "book");
  template_row("t-b0", "Apple", "book");
  EXPECT_EQ(custom_ids(), (std::vector<std::string>{"t-b0", "t-b1", "t-b2", "t-c"}));
}

TEST_F(SourceTemplates, FieldsReadTheirTypesExactlyAndTheTreesDetails) {
  const std::int64_t row = template_row("t-x", "X", "misc");
  // Type names must match to the letter: "Date" with a capital and "date " with a trailing space
  // both fall back to Text instead of failing the read.
  field_row(row, "a", "Date", 0);
  field_row(row, "b", "date ", 1);
  field_row(row, "c", "volume", 2);
  field_row(row, "d", "number", 3);
  template_row("t-empty", "E", "misc");

  const auto found = ok(store.get_source_template_db("t-x"));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->fields.size(), 4u);
  const std::vector<FieldType> types = {found->fields[0].field_type, found->fields[1].field_type,
                                        found->fields[2].field_type, found->fields[3].field_type};
  EXPECT_EQ(types, (std::vector<FieldType>{FieldType::Text, FieldType::Text, FieldType::Volume,
                                           FieldType::Number}));
  EXPECT_EQ(found->full_format, "{title}, full");
  EXPECT_EQ(found->fields[2].default_value, "d-c");
  EXPECT_TRUE(found->fields[2].citation_specific);
  // A template with no field rows is still found, just with an empty list. The id lookup is
  // case-sensitive, so "T-X" doesn't find "t-x".
  EXPECT_TRUE(ok(store.get_source_template_db("t-empty"))->fields.empty());
  EXPECT_EQ(ok(store.get_source_template_db("T-X")), std::nullopt);
}

// Trees made before migration 14 keep the older layout, which Store writes itself.
class OlderTemplates : public ::testing::Test {
 protected:
  kvr_test::TempDir dir;
  // dir has to be declared before db: the initializer builds the tree inside it, and the
  // connection closes before the directory object is destroyed.
  sqlite::Connection db = [this] {
    test::build_version(dir.path() / "old.kvr", 13);
    return test::raw_connection(dir.path() / "old.kvr");
  }();
  std::string rows() { return test::table_state(db, {"source_template", "source_template_field"}); }
};

TEST_F(OlderTemplates, ATemplateAndATemplatedCitationRoundTrip) {
  // Confirms the precondition of this test: the tree really has the older layout.
  EXPECT_FALSE(ok(source_templates::template_schema_ready(db)));
  SourceTemplate first = census();
  first.name = "First name";
  // The first write has a third field that the second lacks. Writing the same id again must keep
  // the row and replace the field set, so "extra" goes and year0,place1 remain.
  first.fields.push_back(TemplateField::make("extra", "Extra", FieldType::Text));
  const std::int64_t row = ok(template_rows::write_older_template(db, first));
  const std::int64_t again = ok(template_rows::write_older_template(db, census()));
  EXPECT_EQ(again, row);
  EXPECT_EQ(ok(db.query_text("SELECT group_concat(field_key || sort_order, ',') FROM "
                             "source_template_field")),
            "year0,place1");
  const auto listed = ok(template_rows::find(db, "my-census"));
  ASSERT_TRUE(listed);
  SourceTemplate expected = census();
  for (auto& field : expected.fields) field.citation_specific = false;  // not kept in this layout
  EXPECT_EQ(*listed, expected);

  ok(db.execute("INSERT INTO master_source(title) VALUES('Census')"));
  const std::int64_t source = db.last_insert_rowid();
  // The reference kept in the citation is the integer row, not "my-census". With these values
  // "{year} census of {place}" becomes "1881 census of Leeds" and "{place} {year}" becomes "Leeds
  // 1881".
  const std::int64_t citation = ok(template_rows::write_older_templated_citation(
      db, source, "my-census", {{"year", "1881"}, {"place", "Leeds"}}));
  EXPECT_EQ(ok(db.query_text("SELECT field_values || '|' || bibliography_text || '|' || "
                             "short_text || '|' || template_id FROM templated_citation WHERE id=?1",
                             {citation})),
            "{\"place\":\"Leeds\",\"year\":\"1881\"}|1881 census of Leeds|Leeds 1881|" +
                std::to_string(row));

  // Rewriting the template without a short format makes later citations read an empty short text.
  // The empty value list is accepted even though year is marked as required.
  ok(template_rows::write_older_template(db, census(std::nullopt)));
  const std::int64_t bare =
      ok(template_rows::write_older_templated_citation(db, source, "my-census", {}));
  EXPECT_EQ(ok(db.query_text("SELECT short_text FROM templated_citation WHERE id=?1", {bare})), "");
  EXPECT_EQ(error_text(template_rows::write_older_templated_citation(db, source, "other", {})),
            "template 'other' not found");
}

TEST_F(OlderTemplates, AFailingFieldLeavesTheTemplateAsItWas) {
  ok(template_rows::write_older_template(db, census()));
  const std::string before = rows();
  // Only the field with sort_order 1 is refused, so year at 0 gets past the trigger and the
  // failure comes at place.
  ok(
      db.execute_batch("CREATE TEMP TRIGGER refuse_second BEFORE INSERT ON source_template_field "
                       "WHEN NEW.sort_order = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  SourceTemplate renamed = census();
  renamed.name = "Renamed";
  EXPECT_EQ(error_text(template_rows::write_older_template(db, renamed)), "database: refused");
  EXPECT_EQ(rows(), before);
  // The same failure for an id not yet stored: neither the template row nor a first field may stay
  // behind.
  renamed.id = "new-one";
  EXPECT_EQ(error_text(template_rows::write_older_template(db, renamed)), "database: refused");
  EXPECT_EQ(rows(), before);
}

}  // namespace
}  // namespace kvr_store
