/*
 * Checks the text a source gets in the bibliography and the order in which entries are listed.
 * Sources are inserted with raw SQL, so a case controls exactly which columns are set, and are
 * then read back through the store before being formatted. Sources without a template get a plain
 * text built from their columns, while linked ones follow their template's format.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store {
namespace {

using source_templates::SourceBibliography;
using test::ok;

class Bibliography : public test::CitationTest {
 protected:
  std::int64_t add_source(const std::string& columns, const std::string& values) {
    return exec_id("INSERT INTO master_source(" + columns + ") VALUES(" + values + ")");
  }
  // The formatter needs a listed row, not an id, so the new source is looked up in the full list.
  // "missing" is returned if it is not there, which no case expects.
  std::string plain(const std::string& columns, const std::string& values) {
    const auto id = add_source(columns, values);
    for (const auto& row : ok(store.list_master_sources()))
      if (row.id == id) return ok(source_templates::plain_bibliography_text(store, row));
    return "missing";
  }
};

TEST_F(Bibliography, PlainTextsJoinThePartsTheSourceHas) {
  // Spaces are trimmed first, then trailing full stops are dropped and one is added: '
  // Registers... ' gives "Registers.", while 'Registers .' keeps its inner space. A part left
  // empty by this, such as '  .', disappears with its separator.
  const struct {
    std::string columns;
    std::string values;
    std::string text;
  } cases[] = {
      {"title,author,publisher_name,publisher_location,publish_date",
       "'Parish registers','Smith','County Press','Boston','1890'",
       "Smith. Parish registers. Boston: County Press, 1890."},
      {"title", "'Registers.'", "Registers."},
      {"title", "' Registers... '", "Registers."},
      {"title", "'Registers .'", "Registers ."},
      {"title,publisher_name", "'','County Press'", "County Press."},
      {"title,publisher_location,publish_date", "'T','Leeds','1901'", "T. Leeds, 1901."},
      {"title,publish_date", "' ','  .'", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plain(c.columns, c.values), c.text) << c.values;
}

TEST_F(Bibliography, EntriesSortByLowerCaseTextThenId) {
  // The whole list is compared below, so any source already in the tree would break the match.
  ok(connection(store).execute("DELETE FROM master_source"));
  EXPECT_TRUE(ok(source_templates::bibliography_entries(store)).empty());
  const auto upper = add_source("title", "'Zeta'");
  const auto lower = add_source("title", "'zeta'");
  const auto accent = add_source("title", "'\u00c9mile'");
  const auto plain_a = add_source("title", "'alpha'");
  const auto templated = add_source("title", "'Census'");
  use_template(templated, R"({"year":"1900"})");
  const auto blank_category = add_source("title", "'Beta'");
  // A category of one space must come out as no category, as the expected entry for t-blank shows.
  const auto other_row = exec_id(
      "INSERT INTO source_template(template_id,name,category,bibliography_format) "
      "VALUES('t-blank','Blank',' ','{title} (no category)')");
  exec_id("INSERT INTO source_template_link(master_source_id, template_id) VALUES(" +
          std::to_string(blank_category) + "," + std::to_string(other_row) + ")");

  const auto entries = ok(source_templates::bibliography_entries(store));
  // "Zeta." and "zeta." are equal once lower-cased, so the smaller id decides and the one inserted
  // first leads.
  const std::vector<SourceBibliography> expected = {
      {plain_a, std::nullopt, std::nullopt, "alpha."},
      {blank_category, "t-blank", std::nullopt, "Beta (no category)"},
      {templated, "t-census", "census", "Census, 1900"},
      {upper, std::nullopt, std::nullopt, "Zeta."},
      {lower, std::nullopt, std::nullopt, "zeta."},
      // "é" lower-cased is U+00E9, after every ASCII letter.
      {accent, std::nullopt, std::nullopt, "\u00c9mile."},
  };
  EXPECT_EQ(entries, expected);
}

}  // namespace
}  // namespace kvr_store
