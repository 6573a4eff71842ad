// A GEDCOM file through a new tree: imported as an import does it and exported again, for the
// round-trip tests that compare what comes back with what went in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_migrate::gedcom {

// The row that trees imported before kept for a record that keeps nothing.
inline constexpr std::string_view EMPTY_EXTRAS_ROW =
    R"({"citation_guidance":null,"full_reference":null,"include_comment":null,)"
    R"("include_web":false,"native_template_data":null,"nested_unknown":[],)"
    R"("note_private":false,"record_note":null,"reference_note":null,)"
    R"("short_reference":null,"template":null,"template_values":{},"unknown":[],)"
    R"("web_address":null,"web_links":[]})";

// Gives every record of the tree without a kept-extras row the empty one, as such trees
// hold them.
inline void add_empty_extras_rows(kvr_store::Store& store) {
  std::string sql = "INSERT OR IGNORE INTO setting(name, value) ";
  const char* tables[] = {"person",   "fact",       "relationship", "master_source",
                          "citation", "repository", "media_item"};
  for (const char* table : tables) {
    if (table != tables[0]) sql += " UNION ALL ";
    sql += std::string("SELECT 'gedcom-extra:") + table + ":' || id, ?1 FROM " + table;
  }
  EXPECT_TRUE(connection(store).execute(sql, {std::string(EMPTY_EXTRAS_ROW)}));
}

// A new tree holding the file, imported as an import does it; `summary` gets the import's.
inline std::optional<kvr_store::Store> imported(const std::filesystem::path& file,
                                                const std::filesystem::path& tree,
                                                ImportSummary* summary = nullptr) {
  auto data = kvr_gedcom::read_gedcom(kvr_test::read_file(file), false);
  EXPECT_TRUE(data) << file << ": " << data.error().message();
  auto store = kvr_store::Store::create_kvr(tree, "Round trip");
  EXPECT_TRUE(store) << store.error().message();
  if (!data || !store) return std::nullopt;
  EXPECT_TRUE(connection(*store).execute("BEGIN IMMEDIATE"));
  auto written = write_records(*store, *data, file.parent_path());
  EXPECT_TRUE(written) << file << ": " << written.error().message();
  EXPECT_TRUE(connection(*store).execute(written ? "COMMIT" : "ROLLBACK"));
  if (!written) return std::nullopt;
  if (summary) *summary = *written;
  return std::move(*store);
}

inline std::string exported(kvr_store::Store& store, const std::filesystem::path& out,
                            bool gedcom7) {
  auto summary = export_gedcom(store, out.string(), gedcom7);
  EXPECT_TRUE(summary) << summary.error().message();
  return summary ? kvr_test::read_file(out) : "";
}

}  // namespace kvr_migrate::gedcom
