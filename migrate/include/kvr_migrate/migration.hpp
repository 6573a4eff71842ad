// Bringing a file handed in for import into a tree: into the tree already open, or into a new
// tree document made from it. GEDCOM files and the single GEDCOM entry of a ZIP archive are
// imported; Family Tree Maker files and archives without genealogy data import nothing and
// say why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kvr_migrate/import_error.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_migrate/progress.hpp"
#include "kvr_migrate/recognition.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate {

struct MigrationImport {
  std::string source_path;  // the path as text, invalid UTF-8 replaced
  MigrationSource source_format;
  std::string source_sha256;
  std::optional<ImportSummary> import;  // absent when nothing was imported
  std::string message;
};

void append_json(std::string& out, const MigrationImport& result);

// Imports the file into the open tree as one undo entry labelled "Import <file name>". The
// caller holds the tree's lock; the store must have no transaction open.
Result<MigrationImport> migrate(kvr_store::Store& store, const std::filesystem::path& path,
                                const Progress* progress = nullptr);

// Makes a new tree document at `destination` (which must not exist and must end in .kvr) from
// the file, provided it still has the hash its preview showed. The import runs in a folder of
// its own beside the destination, which is always removed; the destination appears only as a
// complete, verified document.
Result<MigrationImport> migrate_to_new(const std::filesystem::path& source,
                                       const std::filesystem::path& destination,
                                       std::string_view expected_sha256,
                                       const Progress* progress = nullptr);

class KeptPreview;
// The same, importing the records that the file's preview kept when the file is still the
// one it read and still has the expected hash; else the file is previewed again.
Result<MigrationImport> migrate_to_new(const std::filesystem::path& source,
                                       const std::filesystem::path& destination,
                                       std::string_view expected_sha256, KeptPreview& kept,
                                       const Progress* progress = nullptr);

// Rows that break a foreign key.
Result<std::int64_t> foreign_key_violations(kvr_store::Store& store);

}  // namespace kvr_migrate
