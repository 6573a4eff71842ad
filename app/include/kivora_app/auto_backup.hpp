// Automatic backups: the user's rules for them, when one is due, where they go, and what the
// `backup_status` command reports about them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivora_app/recent.hpp"
#include "kvr_store/store.hpp"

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

  // The "backup.*" preferences; a missing value or one of the wrong kind gives the default,
  // one out of range is capped. Never fails.
  static AutoBackupPrefs from_map(const recent::PreferenceMap& values);
};

// What the tree looks like now: its "modified_at" (empty when unreadable) and the newest
// change-log id (0 when the query fails). The caller holds the tree's store lock.
recent::ChangeMarker change_marker(kvr_store::Store& store);

// "close", "interval" or "edits" when an automatic backup is due now, else nothing.
// `now` is whole seconds since 1970. The caller holds the tree's store lock.
std::optional<std::string> due_reason(kvr_store::Store& store, const AutoBackupPrefs& prefs,
                                      const recent::TreeBackupStatus& status, bool closing,
                                      std::uint64_t now);

// The folder of the tree's automatic backups: a subfolder named by the stem in a custom
// folder, else "backups" beside the tree.
std::filesystem::path auto_backup_dir(const std::filesystem::path& tree_path,
                                      const AutoBackupPrefs& prefs);

// The tree file's name without its extension, safe as a file name; "Tree" when nothing is left.
std::string backup_stem(const std::filesystem::path& tree_path);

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
