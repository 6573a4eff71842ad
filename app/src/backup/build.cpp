// Writing backup archives of the open tree and publishing them under names that were free.
#include <fmt/format.h>
#include <sys/stat.h>

#include <ctime>
#include <set>

#include "backup/backup.hpp"
#include "commands/reply.hpp"
#include "files.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/uuid.hpp"
#include "kvr_store/media/media_items.hpp"

namespace kivora_app::backup {

namespace {

using kvr_store::safe_write::folder_of;
using kvr_store::safe_write::path_text;

// Minimum age before a leftover partial archive is deleted; a younger one could belong to a backup
// still being written in the same folder.
constexpr auto STALE_AGE = std::chrono::hours(24);

std::string write_failure(std::string_view what, const kvr_zip::ZipError& error) {
  return fmt::format("Backup failed while writing {}: {}", what, error.message());
}

// Whole seconds since the Unix epoch as text, for example "unix:1700000000". A clock set before
// 1970 gives "unix:0", not a negative number.
std::string created_at_now() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return fmt::format("unix:{}", seconds < 0 ? 0 : seconds);
}

// Uses stat, which follows symbolic links, so a link to a regular file counts. A missing file, or
// one that cannot be examined, gives false.
bool names_regular_file(const fs::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A consistent copy of the open tree, taken by the database itself, added as "tree.db".
Reply<ManifestEntry> add_snapshot(kvr_store::Store& store, const fs::path& tree_path,
                                  kvr_zip::ZipWriter& writer) {
  auto uuid = kvr_store::new_uuid_v4();
  if (!uuid) return std::unexpected(uuid.error().message());
  // The snapshot is written beside the tree under a random name, so the tree's folder must be
  // writable and have room for a second copy of the database while the backup runs.
  const fs::path snapshot = folder_of(tree_path) / fmt::format(".backup-snapshot-{}.tmp", *uuid);
  // SQLite takes the name as text: a lossy one could name another file.
  if (!kvr_core::unicode::is_valid_utf8(snapshot.string()))
    return std::unexpected(fmt::format(
        "VACUUM INTO failed: the tree's folder {} is not valid UTF-8 text; move the tree to a "
        "folder with a UTF-8 name",
        path_text(folder_of(tree_path))));
  auto vacuumed = store.vacuum_into(snapshot);
  if (!vacuumed) {
    // A VACUUM that stops midway can leave part of a file behind.
    remove_quietly(snapshot);
    return std::unexpected(fmt::format("VACUUM INTO failed: {}", vacuumed.error().message()));
  }
  // The result is held until the snapshot is gone, so the temporary copy is removed whether or not
  // it could be added.
  auto added = add_file_entry(writer, "tree.db", snapshot);
  remove_quietly(snapshot);
  return added;
}

Reply<std::vector<std::string>> media_names(kvr_store::Store& store) {
  auto names = kvr_store::media::referenced_file_names(store);
  if (!names) return std::unexpected(names.error().message());
  return std::move(*names);
}

// Appends one manifest entry for each file it adds. A referenced file that is missing or not
// regular is skipped without an error, but one that is there and cannot be read or written to the
// archive fails the whole backup.
Reply<void> add_media(kvr_store::Store& store, const fs::path& tree_path,
                      kvr_zip::ZipWriter& writer, std::vector<ManifestEntry>& entries) {
  auto names = KVR_TRY(media_names(store));
  const fs::path folder = folder_of(tree_path);
  std::set<std::string> added;
  for (std::string& name : names) {
    // Separators are made uniform before the checks below, so "media\a.jpg" and "media/a.jpg"
    // become one name and the second is skipped as a duplicate.
    std::ranges::replace(name, '\\', '/');
    // The name is judged before it is joined to the folder, so the file system is not asked about
    // a name that was refused. A bare "media/" has the 6 characters needed but names no regular
    // file, so it is not added.
    if (name.size() < 6 || !name.starts_with("media/") || !kvr_zip::safe_entry_name(name) ||
        added.contains(name) || !names_regular_file(folder / name))
      continue;
    auto entry = KVR_TRY(add_file_entry(writer, name, folder / name));
    entries.push_back(std::move(entry));
    added.insert(name);
  }
  return {};
}

Manifest make_manifest(kvr_store::Store& store, const fs::path& tree_path, bool include_media,
                       bool auto_backup, std::vector<ManifestEntry> entries) {
  Manifest manifest{.format = std::string(FORMAT),
                    .version = FORMAT_VERSION,
                    .created_at = created_at_now(),
                    .app_version = std::string(kvr_store::APP_VERSION),
                    .tree_file = path_text(tree_path.filename()),
                    .includes_media = include_media,
                    .entries = std::move(entries),
                    .tree_id = std::nullopt,
                    .auto_backup = auto_backup};
  // When the store yields no id the field stays empty and the backup goes on.
  if (auto id = store.tree_id()) manifest.tree_id = std::move(*id);
  return manifest;
}

// Reads the finished archive back through the same file, as restore would.
Reply<void> self_check(kvr_core::file::File file) {
  const auto failed = [](const VerifyError& error) {
    return std::unexpected(
        fmt::format("The backup failed its own check and was not saved: {}", error.message()));
  };
  struct stat info{};
  if (::fstat(file.fd(), &info) != 0)
    return failed(zip_verify_error(kvr_zip::ZipError::io(kvr_core::file::last_error())));
  // The parser needs the archive's length, which comes from the same open descriptor, so no other
  // file can take its place between the two calls.
  auto archive =
      kvr_zip::ZipArchive::parse(std::move(file), static_cast<std::uint64_t>(info.st_size));
  if (!archive) return failed(zip_verify_error(archive.error()));
  // This hashes the content of each entry the manifest lists, so the check costs a second full
  // pass over the archive. It is the same function that restore_backup relies on.
  if (auto verified = read_verified_manifest(*archive); !verified) return failed(verified.error());
  return {};
}

// Steps 4 to 12 of a backup into the created temporary archive.
Reply<Manifest> write_archive(kvr_store::Store& store, const fs::path& tree_path,
                              bool include_media, bool auto_backup, kvr_core::file::File file) {
  // The writer takes over the file; it comes back through finish and into_file below.
  auto writer = kvr_zip::ZipWriter::create(std::move(file));
  if (!writer) return std::unexpected(write_failure("the archive", writer.error()));
  std::vector<ManifestEntry> entries;
  // The tree goes in first, so "tree.db" is the first entry of both the archive and the manifest.
  auto tree = KVR_TRY(add_snapshot(store, tree_path, *writer));
  entries.push_back(std::move(tree));
  if (include_media) KVR_TRY(add_media(store, tree_path, *writer, entries));
  // The manifest can be made only now, because it lists the hash and size of each entry already
  // written. It is added last and does not list itself.
  Manifest manifest = make_manifest(store, tree_path, include_media, auto_backup, entries);
  const std::string text = manifest.serialize();
  kvr_zip::SpanReader source(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (auto added = writer->add_entry("manifest.json", source, text.size()); !added)
    return std::unexpected(write_failure("manifest.json", added.error()));
  auto finished = std::move(*writer).finish();
  if (!finished) return std::unexpected(write_failure("the archive", finished.error()));
  auto flushed = std::move(*finished).into_file();
  if (!flushed)
    return std::unexpected(fmt::format("Backup write failed: {}", io_text(flushed.error())));
  // The bytes are flushed before the caller gives the archive its final name, so that a crash
  // after publishing does not leave that name on incomplete content.
  if (auto synced = full_flush(flushed->fd()); !synced)
    return std::unexpected(fmt::format("Backup write failed: {}", io_text(synced.error())));
  // The check takes over the file, so from here on the archive is reached only by its path.
  KVR_TRY(self_check(std::move(*flushed)));
  return manifest;
}

// ".kivora-backup-" or ".osmerine-backup-", a lower-case hyphenated UUID, ".partial".
bool is_stale_partial_name(std::string_view name) {
  constexpr std::string_view suffix = ".partial";
  if (!name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  if (name.starts_with(".kivora-backup-")) {
    // 15 and 17 are the lengths of the two prefixes. What remains must be a bare UUID, so a file
    // such as ".kivora-backup-old.partial" is not taken for a leftover.
    name.remove_prefix(15);
  } else if (name.starts_with(".osmerine-backup-")) {
    name.remove_prefix(17);
  } else {
    return false;
  }
  return kvr_store::is_uuid_text(name);
}

// Time since the last modification. A file dated in the future, as after the clock was set back,
// gets age 0 and so counts as fresh.
std::chrono::nanoseconds age_of(const struct stat& info) {
  using namespace std::chrono;
  const auto modified = seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec);
  const auto now = system_clock::now().time_since_epoch();
  return now > modified ? duration_cast<nanoseconds>(now - modified) : nanoseconds(0);
}

// Shared by the early check and the publish step of create_backup_as, so a taken name reads the
// same whenever it is noticed.
std::string exists_message(const fs::path& path) {
  return fmt::format("Choose a new backup path: {} already exists", path_text(path));
}

}  // namespace

// The ZIP writer pulls the file through a HashingReader, so the recorded hash covers the very
// bytes that were read into the archive, even if the file changes meanwhile. The hash may be
// finished only after add_entry has returned.
Reply<ManifestEntry> add_file_entry(kvr_zip::ZipWriter& writer, std::string_view name,
                                    const fs::path& file) {
  auto opened = kvr_core::file::File::open(file, O_RDONLY);
  if (!opened)
    return std::unexpected(
        fmt::format("cannot read {}: {}", path_text(file), io_text(opened.error())));
  struct stat info{};
  // The size is only a hint: if fstat fails, 0 is passed and the work goes on. The manifest gets
  // the size the writer counted.
  const std::uint64_t hint =
      ::fstat(opened->fd(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  HashingReader source(opened->fd());
  auto sizes = writer.add_entry(name, source, hint);
  if (!sizes) return std::unexpected(write_failure(name, sizes.error()));
  return ManifestEntry{std::string(name), source.finish_hex(), sizes->uncompressed_size};
}

// Leaves a complete, checked archive under a temporary name in the destination folder. After a
// success the caller owns that file: it must publish it and then remove temp_path. After a failure
// nothing of it is left for the caller to remove.
Reply<BackupBuild> build_backup(kvr_store::Store& store, const fs::path& tree_path,
                                bool include_media, bool auto_backup,
                                const fs::path& destination_folder) {
  // A tree that fails its integrity check stops the backup before any file is created or any old
  // partial removed.
  if (auto checked = store.verify_integrity(); !checked)
    return std::unexpected(checked.error().message());
  (void)remove_stale_partials(destination_folder, STALE_AGE);
  auto uuid = kvr_store::new_uuid_v4();
  if (!uuid) return std::unexpected(uuid.error().message());
  const fs::path temp = destination_folder / fmt::format(".kivora-backup-{}.partial", *uuid);
  // Opened for reading as well, because self_check reads the archive back through this same
  // descriptor.
  auto file = create_new(temp, 0666, true);
  if (!file)
    return std::unexpected(fmt::format("Cannot write backup in {}: {}",
                                       path_text(destination_folder), io_text(file.error())));
  auto manifest = write_archive(store, tree_path, include_media, auto_backup, std::move(*file));
  if (!manifest) {
    remove_quietly(temp);
    return std::unexpected(std::move(manifest.error()));
  }
  kvr_store::fault_injection::reach(kvr_store::fault_injection::Step::BackupBuilt);
  return BackupBuild{std::move(*manifest), temp};
}

// Gives the archive its final name without replacing a file. A taken name is an outcome of its
// own, apart from other failures, because create_auto_backup answers it by trying the next
// candidate.
PublishOutcome publish(const fs::path& temp, const fs::path& final_path) {
  auto published = kvr_store::safe_write::publish_no_replace(temp, final_path);
  if (!published) {
    if (published.error().kind() == kvr_store::SafeWriteError::Kind::Exists)
      return {PublishOutcome::AlreadyExists{final_path}};
    return {PublishOutcome::Failed{fmt::format(
        "Cannot publish backup {}: {}", path_text(final_path), io_text(published.error().code()))}};
  }
  // Syncing the folder makes the new name itself durable, as flushing the archive covered only its
  // content. How the sync goes does not change the outcome.
  kvr_store::safe_write::sync_dir(folder_of(final_path));
  return {PublishOutcome::Published{}};
}

Reply<Manifest> create_backup_as(kvr_store::Store& store, const fs::path& tree_path,
                                 const fs::path& output, bool include_media, bool auto_backup) {
  struct stat info{};
  // lstat also sees a dangling symbolic link as a taken name. This check only saves the work of
  // building; a file that appears later is caught by publish.
  if (::lstat(output.c_str(), &info) == 0) return std::unexpected(exists_message(output));
  auto build =
      KVR_TRY(build_backup(store, tree_path, include_media, auto_backup, folder_of(output)));
  const PublishOutcome outcome = publish(build.temp_path, output);
  // The temporary name goes whatever the outcome; after a success the archive remains under its
  // final name.
  remove_quietly(build.temp_path);
  if (std::holds_alternative<PublishOutcome::AlreadyExists>(outcome.value))
    return std::unexpected(exists_message(output));
  if (const auto* failed = std::get_if<PublishOutcome::Failed>(&outcome.value))
    return std::unexpected(failed->message);
  return std::move(build.manifest);
}

// Builds the archive once and offers it to the candidates in order. The temporary file is placed
// in the first candidate's folder, so the candidates are expected to share that folder.
Reply<PublishedBackup> create_auto_backup(kvr_store::Store& store, const fs::path& tree_path,
                                          std::span<const fs::path> candidates, bool include_media,
                                          bool auto_backup) {
  if (candidates.empty()) return std::unexpected(std::string("no free backup name"));
  auto build = KVR_TRY(
      build_backup(store, tree_path, include_media, auto_backup, folder_of(candidates.front())));
  // This error stands only if each candidate turns out to be taken. With the first of three taken
  // and the second free, the second is used and the third is not tried.
  Reply<PublishedBackup> result = std::unexpected(std::string("no free backup name"));
  for (const fs::path& candidate : candidates) {
    const PublishOutcome outcome = publish(build.temp_path, candidate);
    if (std::holds_alternative<PublishOutcome::AlreadyExists>(outcome.value)) continue;
    if (const auto* failed = std::get_if<PublishOutcome::Failed>(&outcome.value)) {
      result = std::unexpected(failed->message);
    } else {
      result = PublishedBackup{std::move(build.manifest), candidate};
    }
    // Reached after a success and after a real failure alike: only a taken name leads on to the
    // next candidate.
    break;
  }
  remove_quietly(build.temp_path);
  return result;
}

// Best effort: a folder that cannot be opened gives an empty list, and a file that cannot be
// examined or unlinked is passed over. The list holds only paths that were really removed.
std::vector<fs::path> remove_stale_partials(const fs::path& folder,
                                            std::chrono::nanoseconds min_age) {
  std::vector<fs::path> removed;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return removed;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!kvr_core::unicode::is_valid_utf8(name) || !is_stale_partial_name(name)) continue;
    const fs::path path = folder / name;
    struct stat info{};
    // Only regular files are removed; lstat keeps a symbolic link with a matching name from being
    // judged by its target.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // With a limit of 24 hours, a file changed 23 hours ago stays and one changed exactly 24 hours
    // ago goes.
    if (age_of(info) < min_age) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}

}  // namespace kivora_app::backup
