// The one body of an import of a recognised file into an open tree, with or without an undo
// entry of its own: the open tree's import and the new document's both run it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "kvr_migrate/migration.hpp"

namespace kvr_migrate::detail {

Result<MigrationImport> import_source(kvr_store::Store& store, const std::filesystem::path& path,
                                      std::optional<std::string_view> label,
                                      const Progress* progress);

}  // namespace kvr_migrate::detail
