// The one body of an import of a recognised file into an open tree, with or without an undo
// entry of its own: the open tree's import and the new document's both run it. A new document
// imports the records its own preview read, so that the file is read and parsed once.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "kvr_migrate/migration.hpp"

namespace kvr_migrate::detail {

// A preview with the records it read and counted, present exactly when it is readable.
struct ReadPreview {
  MigrationPreview preview;
  std::optional<kvr_gedcom::GedcomData> data;
};

Result<ReadPreview> read_preview(const std::filesystem::path& path);

// The records of the loose GEDCOM file at `path` written into the tree; fills the import and
// the message of `result`. The writer's failure is an unsupported-format refusal.
Result<void> import_file_records(kvr_store::Store& store, const std::filesystem::path& path,
                                 kvr_gedcom::GedcomData&& data,
                                 std::optional<std::string_view> label, const Progress* progress,
                                 MigrationImport& result);

Result<MigrationImport> import_source(kvr_store::Store& store, const std::filesystem::path& path,
                                      std::optional<std::string_view> label,
                                      const Progress* progress);

}  // namespace kvr_migrate::detail
