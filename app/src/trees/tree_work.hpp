// The tree work of the long-running commands: what each asynchronous command does while it
// holds the calling window's tree. Every body takes the document lock itself and gives a value
// or the user's sentence ("state poisoned", "no tree is open", the store's text). The task
// that calls a body sends the reply, and after an import, merge or migration calls `changed`
// itself once the body has returned.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/auto_backup.hpp"
#include "backup/backup.hpp"
#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_migrate/migration.hpp"
#include "kvr_migrate/progress.hpp"
#include "state/recent.hpp"
#include "telemetry/telemetry.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// Imports (`import_gedcom`) or merges (`merge_gedcom`, one undo entry) the GEDCOM file or
// archive into the open tree. With usage consent, a success sends "gedcom_imported" with the
// increase of people and citations (the summary's individuals and 0 when the statistics could
// not be read), and every failure, "no tree is open" included, "gedcom_import_failed".
// `progress` is called on the calling thread while the lock is held.
Reply<kvr_migrate::ImportSummary> import_gedcom_in_tree(
    AppState& state, AppHandle& app, telemetry::ImportKind kind, const std::filesystem::path& path,
    const kvr_migrate::Progress* progress = nullptr);
Reply<kvr_migrate::ImportSummary> merge_gedcom_in_tree(
    AppState& state, AppHandle& app, telemetry::ImportKind kind, const std::filesystem::path& path,
    const kvr_migrate::Progress* progress = nullptr);

// Writes the open tree as GEDCOM 7.0 or 5.5.1 to `path`, creating its folder first.
Reply<kvr_migrate::gedcom::ExportSummary> export_gedcom_in_tree(
    AppState& state, const std::string& path, bool gedcom7,
    const kvr_migrate::gedcom::ExportOptions& options);
// What that export would hold; no file is written.
Reply<kvr_migrate::gedcom::ExportSummary> preview_export_in_tree(
    AppState& state, const kvr_migrate::gedcom::ExportOptions& options);

// Brings the file into the open tree as one undo entry; a failure is the importer's
// "io: ", "gedcom: ", "store: " or "unsupported format: " text.
Reply<kvr_migrate::MigrationImport> migration_execute_in_tree(
    AppState& state, const std::filesystem::path& path,
    const kvr_migrate::Progress* progress = nullptr);

// A manual backup of the open tree to `output` (its folder created first), recorded in the
// tree's backup status whether it succeeded or not.
Reply<backup::Manifest> backup_create_in_tree(AppState& state, const std::filesystem::path& output,
                                              bool include_media);

}  // namespace kivora_app::commands

namespace kivora_app::documents {

// Paths as texts for the user interface: their bytes read as UTF-8, ill-formed parts replaced.
std::vector<std::string> paths_to_strings(std::span<const std::filesystem::path> paths);

}  // namespace kivora_app::documents

namespace kivora_app::auto_backup {

// The 60-second check: the backup that was due and ran, or none.
Reply<std::optional<recent::BackupRecord>> auto_backup_tick_in_tree(AppState& state);
// A backup now, due or not: its record, or "App data folder unavailable" when the application
// keeps no state folder, or "Backup did not run".
Reply<recent::BackupRecord> auto_backup_now_in_tree(AppState& state);

// What `backup_status` knows of the open tree before it scans the backup folder.
struct TreeBackupState {
  std::string tree_path;
  AutoBackupPrefs prefs;
  recent::TreeBackupStatus status;
  std::optional<std::string> tree_id;  // "unknown" when the tree has none, absent when unreadable
};
Reply<TreeBackupState> backup_status_in_tree(AppState& state);

}  // namespace kivora_app::auto_backup
