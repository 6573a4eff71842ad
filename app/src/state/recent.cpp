/*
 * Keeps the recent trees, launch preferences, user preferences and backup statuses in memory and
 * mirrors each to its own JSON file. RecentStore::load reads all four, and a later change rewrites
 * just the file it concerns. The field tables describe the JSON members for reading and writing
 * alike. Paths are compared with same_path throughout, so two spellings of one existing file count
 * as one tree. migrate_legacy_store fills an empty folder and helps only a load that comes after
 * it.
 */
#include "state/recent.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "commands/reply_json.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "state/state_files.hpp"

namespace kivora_app::recent {

namespace json = kvr_core::json;

namespace {

constexpr std::string_view NO_APP_DATA = "no app-data directory";

// --- Member lists ------------------------------------------------------------------------------

constexpr auto RECENT_TREE_FIELDS =
    json::record<RecentTree>("struct RecentTree", json::required("path", &RecentTree::path),
                             json::required("name", &RecentTree::name),
                             json::defaulted("opened_at", &RecentTree::opened_at).when_set());

constexpr auto RECENT_TREE_ENTRY_FIELDS = json::record<RecentTreeEntry>(
    "struct RecentTreeEntry", json::field("path", &RecentTreeEntry::path),
    json::field("name", &RecentTreeEntry::name), json::field("exists", &RecentTreeEntry::exists),
    json::field("opened_at", &RecentTreeEntry::opened_at));

constexpr auto LAUNCH_PREFERENCES_FIELDS = json::record<LaunchPreferences>(
    "struct LaunchPreferences",
    json::defaulted("reopen_last_tree", &LaunchPreferences::reopen_last_tree),
    json::defaulted("check_for_updates", &LaunchPreferences::check_for_updates),
    json::defaulted("share_usage_statistics", &LaunchPreferences::share_usage_statistics),
    json::defaulted("send_crash_reports", &LaunchPreferences::send_crash_reports),
    json::defaulted("privacy_prompted", &LaunchPreferences::privacy_prompted),
    json::defaulted("updates_prompted", &LaunchPreferences::updates_prompted));

// Must stand before TREE_BACKUP_STATUS_FIELDS, which uses it for its two nested records.
constexpr auto BACKUP_RECORD_FIELDS = json::record<BackupRecord>(
    "struct BackupRecord", json::required("time", &BackupRecord::time),
    json::required("ok", &BackupRecord::ok), json::required("kind", &BackupRecord::kind),
    json::defaulted("reason", &BackupRecord::reason), json::defaulted("path", &BackupRecord::path),
    json::defaulted("error", &BackupRecord::error),
    json::defaulted("pruned", &BackupRecord::pruned));

constexpr auto TREE_BACKUP_STATUS_FIELDS = json::record<TreeBackupStatus>(
    "struct TreeBackupStatus",
    json::defaulted("last", &TreeBackupStatus::last, BACKUP_RECORD_FIELDS),
    json::defaulted("last_success", &TreeBackupStatus::last_success, BACKUP_RECORD_FIELDS),
    json::defaulted("modified_at", &TreeBackupStatus::modified_at),
    json::defaulted("change_id", &TreeBackupStatus::change_id));

// The parsed text when it is valid UTF-8 and one JSON value with nothing but white space after.
std::optional<json::Value> parse_state(std::string_view text) {
  if (!kvr_core::unicode::is_valid_utf8(text)) return std::nullopt;
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// Folds broken text and well-formed JSON of the wrong shape into the same empty answer; load then
// falls back to defaults either way.
template <typename T, typename Reader>
std::optional<T> read_state(std::string_view text, const Reader& reader) {
  auto value = parse_state(text);
  if (!value) return std::nullopt;
  auto read = reader(*value);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// A top-level object read member by member, a later repeat replacing the earlier one.
template <typename Map, typename ReadMember>
std::optional<Map> read_map(std::string_view text, ReadMember read_member) {
  auto value = parse_state(text);
  if (!value || !value->is_object()) return std::nullopt;
  Map out;
  for (const auto& member : value->members()) {
    auto read = read_member(member.value);
    // One unreadable member discards the whole map: with two trees and a malformed status for the
    // second, the first is lost as well.
    if (!read) return std::nullopt;
    out.insert_or_assign(member.key, std::move(*read));
  }
  return out;
}

template <typename T>
std::optional<T> read_file(const std::filesystem::path& folder, std::string_view name,
                           std::optional<T> (*reader)(std::string_view)) {
  auto text = state_files::read(folder / name);
  if (!text) return std::nullopt;
  return reader(*text);
}

// Whole seconds since the Unix epoch. A clock set before 1970 gives 0 instead of wrapping to a
// huge unsigned number.
std::uint64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count()));
}

// stat follows symbolic links, so a link to a file counts while a folder or a dangling link does
// not. The copy into a string supplies the terminating zero that a view need not have.
bool is_regular_file(std::string_view path) {
  struct stat info{};
  return ::stat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Drops empty paths and later spellings of a tree already listed, then keeps ten.
void clean_recent(std::vector<RecentTree>& trees) {
  std::vector<RecentTree> kept;
  // Walks from the front, so the order stays and the first spelling wins: "", "/a", "/b", "/a"
  // becomes "/a", "/b".
  for (auto& tree : trees) {
    if (tree.path.empty()) continue;
    const bool seen = std::ranges::any_of(
        kept, [&](const RecentTree& other) { return same_path(other.path, tree.path); });
    if (!seen) kept.push_back(std::move(tree));
    if (kept.size() == MAX_RECENT_TREES) break;
  }
  trees = std::move(kept);
}

}  // namespace

void append_json(std::string& out, const RecentTreeEntry& entry) {
  RECENT_TREE_ENTRY_FIELDS.write(out, entry);
}

void append_json(std::string& out, const LaunchPreferences& preferences) {
  LAUNCH_PREFERENCES_FIELDS.write(out, preferences);
}

void append_json(std::string& out, const BackupRecord& record) {
  BACKUP_RECORD_FIELDS.write(out, record);
}

void append_json(std::string& out, const RecentTree& tree) { RECENT_TREE_FIELDS.write(out, tree); }

void append_json(std::string& out, const TreeBackupStatus& status) {
  TREE_BACKUP_STATUS_FIELDS.write(out, status);
}

std::string recent_trees_text(const std::vector<RecentTree>& trees) {
  return json::to_pretty_text(trees);
}

std::string launch_preferences_text(const LaunchPreferences& preferences) {
  return json::to_pretty_text(preferences);
}

std::string user_preferences_text(const PreferenceMap& values) {
  return json::to_pretty_text(values);
}

std::string backup_status_text(const StatusMap& statuses) { return json::to_pretty_text(statuses); }

std::optional<std::vector<RecentTree>> read_recent_trees(std::string_view text) {
  // Static, so the list reader is built on the first call and reused afterwards.
  static const auto reader = json::list_of(RECENT_TREE_FIELDS);
  return read_state<std::vector<RecentTree>>(text, reader);
}

json::Result<LaunchPreferences> read_launch_preferences_value(const json::Value& v) {
  return LAUNCH_PREFERENCES_FIELDS(v);
}

std::optional<LaunchPreferences> read_launch_preferences(std::string_view text) {
  return read_state<LaunchPreferences>(text, LAUNCH_PREFERENCES_FIELDS);
}

std::optional<PreferenceMap> read_user_preferences(std::string_view text) {
  return read_map<PreferenceMap>(text, [](const json::Value& v) { return json::read_any(v); });
}

// Unlike read_user_preferences, this starts from a parsed value and reports what was wrong instead
// of answering empty. As there, a repeated name keeps its last value.
json::Result<PreferenceMap> read_preference_values(const json::Value& v) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  PreferenceMap out;
  for (const auto& member : v.members()) {
    auto value = KVR_TRY(json::read_any(member.value));
    out.insert_or_assign(member.key, std::move(value));
  }
  return out;
}

