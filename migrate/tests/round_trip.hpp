// A GEDCOM file through a new tree: imported as an import does it and exported again, for the
// round-trip tests that compare what comes back with what went in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_migrate::gedcom {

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
