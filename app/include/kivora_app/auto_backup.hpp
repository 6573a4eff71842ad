// Automatic backups: the settings in force for a tree and what the `backup_status` command
// reports about its automatic backups. For now the records and their compact JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kivora_app/recent.hpp"

namespace kivora_app::auto_backup {

struct AutoBackupPrefs {
  bool enabled = true;
  bool on_close = true;
  std::uint64_t interval_minutes = 0;  // 0: no time rule
  std::uint64_t after_edits = 0;       // 0: no edit rule
  std::uint64_t keep = 5;
  std::string folder;  // empty: beside the tree
  bool include_media = false;
  bool operator==(const AutoBackupPrefs&) const = default;
};

// An automatic backup found in the folder that failed verification.
struct UnverifiedBackup {
  std::string path;
  std::string reason;
  bool operator==(const UnverifiedBackup&) const = default;
};

struct BackupStatusReply {
  AutoBackupPrefs prefs;
  std::string folder;  // where this tree's automatic backups go
  std::optional<recent::BackupRecord> last;
  std::optional<recent::BackupRecord> last_success;
  std::vector<std::string> auto_backups;  // verified, in scan order
  std::vector<UnverifiedBackup> unverified_backups;
};

void append_json(std::string& out, const AutoBackupPrefs& prefs);
void append_json(std::string& out, const UnverifiedBackup& backup);
void append_json(std::string& out, const BackupStatusReply& reply);

}  // namespace kivora_app::auto_backup
