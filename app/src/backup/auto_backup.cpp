/*
 * Writes the backup records as JSON from constant field tables. A table pairs JSON keys with
 * member pointers, and the `append_json` after it hands the object to that table's `write`, so the
 * shape of the output is changed in the table and not in the function.
 */
#include "backup/auto_backup.hpp"

#include "commands/reply_json.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::auto_backup {

namespace json = kvr_core::json;

// Keys are spelled out apart from the members: renaming a member leaves its key as it was, and a
// new member stays out of the JSON until it gets a line here.
constexpr auto AUTO_BACKUP_PREFS_FIELDS = json::record<AutoBackupPrefs>(
    "struct AutoBackupPrefs", json::field("enabled", &AutoBackupPrefs::enabled),
    json::field("on_close", &AutoBackupPrefs::on_close),
    json::field("interval_minutes", &AutoBackupPrefs::interval_minutes),
    json::field("after_edits", &AutoBackupPrefs::after_edits),
    json::field("keep", &AutoBackupPrefs::keep), json::field("folder", &AutoBackupPrefs::folder),
    json::field("include_media", &AutoBackupPrefs::include_media));

void append_json(std::string& out, const AutoBackupPrefs& prefs) {
  AUTO_BACKUP_PREFS_FIELDS.write(out, prefs);
}

constexpr auto UNVERIFIED_BACKUP_FIELDS = json::record<UnverifiedBackup>(
    "struct UnverifiedBackup", json::field("path", &UnverifiedBackup::path),
    json::field("reason", &UnverifiedBackup::reason));

void append_json(std::string& out, const UnverifiedBackup& backup) {
  UNVERIFIED_BACKUP_FIELDS.write(out, backup);
}

// `last` and `last_success` are optionals listed like the other members, so an empty one needs no
// branch in `append_json`.
constexpr auto BACKUP_STATUS_REPLY_FIELDS = json::record<BackupStatusReply>(
    "struct BackupStatusReply", json::field("prefs", &BackupStatusReply::prefs),
    json::field("folder", &BackupStatusReply::folder),
    json::field("last", &BackupStatusReply::last),
    json::field("last_success", &BackupStatusReply::last_success),
    json::field("auto_backups", &BackupStatusReply::auto_backups),
    json::field("unverified_backups", &BackupStatusReply::unverified_backups));

void append_json(std::string& out, const BackupStatusReply& reply) {
  BACKUP_STATUS_REPLY_FIELDS.write(out, reply);
}

}  // namespace kivora_app::auto_backup
