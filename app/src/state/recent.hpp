// Recent trees and the application's state files.
//
// `RecentStore` keeps the program's own state between runs, apart from any tree: the recently
// opened trees, the six launch switches, the user's interface preferences (named JSON values)
// and the backup status of each tree. Each part lives in one JSON file of the application data
// folder; the store reads the four files once at start-up and rewrites one file whole, flushed
// to disk, each time its part changes. It lives in `AppState` behind a lock of its own: every
// member below expects the caller to hold that lock.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/reply.hpp"
#include "kvr_core/json.hpp"

namespace kivora_app {
struct AppState;
}

namespace kivora_app::recent {

inline constexpr std::string_view RECENT_TREES_FILE = "recent-trees.json";
inline constexpr std::string_view LAUNCH_PREFERENCES_FILE = "launch-preferences.json";
inline constexpr std::string_view USER_PREFERENCES_FILE = "user-preferences.json";
inline constexpr std::string_view BACKUP_STATUS_FILE = "backup-status.json";
inline constexpr std::size_t MAX_RECENT_TREES = 10;
inline constexpr std::size_t MAX_PREFERENCE_NAME = 128;    // bytes
inline constexpr std::size_t MAX_PREFERENCE_VALUE = 4096;  // bytes of compact JSON

struct RecentTree {
  std::string path;
  std::string name;                        // the tree's name when it was last opened
  std::optional<std::uint64_t> opened_at;  // seconds since 1970, when known
  bool operator==(const RecentTree&) const = default;
};

// A recent tree as listed to the page; `exists` is looked up at listing time.
struct RecentTreeEntry {
  std::string path;
  std::string name;
  bool exists = false;
  std::optional<std::uint64_t> opened_at;
  bool operator==(const RecentTreeEntry&) const = default;
};

struct LaunchPreferences {
  bool reopen_last_tree = true;
  bool check_for_updates = false;
  bool share_usage_statistics = false;
  bool send_crash_reports = false;
  bool privacy_prompted = false;
  bool updates_prompted = false;
  bool operator==(const LaunchPreferences&) const = default;
};

// The outcome of one backup of a tree.
struct BackupRecord {
  std::uint64_t time = 0;  // seconds since 1970
  bool ok = false;
  std::string kind;    // "auto" or "manual"
  std::string reason;  // "close", "interval", "edits", "now" or "manual"
  std::optional<std::string> path;
  std::optional<std::string> error;  // the failure, or a warning on success
  std::vector<std::string> pruned;   // older automatic backups removed after this one
  bool operator==(const BackupRecord&) const = default;
};

// What a backup saw of the tree: its modified-time text and its change counter.
struct ChangeMarker {
  std::string modified_at;
  std::int64_t change_id = 0;
};

struct TreeBackupStatus {
  std::optional<BackupRecord> last;
  std::optional<BackupRecord> last_success;
  std::optional<std::string> modified_at;  // the marker of the last successful backup
  std::optional<std::int64_t> change_id;   // that had one
  bool operator==(const TreeBackupStatus&) const = default;
};

// Preference names in byte order, each with its stored value.
using PreferenceMap = std::map<std::string, nlohmann::ordered_json>;
using StatusMap = std::map<std::string, TreeBackupStatus>;

// Compact reply forms.
void append_json(std::string& out, const RecentTreeEntry& entry);
void append_json(std::string& out, const LaunchPreferences& preferences);
void append_json(std::string& out, const BackupRecord& record);
// The forms inside the state files; a tree opened at no known time has no "opened_at" key.
void append_json(std::string& out, const RecentTree& tree);
void append_json(std::string& out, const TreeBackupStatus& status);

// The state-file forms, pretty-printed, and their readers: text that is not exactly one valid
// value of the form gives nothing.
std::string recent_trees_text(const std::vector<RecentTree>& trees);
std::string launch_preferences_text(const LaunchPreferences& preferences);
std::string user_preferences_text(const PreferenceMap& values);
std::string backup_status_text(const StatusMap& statuses);
std::optional<std::vector<RecentTree>> read_recent_trees(std::string_view text);
std::optional<LaunchPreferences> read_launch_preferences(std::string_view text);
std::optional<PreferenceMap> read_user_preferences(std::string_view text);
std::optional<StatusMap> read_backup_status(std::string_view text);
// The argument "preferences" of `set_launch_preferences`, in the form of its file.
kvr_core::json::Result<LaunchPreferences> read_launch_preferences_value(
    const kvr_core::json::Value& v);
// The argument of `set_user_preferences`: an object of name to value, a later repeat winning.
kvr_core::json::Result<PreferenceMap> read_preference_values(const kvr_core::json::Value& v);

class RecentStore {
 public:
  // A store without a folder: it changes only in memory.
  RecentStore() = default;

