// The long-running backup commands of a window: a backup to a file the user chose, a restore
// that becomes the window's tree, an automatic backup now or when the one-minute tick finds one
// due, and what the window shows of the tree's backups.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "backup/auto_backup.hpp"
#include "backup/backup.hpp"
#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "state/recent.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// Writes and records a manual backup; "backup_created" follows a success only.
Reply<backup::Manifest> backup_create(const std::string& out_path, bool include_media,
                                      AppState& state, AppHandle& app);
// Restores the archive to a new tree file and makes it the calling window's tree. Whatever fails
// after the restore leaves the file on disk and the window on the tree it had.
Reply<backup::Manifest> backup_restore(const std::string& backup_path,
                                       const std::string& dest_tree_path, bool include_media,
                                       AppState& state, AppHandle& app);
Reply<recent::BackupRecord> auto_backup_now(AppState& state);
// The record of the backup that was due and ran; none when nothing was due.
Reply<std::optional<recent::BackupRecord>> auto_backup_tick(AppState& state);
// Reads the tree's backup settings and status under its lock, then scans the backup folder
// with no lock held.
Reply<auto_backup::BackupStatusReply> backup_status(AppState& state);

}  // namespace kivora_app::commands
