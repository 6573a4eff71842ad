// The long-running commands of the migration view: the listing of a ZIP archive, the preview of
// a file handed in for import, its migration into a new tree that then opens in the calling
// window, and its import into the open tree.
#pragma once

#include <expected>
#include <string>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "kvr_migrate/migration.hpp"
#include "trees/archive_listing.hpp"
#include "trees/migration_result.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// Reads only the central directory: "cannot read {}: {}" when the file cannot be read, the ZIP
// reader's sentence when it is no readable archive.
Reply<ArchiveInfo> archive_info(const std::string& path);

// The preview; a Family Tree Maker tree or backup, which is not imported, sends
// "ftm_file_rejected".
Reply<kvr_migrate::MigrationPreview> migration_preview(const std::string& path, AppHandle& app);

// A new tree at `dest_path` from the file, provided it still has the hash its preview showed,
// then opened in the calling window. When the new tree cannot be opened it stays where it was
// written and the window keeps its tree.
Reply<workspaces::MigrationResult> migration_create(const std::string& path,
                                                    const std::string& dest_path,
                                                    const std::string& expected_sha256,
                                                    AppState& state, AppHandle& app);

// The file brought into the open tree as one undo entry; no usage event.
Reply<kvr_migrate::MigrationImport> migration_execute(const std::string& path, AppState& state,
                                                      AppHandle& app);

}  // namespace kivora_app::commands