std::optional<StatusMap> read_backup_status(std::string_view text) {
  return read_map<StatusMap>(text, TREE_BACKUP_STATUS_FIELDS);
}

// --- The store ---------------------------------------------------------------------------------

RecentStore RecentStore::load(const std::filesystem::path& folder) {
  // Does not report failure: each file is read on its own, and one that is missing or malformed
  // resets only its own part to the defaults.
  RecentStore store;
  store.folder_ = folder;
  store.recent_ =
      read_file(folder, RECENT_TREES_FILE, &read_recent_trees).value_or(std::vector<RecentTree>{});
  // The file may hold duplicates or too many entries. The tidied list stays in memory and reaches
  // the disk with the next save_recent.
  clean_recent(store.recent_);
  store.preferences_ = read_file(folder, LAUNCH_PREFERENCES_FILE, &read_launch_preferences)
                           .value_or(LaunchPreferences{});
  store.user_preferences_ =
      read_file(folder, USER_PREFERENCES_FILE, &read_user_preferences).value_or(PreferenceMap{});
  store.statuses_ =
      read_file(folder, BACKUP_STATUS_FILE, &read_backup_status).value_or(StatusMap{});
  return store;
}

void RecentStore::save_recent() {
  // A failed write is dropped on purpose; the list in memory still serves this run. Without a
  // folder nothing is written.
  if (folder_) (void)state_files::write(*folder_, RECENT_TREES_FILE, recent_trees_text(recent_));
}

