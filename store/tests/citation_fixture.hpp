// A tree with a source that uses a custom template, for the tests of template values,
// citations and their generated texts.
#pragma once

#include <string>

#include "edit_fixture.hpp"
#include "history/history_db.hpp"
#include "kvr_store_testing/connection.hpp"

namespace kvr_store::test {

// How the SQLite layer's missing row reads to the user.
inline const std::string NO_ROW = "database: " + std::string(sqlite::NO_ROWS);

class CitationTest : public EditTest {
 protected:
  // Template "t-census": year (shared, required), page and detail (per citation).
  std::int64_t template_row = exec_id(
      "INSERT INTO source_template(template_id, name, category, bibliography_format, "
      "full_format, short_format) VALUES('t-census','Census','census','{title}, {year}',"
      "'{title}, {year}, p. {page} {detail}','{title} p. {page}')");
  std::int64_t source = ok(store.create_master_source(titled("Census")));

  void SetUp() override {
    add_field("year", "Year", 0, false, true);
    add_field("page", "Page", 1, true, false);
    add_field("detail", "Detail", 2, true, false);
  }
  void add_field(const std::string& key, const std::string& label, int order, bool per_citation,
                 bool required) {
    exec_id(
        "INSERT INTO source_template_field(template_id, field_key, label, sort_order, "
        "citation_specific, required) VALUES(" +
        std::to_string(template_row) + ",'" + key + "','" + label + "'," + std::to_string(order) +
        "," + (per_citation ? "1" : "0") + "," + (required ? "1" : "0") + ")");
  }
  // Links the source to the template with these shared values.
  void use_template(std::int64_t source_id, const std::string& values = "{}") {
    exec_id(
        "INSERT INTO source_template_link(master_source_id, template_id, field_values) "
        "VALUES(" +
        std::to_string(source_id) + "," + std::to_string(template_row) + ",'" + values + "')");
  }
  std::string citation_column(std::int64_t id, const std::string& column) {
    return optional_text_of("SELECT " + column + " FROM citation WHERE id=" + std::to_string(id))
        .value_or("NULL");
  }
  void undo() { ok(history::undo(connection(store))); }
  void redo() { ok(history::redo(connection(store))); }
};

}  // namespace kvr_store::test
