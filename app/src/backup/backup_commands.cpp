/*
 * Carries out the backup commands by joining the backup code to the open tree and the application
 * state. Creating and the two automatic commands hand over to helpers that work on the open tree,
 * while restoring writes a new tree file and then installs it as the open one. The status command
 * takes its facts from the tree first and scans the folder afterwards.
 */
#include "backup/backup_commands.hpp"

#include <fmt/format.h>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "trees/tree_life_cycle.hpp"
#include "trees/tree_work.hpp"

namespace kivora_app::commands {

Reply<backup::Manifest> backup_create(const std::string& out_path, bool include_media,
                                      AppState& state, AppHandle& app) {
  auto manifest = backup_create_in_tree(state, out_path, include_media);
  // Only a successful backup is reported, with the media choice as its single property and no
  // path.
  if (manifest) {
    std::string props;
    kvr_core::json::ObjectWriter(props).field("include_media", include_media);
    telemetry::track(app, "backup_created", props);
  }
  return manifest;
}

Reply<backup::Manifest> backup_restore(const std::string& backup_path,
                                       const std::string& dest_tree_path, bool include_media,
                                       AppState& state, AppHandle& app) {
  // The parent folder has to be ready before the restore writes the tree into it.
  KVR_TRY(documents::prepare_parent(dest_tree_path));
  auto manifest = KVR_TRY(backup::restore_backup(backup_path, dest_tree_path, include_media));
  auto store = kvr_store::Store::open_kvr(dest_tree_path);
  if (!store) {
    // The restored file stays in place here, so the message says that the restore itself
    // succeeded.
    return std::unexpected(fmt::format("Backup restored; open failed: {}",
                                       store_error_text(std::move(store.error()))));
  }
  KVR_TRY(install_tree(state, app, std::move(*store), dest_tree_path));
  return manifest;
}

Reply<recent::BackupRecord> auto_backup_now(AppState& state) {
  return auto_backup::auto_backup_now_in_tree(state);
}

Reply<std::optional<recent::BackupRecord>> auto_backup_tick(AppState& state) {
  return auto_backup::auto_backup_tick_in_tree(state);
}

Reply<auto_backup::BackupStatusReply> backup_status(AppState& state) {
  auto tree = KVR_TRY(auto_backup::backup_status_in_tree(state));
  auto_backup::BackupStatusReply reply;
  // Must come before the preferences are moved into the reply, since the folder is derived from
  // them.
  const auto folder = auto_backup::auto_backup_dir(tree.tree_path, tree.prefs);
  auto scanned = auto_backup::scan_auto_backups(folder, tree.tree_path, tree.tree_id);
  reply.folder = kvr_core::unicode::decode_lossy(folder.string());
  reply.prefs = std::move(tree.prefs);
  reply.last = std::move(tree.status.last);
  reply.last_success = std::move(tree.status.last_success);
  reply.auto_backups = std::move(scanned.verified);
  reply.unverified_backups = std::move(scanned.unverified);
  return reply;
}

}  // namespace kivora_app::commands