void RecentStore::touch(std::string_view path, std::string_view name) {
  // Removing the old entry first keeps a tree from being listed twice and lets the new spelling
  // and name replace the old: touching b in [a, b, c] gives [b, a, c]. Since this erases entries,
  // `path` must not be a view into recent_.
  retain_other_paths(path);
  recent_.insert(recent_.begin(), RecentTree{std::string(path), std::string(name), now_seconds()});
  // A new tree in a full list makes it one too long; the cut takes the last entry, the one opened
  // longest ago.
  if (recent_.size() > MAX_RECENT_TREES) recent_.resize(MAX_RECENT_TREES);
  save_recent();
}

// Changes only the list in memory and tells whether an entry went, so that the caller can decide
// whether to save.
bool RecentStore::retain_other_paths(std::string_view path) {
  return std::erase_if(recent_,
                       [&](const RecentTree& tree) { return same_path(tree.path, path); }) > 0;
}

std::vector<RecentTreeEntry> RecentStore::entries() const {
  std::vector<RecentTreeEntry> out;
  out.reserve(recent_.size());
  for (const auto& tree : recent_) {
    // Whether the file exists is looked up at each call and not stored, so a tree moved or
    // restored in between shows its present state.
    out.push_back({tree.path, tree.name, is_regular_file(tree.path), tree.opened_at});
  }
  return out;
}

TreeBackupStatus RecentStore::backup_status(std::string_view path) const {
  // Scans instead of looking up the key, because the status may be filed under another spelling of
  // the same path. A tree without one gets an empty status.
  for (const auto& [key, status] : statuses_) {
    if (same_path(key, path)) return status;
  }
  return {};
}

void RecentStore::record_backup(std::string_view path, const BackupRecord& record,
                                const std::optional<ChangeMarker>& marker) {
  auto found = std::ranges::find_if(
      statuses_, [&](const auto& entry) { return same_path(entry.first, path); });
  // A new key is added only if no known spelling matches; otherwise the record joins the existing
  // entry, which keeps its key.
  if (found == statuses_.end()) found = statuses_.try_emplace(std::string(path)).first;
  TreeBackupStatus& status = found->second;
  status.last = record;
  // A failed backup replaces `last` but leaves last_success and the change marker, so the most
  // recent good backup stays known.
  if (record.ok) {
    status.last_success = record;
    // Without a marker, modified_at and change_id keep their earlier values even though
    // last_success moves on.
    if (marker) {
      status.modified_at = marker->modified_at;
      status.change_id = marker->change_id;
    }
  }
  if (folder_)
    (void)state_files::write(*folder_, BACKUP_STATUS_FILE, backup_status_text(statuses_));
}

Reply<void> RecentStore::set_preferences(const LaunchPreferences& preferences) {
  // Set before anything can fail, so the new preferences hold for this run even when the folder is
  // missing or the write fails and an error is returned.
  preferences_ = preferences;
  if (!folder_) return std::unexpected(std::string(NO_APP_DATA));
  return state_files::write(*folder_, LAUNCH_PREFERENCES_FILE,
                            launch_preferences_text(preferences_));
}