  // The store of `folder`, filled from its four files. A file that is missing or unusable gives
  // its part's empty or default value; nothing is reported and nothing is written.
  static RecentStore load(const std::filesystem::path& folder);

  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  const std::vector<RecentTree>& recent() const { return recent_; }
  const LaunchPreferences& preferences() const { return preferences_; }
  const PreferenceMap& user_preferences() const { return user_preferences_; }
  const StatusMap& statuses() const { return statuses_; }

  // Writes "recent-trees.json"; a failure is ignored, the list stays in memory.
  void save_recent();
  // Makes the tree the newest recent tree (replacing the same tree under another spelling),
  // keeps ten and saves the list.
  void touch(std::string_view path, std::string_view name);
  // Removes every recent tree that is the same tree as `path`; true when one went.
  bool retain_other_paths(std::string_view path);
  void clear_recent() { recent_.clear(); }
  std::vector<RecentTreeEntry> entries() const;

  // The tree's status under the first recorded path that is the same tree; empty when none.
  TreeBackupStatus backup_status(std::string_view path) const;
  // Records one outcome and writes "backup-status.json"; a write failure is ignored.
  void record_backup(std::string_view path, const BackupRecord& record,
                     const std::optional<ChangeMarker>& marker);

  // The switches change at once; then "no app-data directory" or the write's failure.
  Reply<void> set_preferences(const LaunchPreferences& preferences);
  // Checks every name and value first ("Invalid preference name: …", "Preference … is too
  // large"), then merges: null removes a name. Without a folder the change stays in memory; a
  // failed write leaves the stored map as it was.
  Reply<void> set_user_preferences(const PreferenceMap& values);

 private:
  std::optional<std::filesystem::path> folder_;
  std::vector<RecentTree> recent_;
  LaunchPreferences preferences_;
  PreferenceMap user_preferences_;
  StatusMap statuses_;
};

// What start-up opens: nothing, a tree, or the newest recent tree, which is missing.
struct OpenTree {
  std::string path;
  bool operator==(const OpenTree&) const = default;
};
struct MissingTree {
  std::string path;
  std::string name;
  bool operator==(const MissingTree&) const = default;
};
using LaunchTarget = std::variant<std::monostate, OpenTree, MissingTree>;

LaunchTarget launch_target(const RecentStore& store,
                           const std::optional<std::string>& explicit_path);

// Copies the former product's state files ("org.osmerine.app" beside `folder`) into `folder`
// once, when it holds none of the four yet. Gives the files copied; reports nothing.
std::vector<std::filesystem::path> migrate_legacy_store(const std::filesystem::path& folder);

// The body of `user_preferences`: every stored preference, an object in name order.
Reply<nlohmann::ordered_json> user_preferences(AppState& state);
// The body of `set_user_preferences`.
Reply<void> set_user_preferences(const PreferenceMap& values, AppState& state);

// The start-up messages for a launch tree that could not be reopened or found.
std::string reopen_failed_message(std::string_view path, std::string_view error);
std::string missing_tree_message(const MissingTree& missing);

// Two tree paths name the same tree when their texts are equal, or when both name one existing
// file (same device and inode; symbolic links followed). Linux file names are case-sensitive,
// so texts that differ only in letter case are different trees unless they are one file.
bool same_path(std::string_view a, std::string_view b);

}  // namespace kivora_app::recent
