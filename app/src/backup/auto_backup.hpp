// Automatic backups: the user's rules for them, when one is due, where they go, and what the
// `backup_status` command reports about them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup.hpp"
#include "commands/reply.hpp"
#include "kvr_store/db/store.hpp"
#include "state/recent.hpp"

namespace kivora_app {
struct AppState;
}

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

// --- Runs, names, scan and pruning ----------------------------------------------------------

// The one way automatic backups run: a forced reason ("now") skips every rule; otherwise a
// backup runs only when one is due. The outcome is recorded in the tree's backup status. The
// caller holds the tree's store lock for the whole call.
std::optional<recent::BackupRecord> auto_backup_if_due(AppState& state, kvr_store::Store& store,
                                                       const std::filesystem::path& tree_path,
                                                       bool closing,
                                                       std::optional<std::string_view> forced);

// The close-time check for the calling window's tree, while it is being closed or replaced.
void backup_on_close(AppState& state, kvr_store::Store& store);

// Writes one automatic backup and prunes the older ones; every failure lands in the record.
recent::BackupRecord run_auto_backup(kvr_store::Store& store,
                                     const std::filesystem::path& tree_path,
                                     const AutoBackupPrefs& prefs, std::string_view reason,
                                     std::uint64_t time);

// "<stem>_AutoBackup_YYYYMMDD-HHMMSS[-<counter>].kvrb", the counter written from 2 on.
std::string auto_backup_name(std::string_view stem, std::uint64_t time, std::uint32_t counter);
// The folder joined with that name when nothing, not even a dangling link, is there.
std::optional<std::filesystem::path> free_backup_name(const std::filesystem::path& folder,
                                                      std::string_view stem, std::uint64_t time,
                                                      std::uint32_t counter);

struct ParsedBackupName {
  std::string stamp;  // YYYYMMDD-HHMMSS
  std::uint32_t counter = 1;
  bool operator==(const ParsedBackupName&) const = default;
};
// The stamp and counter of an automatic-backup name of this stem (".kvrb" or the former
// ".osmrb"), else nothing.
std::optional<ParsedBackupName> parse_auto_backup_name(std::string_view stem,
                                                       std::string_view name);

struct ScannedBackups {
  std::vector<std::string> verified;  // newest first
  std::vector<UnverifiedBackup> unverified;
};
// The tree's automatic backups in `folder`, each checked once per content: a file whose digest
// was already found valid or invalid is not checked again.
ScannedBackups scan_auto_backups(const std::filesystem::path& folder,
                                 const std::filesystem::path& tree_path,
                                 const std::optional<std::string>& tree_id);

struct PruneOutcome {
  std::vector<std::string> deleted;
  std::optional<std::string> message;
};
// Deletes the verified backups beyond the newest `keep` (at least one), never `published`, never
// an unverified or invalid one. Trees that have no id of their own share the id "unknown" and
// are never pruned: their backups cannot be told apart.
PruneOutcome prune_auto_backups(const std::filesystem::path& folder,
                                const std::filesystem::path& tree_path,
                                const std::optional<std::string>& tree_id, std::uint64_t keep,
                                const std::filesystem::path& published);

// Records the calling window's manual backup: its manifest's success or its failure text.
void record_manual_backup(AppState& state, std::string_view backup_path,
                          const Reply<backup::Manifest>& outcome);

void append_json(std::string& out, const AutoBackupPrefs& prefs);
void append_json(std::string& out, const UnverifiedBackup& backup);
void append_json(std::string& out, const BackupStatusReply& reply);

}  // namespace kivora_app::auto_backup
