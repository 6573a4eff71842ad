/*
 * Runs automatic backups from the due check to the stored record, and keeps the backup folder
 * within its limit. A run copies preferences and status under the lock, publishes the archive
 * under a timestamped name, prunes older ones and then records the result. Scanning recognises
 * files by name, checks their contents and keeps those whose manifest carries the tree's id, so
 * deletion rests on verified contents and not on names. A cache shared by the whole process, keyed
 * by path and confirmed by digest, spares unchanged files the full check.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>

#include "backup/auto_backup.hpp"
#include "backup/files.hpp"
#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_core/unicode.hpp"

namespace kivora_app::auto_backup {

namespace {

namespace fs = std::filesystem;
using backup::Manifest;
using backup::VerifyError;

constexpr std::string_view MARK = "_AutoBackup_";
constexpr std::string_view EXTENSION = ".kvrb";
constexpr std::string_view LEGACY_EXTENSION = ".osmrb";
// Names tried for one second: the plain one and the suffixes "-2" to "-50".
constexpr std::uint32_t MAX_COUNTER = 50;
// Eight date digits, a dash and six time digits: 8 + 1 + 6.
constexpr std::size_t STAMP_LENGTH = 15;
constexpr std::size_t CACHE_LIMIT = 1000;
// The id every tree without one of its own is given: shared, so it never tells trees apart.
constexpr std::string_view UNKNOWN_TREE_ID = "unknown";

std::string text_of(const fs::path& path) { return kvr_core::unicode::decode_lossy(path.string()); }

std::uint64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// --- The verification cache ---------------------------------------------------------------

struct CachedCheck {
  // Digest of the bytes that were checked. The entry counts only while the file still hashes to
  // it, so a file replaced under the same path is checked again.
  std::string sha256;
  std::optional<Manifest> manifest;  // none: the backup is invalid
};

struct VerificationCache {
  Poisonable<std::map<std::string, CachedCheck>> entries;
};

VerificationCache& cache() {
  static VerificationCache instance;
  return instance;
}

std::optional<CachedCheck> cached(const std::string& path, const std::string& sha256) {
  auto held = cache().entries.lock();
  // A poisoned cache is treated as a miss: the scan gets slower, but its results stay the same.
  if (held.poisoned()) return std::nullopt;
  const auto it = held->find(path);
  if (it == held->end() || it->second.sha256 != sha256) return std::nullopt;
  return it->second;
}

void remember(const std::string& path, CachedCheck check) {
  auto held = cache().entries.lock();
  if (held.poisoned()) return;
  // The whole cache is dropped rather than single entries. Losing it costs only repeated checks,
  // because the digest and the file can rebuild each entry.
  if (held->size() > CACHE_LIMIT) held->clear();
  (*held)[path] = std::move(check);
}

// --- Scanning -------------------------------------------------------------------------------

struct Found {
  ParsedBackupName name;
  fs::path file;
  std::string path;                  // as text, the cache's key and what reports show
  std::optional<Manifest> manifest;  // a valid backup, or the manifest of an unverified one
  std::optional<std::string> unverified;
};

std::expected<std::string, std::error_code> hash_file(int fd) {
  auto digest = kvr_core::sha256_fd(fd);
  if (!digest) return digest;
  // Hashing leaves the offset at the end of the file; the full check reuses this descriptor and
  // has to start from the first byte.
  if (::lseek(fd, 0, SEEK_SET) != 0)
    return std::unexpected(std::error_code(errno, std::generic_category()));
  return digest;
}

// The file's outcome: a cached one for the same digest, else the full check.
void check_file(Found& found) {
  auto file = kvr_core::file::File::open(found.file, O_RDONLY | O_CLOEXEC);
  std::expected<std::string, std::error_code> digest =
      file ? hash_file(file->fd()) : std::unexpected(file.error());
  if (!digest) {
    found.unverified = fmt::format("cannot read the backup: {}", backup::io_text(digest.error()));
    return;
  }
  // A hit without a manifest marks a known invalid backup. Both optional fields of the result then
  // stay empty, and find_backups drops the file.
  if (auto hit = cached(found.path, *digest)) {
    found.manifest = std::move(hit->manifest);
    return;
  }
  auto checked = backup::check_restorable_file(std::move(*file));
  if (checked) {
    // Copied here because the next line moves the same manifest into the cache.
    found.manifest = *checked;
    remember(found.path, {*digest, std::move(*checked)});
  } else if (checked.error().kind == VerifyError::Kind::Unverified) {
    // Not remembered, since the check could not be completed and may succeed on the next scan. The
    // message is built before the manifest is moved out of the error.
    found.unverified = checked.error().message();
    found.manifest = std::move(checked.error().manifest);
  } else {
    remember(found.path, {*digest, std::nullopt});
  }
}

// The format alone is not enough: the automatic flag keeps a manual backup with a matching name
// out of pruning, and the id separates trees that share a stem and folder.
bool belongs_to(const Manifest& manifest, const std::string& tree_id) {
  return (manifest.format == backup::FORMAT || manifest.format == backup::LEGACY_FORMAT) &&
         manifest.auto_backup && manifest.tree_id == tree_id;
}

bool newer(const Found& a, const Found& b) {
  // Stamps are digits of fixed width with the year first, so text order is time order. Counters
  // compare as numbers, which puts "-10" after "-9".
  if (a.name.stamp != b.name.stamp) return a.name.stamp > b.name.stamp;
  return a.name.counter > b.name.counter;
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += separator;
    out += line;
  }
  return out;
}

// The tree's backups in the folder, sorted newest first: the verified ones and the unverified.
std::pair<std::vector<Found>, std::vector<Found>> find_backups(
    const fs::path& folder, const fs::path& tree_path, const std::optional<std::string>& tree_id) {
  std::vector<Found> verified;
  std::vector<Found> unverified;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // Without an id no file can be shown to belong to the tree, so both lists come back empty, just
  // as for a folder that cannot be opened.
  if (!tree_id || error) return {};
  const std::string stem = backup_stem(tree_path);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code kind_error;
    // The regular-file test follows links, hence the separate test that leaves symbolic links out.
    if (!it->is_regular_file(kind_error) || it->is_symlink(kind_error)) continue;
    auto name = parse_auto_backup_name(stem, text_of(it->path().filename()));
    if (!name) continue;
    Found found{std::move(*name), it->path(), text_of(it->path()), std::nullopt, std::nullopt};
    check_file(found);
    const bool ours = found.manifest && belongs_to(*found.manifest, *tree_id);
    // An unverified file without a manifest might be this tree's, so it is reported; one whose
    // manifest names another tree is left out. Invalid files reach neither list.
    if (found.unverified && (!found.manifest || ours)) {
      unverified.push_back(std::move(found));
    } else if (!found.unverified && ours) {
      verified.push_back(std::move(found));
    }
  }
  std::ranges::sort(verified, newer);
  std::ranges::sort(unverified, newer);
  return {std::move(verified), std::move(unverified)};
}

// Empties the entries it is given by moving path and reason out. Each must have its reason set,
// which holds for the unverified list of find_backups.
std::vector<UnverifiedBackup> unverified_list(std::vector<Found>& found) {
  std::vector<UnverifiedBackup> list;
  for (Found& backup : found)
    list.push_back({std::move(backup.path), std::move(*backup.unverified)});
  return list;
}

}  // namespace

// The time is seconds since 1970, written in UTC. Stem "Oak", time 90061 and counter 2 give
// "Oak_AutoBackup_19700102-010101-2.kvrb"; counters 0 and 1 add no suffix.
std::string auto_backup_name(std::string_view stem, std::uint64_t time, std::uint32_t counter) {
  using namespace std::chrono;
  const sys_seconds at{seconds(static_cast<std::int64_t>(time))};
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss clock{at - day};
  const std::string suffix = counter >= 2 ? fmt::format("-{}", counter) : std::string();
  return fmt::format("{}{}{:04}{:02}{:02}-{:02}{:02}{:02}{}{}", stem, MARK, int(date.year()),
                     unsigned(date.month()), unsigned(date.day()), clock.hours().count(),
                     clock.minutes().count(), clock.seconds().count(), suffix, EXTENSION);
}

std::optional<fs::path> free_backup_name(const fs::path& folder, std::string_view stem,
                                         std::uint64_t time, std::uint32_t counter) {
  fs::path path = folder / auto_backup_name(stem, time, counter);
  struct stat info{};
  // The link itself is examined, so even a dangling symbolic link occupies the name.
  if (::lstat(path.c_str(), &info) == 0) return std::nullopt;
  return path;
}

std::optional<ParsedBackupName> parse_auto_backup_name(std::string_view stem,
                                                       std::string_view name) {
  // The prefix test comes first; it guarantees that the name is at least as long as the stem, so
  // the subtraction cannot wrap.
  if (!name.starts_with(stem) || name.size() - stem.size() <= 11) return std::nullopt;
  std::string_view rest = name.substr(stem.size());
  if (!rest.starts_with(MARK)) return std::nullopt;
  rest.remove_prefix(MARK.size());
  if (rest.ends_with(EXTENSION)) {
    rest.remove_suffix(EXTENSION.size());
  } else if (rest.ends_with(LEGACY_EXTENSION)) {
    rest.remove_suffix(LEGACY_EXTENSION.size());
  } else {
    return std::nullopt;
  }
  if (rest.size() < STAMP_LENGTH) return std::nullopt;
  const std::string_view stamp = rest.substr(0, STAMP_LENGTH);
  const auto digits = [](std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9)))
    return std::nullopt;
  ParsedBackupName parsed{std::string(stamp), 1};
  const std::string_view suffix = rest.substr(STAMP_LENGTH);
  if (suffix.empty()) return parsed;
  const std::string_view number = suffix.substr(1);
  // Accepts "-2" to "-9999". Leading zeros are refused here and "-1" below, because the first
  // backup of a second has no suffix; thus one counter has one spelling.
  if (suffix[0] != '-' || number.size() > 4 || !digits(number) || number[0] == '0')
    return std::nullopt;
  std::from_chars(number.data(), number.data() + number.size(), parsed.counter);
  if (parsed.counter < 2) return std::nullopt;
  return parsed;
}

ScannedBackups scan_auto_backups(const fs::path& folder, const fs::path& tree_path,
                                 const std::optional<std::string>& tree_id) {
  auto [verified, unverified] = find_backups(folder, tree_path, tree_id);
  ScannedBackups result;
  for (Found& found : verified) result.verified.push_back(std::move(found.path));
  result.unverified = unverified_list(unverified);
  return result;
}

PruneOutcome prune_auto_backups(const fs::path& folder, const fs::path& tree_path,
                                const std::optional<std::string>& tree_id, std::uint64_t keep,
                                const fs::path& published) {
  PruneOutcome outcome;
  // Trees without an id of their own share this one, so a match would not prove ownership and
  // could delete another tree's backups.
  if (tree_id == UNKNOWN_TREE_ID) return outcome;
  auto [verified, unverified_found] = find_backups(folder, tree_path, tree_id);
  const std::vector<UnverifiedBackup> unverified = unverified_list(unverified_found);
  std::vector<std::string> failures;
  const std::size_t kept = static_cast<std::size_t>(std::max<std::uint64_t>(keep, 1));
  // The list is newest first: with a limit of 3 and five verified backups, positions 3 and 4 are
  // removed. Unverified files neither count towards the limit nor get deleted.
  for (std::size_t i = kept; i < verified.size(); ++i) {
    const Found& found = verified[i];
    // After the clock was turned back, the backup just made can sort behind older ones; it must
    // survive its own pruning.
    if (found.file == published) continue;
    std::error_code error;
    if (fs::remove(found.file, error)) {
      outcome.deleted.push_back(found.path);
    } else {
      failures.push_back(fmt::format("{}: {}", found.path, backup::io_text(error)));
    }
  }
  std::vector<std::string> sentences;
  if (!failures.empty())
    sentences.push_back(
        fmt::format("Could not remove old automatic backups: {}", joined(failures, "; ")));
  if (!unverified.empty()) {
    std::vector<std::string> lines;
    for (const UnverifiedBackup& backup : unverified)
      lines.push_back(fmt::format("{}: {}", backup.path, backup.reason));
    sentences.push_back(fmt::format(
        "Could not verify {} automatic backup(s); they were kept and will be checked again: {}",
        unverified.size(), joined(lines, "; ")));
  }
  if (!sentences.empty()) outcome.message = joined(sentences, ". ");
  return outcome;
}

recent::BackupRecord run_auto_backup(kvr_store::Store& store, const fs::path& tree_path,
                                     const AutoBackupPrefs& prefs, std::string_view reason,
                                     std::uint64_t time) {
  recent::BackupRecord record;
  record.time = time;
  record.kind = "auto";
  record.reason = std::string(reason);
  const fs::path folder = auto_backup_dir(tree_path, prefs);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    record.error =
        fmt::format("Cannot create backup folder {}: {}", text_of(folder), backup::io_text(error));
    return record;
  }
  const std::string stem = backup_stem(tree_path);
  std::vector<fs::path> candidates;
  // Collects every name that looks free, so that publishing can move on to the next if one is
  // taken in the meantime.
  for (std::uint32_t counter = 1; counter <= MAX_COUNTER; ++counter)
    if (auto path = free_backup_name(folder, stem, time, counter)) candidates.push_back(*path);
  auto published =
      backup::create_auto_backup(store, tree_path, candidates, prefs.include_media, true);
  if (!published) {
    record.error = fmt::format("Automatic backup failed: {}", published.error());
    return record;
  }
  // Success is settled before pruning. A record may therefore be ok and still carry an error text
  // about old or unverified files.
  record.ok = true;
  record.path = text_of(published->path);
  std::optional<std::string> tree_id;
  // A missing id becomes the shared one, and a failed read leaves none at all; pruning deletes
  // nothing in either case.
  if (auto stored = store.get_metadata("tree_id"))
    tree_id = stored->value_or(std::string(UNKNOWN_TREE_ID));
  PruneOutcome pruned = prune_auto_backups(folder, tree_path, tree_id, prefs.keep, published->path);
  record.pruned = std::move(pruned.deleted);
  record.error = std::move(pruned.message);
  return record;
}

std::optional<recent::BackupRecord> auto_backup_if_due(AppState& state, kvr_store::Store& store,
                                                       const fs::path& tree_path, bool closing,
                                                       std::optional<std::string_view> forced) {
  const std::string path_text = text_of(tree_path);
  AutoBackupPrefs prefs;
  recent::TreeBackupStatus status;
  {
    // Settings and status are copied in this scope so that the lock is not held during the slow
    // backup.
    auto recent = state.recent.lock();
    if (recent.poisoned() || !recent->folder()) return std::nullopt;
    prefs = AutoBackupPrefs::from_map(recent->user_preferences());
    status = recent->backup_status(path_text);
  }
  const std::uint64_t now = now_seconds();
  std::string reason;
  if (forced) {
    // A forced reason bypasses the due check, including the enabled switch and the test for
    // changes.
    reason = std::string(*forced);
  } else {
    auto due = due_reason(store, prefs, status, closing, now);
    if (!due) return std::nullopt;
    reason = std::move(*due);
  }
  // Read before the backup starts: a change arriving later differs from the recorded marker and
  // still counts as new.
  const recent::ChangeMarker marker = change_marker(store);
  recent::BackupRecord record = run_auto_backup(store, tree_path, prefs, reason, now);
  auto recent = state.recent.lock();
  if (!recent.poisoned())
    recent->record_backup(path_text, record, record.ok ? std::optional(marker) : std::nullopt);
  return record;
}

void backup_on_close(AppState& state, kvr_store::Store& store) {
  std::optional<std::string> path;
  {
    // The path is copied and the lock released at the end of this block, before the backup takes
    // other locks.
    auto held = windows::lock_document(state.path);
    if (held.poisoned()) return;
    path = *held;
  }
  if (!path) return;
  (void)auto_backup_if_due(state, store, fs::path(*path), true, std::nullopt);
}

void record_manual_backup(AppState& state, std::string_view backup_path,
                          const Reply<Manifest>& outcome) {
  std::optional<std::string> path;
  {
    auto held = windows::lock_document(state.path);
    if (held.poisoned()) return;
    path = *held;
  }
  if (!path) return;
  recent::BackupRecord record;
  record.time = now_seconds();
  record.ok = outcome.has_value();
  record.kind = "manual";
  record.reason = "manual";
  if (outcome) {
    record.path = std::string(backup_path);
  } else {
    record.error = outcome.error();
  }
  auto recent = state.recent.lock();
  if (recent.poisoned()) return;
  // No change marker is passed, not even after a success, unlike for an automatic backup.
  recent->record_backup(*path, record, std::nullopt);
}

}  // namespace kivora_app::auto_backup