// Checks every entry, merges into a copy, writes the copy and only then adopts it. An error at
// whatever step leaves the values in memory as they were.
Reply<void> RecentStore::set_user_preferences(const PreferenceMap& values) {
  for (const auto& [name, value] : values) {
    // The length is counted in bytes, so a letter outside ASCII takes more than one.
    if (name.empty() || name.size() > MAX_PREFERENCE_NAME) {
      return std::unexpected(fmt::format("Invalid preference name: {}", name));
    }
    // Measures the JSON text and not the bare value: the string abc counts 5 with its quotes.
    if (json::dump(value).size() > MAX_PREFERENCE_VALUE) {
      return std::unexpected(fmt::format("Preference {} is too large", name));
    }
  }
  PreferenceMap merged = user_preferences_;
  for (const auto& [name, value] : values) {
    // Null means remove, and names not mentioned stay: {a: 1, b: 2} updated with {b: null, c: 3}
    // becomes {a: 1, c: 3}.
    if (value.is_null()) {
      merged.erase(name);
    } else {
      merged.insert_or_assign(name, value);
    }
  }
  // Without a folder this succeeds and the values last for the run, whereas set_preferences
  // answers an error in that case.
  if (folder_) {
    auto written =
        state_files::write(*folder_, USER_PREFERENCES_FILE, user_preferences_text(merged));
    if (!written) return written;
  }
  user_preferences_ = std::move(merged);
  return {};
}

// --- Functions of the module -------------------------------------------------------------------

LaunchTarget launch_target(const RecentStore& store,
                           const std::optional<std::string>& explicit_path) {
  // A path given explicitly wins over the preferences and is passed on without a look at the disk.
  if (explicit_path) return OpenTree{*explicit_path};
  if (!store.preferences().reopen_last_tree || store.recent().empty()) return std::monostate{};
  const RecentTree& newest = store.recent().front();
  if (is_regular_file(newest.path)) return OpenTree{newest.path};
  // When the newest tree is gone, the answer names it as missing; the second newest is not tried.
  return MissingTree{newest.path, newest.name};
}

std::vector<std::filesystem::path> migrate_legacy_store(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  if (!folder.has_parent_path()) return {};
  const fs::path former = folder.parent_path() / "org.osmerine.app";
  if (former == folder) return {};
  static constexpr std::string_view FILES[] = {RECENT_TREES_FILE, LAUNCH_PREFERENCES_FILE,
                                               USER_PREFERENCES_FILE, BACKUP_STATUS_FILE};
  std::error_code error;
  // A single state file already present stops the whole migration, so former files neither
  // overwrite current ones nor mix with them. The error_code overloads keep a file system error
  // from throwing; the test then counts as false.
  for (auto name : FILES) {
    if (fs::exists(folder / name, error)) return {};
  }
  std::vector<std::string_view> kept;
  for (auto name : FILES) {
    if (fs::is_regular_file(former / name, error)) kept.push_back(name);
  }
  if (kept.empty()) return {};
  // Each copy is written as the program writes its own state files: a file cut off by a power
  // failure would load as the defaults and, since it exists, never be copied again.
  std::vector<fs::path> copied;
  for (auto name : kept) {
    auto text = state_files::read(former / name);
    // A file that cannot be read or written is skipped and the others still go on. The returned
    // list names just the copies that were written, and the former files stay in place.
    if (text && state_files::write(folder, name, *text)) copied.push_back(folder / name);
  }
  return copied;
}

Reply<nlohmann::ordered_json> user_preferences(AppState& state) {
  auto store = state.recent.lock();
  if (store.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
  // Starts as an object so that an empty store answers {} and not null.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, value] : store->user_preferences()) out[name] = value;
  return out;
}

Reply<void> set_user_preferences(const PreferenceMap& values, AppState& state) {
  auto store = state.recent.lock();
  if (store.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
  return store->set_user_preferences(values);
}

std::string reopen_failed_message(std::string_view path, std::string_view error) {
  return fmt::format("The tree you last worked on could not be reopened ({}): {}", path, error);
}

// A tree without a name is shown by its path, which then appears twice in the message.
std::string missing_tree_message(const MissingTree& missing) {
  return fmt::format(
      "The tree you last worked on, “{}”, could not be found at {}. It may have been moved, "
      "renamed or deleted. Open it from its new location, or choose another tree.",
      missing.name.empty() ? missing.path : missing.name, missing.path);
}

// Equal text matches even when no such file exists. Otherwise both paths must be found and lead to
// the same device and inode, so symbolic and hard links to one file match, while a path that
// cannot be looked up matches only its own spelling.
bool same_path(std::string_view a, std::string_view b) {
  if (a == b) return true;
  struct stat first{};
  struct stat second{};
  if (::stat(std::string(a).c_str(), &first) != 0) return false;
  if (::stat(std::string(b).c_str(), &second) != 0) return false;
  // Inode numbers are unique only within one file system, so the device must agree as well.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace kivora_app::recent
