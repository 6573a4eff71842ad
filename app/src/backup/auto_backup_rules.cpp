/*
 * Decides whether an open tree needs an automatic backup and where that backup goes. Stored
 * preferences are read key by key into bounded settings, a value of the wrong type counting as
 * absent. The due check compares the tree's change marker with the one kept in the backup status,
 * then tries closing, elapsed time and edit count in that order. The stem made from the tree's
 * file name serves both as a subfolder and as the start of backup names.
 */
#include <algorithm>
#include <system_error>

#include "backup/auto_backup.hpp"
#include "kvr_core/unicode.hpp"
#include "trees/documents.hpp"

namespace kivora_app::auto_backup {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MAX_INTERVAL_MINUTES = 1440;
constexpr std::uint64_t MAX_AFTER_EDITS = 100000;
constexpr std::uint64_t MAX_KEEP = 100;

const nlohmann::ordered_json* find(const recent::PreferenceMap& values, std::string_view key) {
  const auto it = values.find(std::string(key));
  return it == values.end() ? nullptr : &it->second;
}

std::optional<bool> bool_of(const recent::PreferenceMap& values, std::string_view key) {
  const auto* value = find(values, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// A JSON integer that is not negative; fractional numbers and text are refused.
std::optional<std::uint64_t> count_of(const recent::PreferenceMap& values, std::string_view key) {
  const auto* value = find(values, key);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // Unsigned values are taken first, since one above the signed 64-bit maximum would not survive
  // the signed read below.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const auto signed_value = value->get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

// Strips dots at both ends and keeps inner ones: "..a.b." has its first other character at 2 and
// its last at 4, giving "a.b". The result points into the argument's text.
std::string_view trim_dots(std::string_view text) {
  const auto first = text.find_first_not_of('.');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of('.') - first + 1);
}

}  // namespace

AutoBackupPrefs AutoBackupPrefs::from_map(const recent::PreferenceMap& values) {
  AutoBackupPrefs prefs;
  prefs.enabled = bool_of(values, "backup.auto").value_or(true);
  prefs.on_close = bool_of(values, "backup.onClose").value_or(true);
  prefs.interval_minutes =
      std::min(count_of(values, "backup.intervalMinutes").value_or(0), MAX_INTERVAL_MINUTES);
  prefs.after_edits = std::min(count_of(values, "backup.afterEdits").value_or(0), MAX_AFTER_EDITS);
  // Without a usable count the default stays; a stored 0 becomes 1 and 500 becomes 100.
  if (const auto keep = count_of(values, "backup.keep"))
    prefs.keep = std::clamp<std::uint64_t>(*keep, 1, MAX_KEEP);
  if (const auto* folder = find(values, "backup.folder"); folder != nullptr && folder->is_string())
    prefs.folder = std::string(kvr_core::unicode::trim(folder->get_ref<const std::string&>()));
  prefs.include_media = bool_of(values, "backup.includeMedia").value_or(false);
  return prefs;
}

recent::ChangeMarker change_marker(kvr_store::Store& store) {
  recent::ChangeMarker marker;
  if (auto modified = store.get_metadata("modified_at"); modified && *modified)
    marker.modified_at = std::move(**modified);
  if (auto id = store.last_change_id()) marker.change_id = *id;
  return marker;
}

std::optional<std::string> due_reason(kvr_store::Store& store, const AutoBackupPrefs& prefs,
                                      const recent::TreeBackupStatus& status, bool closing,
                                      std::uint64_t now) {
  if (!prefs.enabled) return std::nullopt;
  const recent::ChangeMarker marker = change_marker(store);
  const auto& last = status.last_success;
  std::error_code ignored;
  // The last good backup still exists and nothing changed since it was made.
  if (status.modified_at == marker.modified_at && status.change_id == marker.change_id && last &&
      last->path && fs::exists(fs::path(*last->path), ignored))
    return std::nullopt;
  // Closing is settled by its own switch; the interval and edit limits below are not consulted.
  if (closing) return prefs.on_close ? std::optional<std::string>("close") : std::nullopt;

  // With no earlier success the whole time since 1970 counts as elapsed, so a set interval is due.
  // A clock turned back gives 0 rather than an unsigned wrap.
  const std::uint64_t elapsed = !last ? now : (now > last->time ? now - last->time : 0);
  if (prefs.interval_minutes != 0 && prefs.interval_minutes * 60 <= elapsed) return "interval";
  if (prefs.after_edits == 0) return std::nullopt;
  const auto edits = store.edits_since(status.change_id.value_or(0)).value_or(0);
  // A failed query counted as 0 cannot reach the limit, which is at least 1 here. The sign test
  // keeps a negative count from turning huge in the cast.
  if (edits >= 0 && static_cast<std::uint64_t>(edits) >= prefs.after_edits) return "edits";
  return std::nullopt;
}

fs::path auto_backup_dir(const fs::path& tree_path, const AutoBackupPrefs& prefs) {
  // The stem keeps trees apart in a shared folder: "/b" with "/home/Oak.db" gives "/b/Oak".
  if (!prefs.folder.empty()) return fs::path(prefs.folder) / backup_stem(tree_path);
  const fs::path parent = tree_path.parent_path();
  return (parent.empty() ? fs::path(".") : parent) / "backups";
}

std::string backup_stem(const fs::path& tree_path) {
  const std::string safe = documents::safe_file_name(kvr_core::unicode::decode_lossy(
      tree_path.filename().empty() ? std::string() : tree_path.stem().string()));
  using kvr_core::unicode::trim;
  // The second trim removes blanks uncovered by the dots: ". Oak ." becomes " Oak ", then "Oak".
  const std::string_view stem = trim(trim_dots(trim(safe)));
  return stem.empty() ? std::string("Tree") : std::string(stem);
}

}  // namespace kivora_app::auto_backup
