// Checking a backup against its manifest, staging its tree database, and restoring it.
#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>
#include <unordered_map>

#include "backup/backup.hpp"
#include "commands/reply.hpp"
#include "files.hpp"
#include "kvr_core/file.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/uuid.hpp"

namespace kivora_app::backup {

namespace {

using kvr_store::safe_write::folder_of;
using kvr_store::safe_write::path_text;
using kvr_zip::ZipArchive;
using kvr_zip::ZipError;

constexpr std::string_view TREE_ENTRY = "tree.db";
constexpr std::string_view MEDIA_PREFIX = "media/";

// Entry name to index; of two entries with one name the first in the central directory wins.
std::unordered_map<std::string_view, std::size_t> index_by_name(const ZipArchive& archive) {
  // The keys are views of names held by the archive, so the index must not outlive it.
  std::unordered_map<std::string_view, std::size_t> index;
  const auto& entries = archive.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) index.try_emplace(entries[i].name, i);
  return index;
}

std::optional<std::size_t> find(const std::unordered_map<std::string_view, std::size_t>& index,
                                std::string_view name) {
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// The pointer leads into the caller's entries and is valid only as long as they are; null means no
// tree is declared.
const ManifestEntry* declared_tree(std::span<const ManifestEntry> entries) {
  for (const ManifestEntry& entry : entries)
    if (entry.name == TREE_ENTRY) return &entry;
  return nullptr;
}

// Checks what the manifest says about itself, before any entry is read. Two format names are
// accepted but only one version number.
Verified<Manifest> check_manifest_values(Manifest manifest) {
  if (manifest.format != FORMAT && manifest.format != LEGACY_FORMAT)
    return std::unexpected(
        VerifyError::invalid(fmt::format("not a Kivora backup (format: {})", manifest.format)));
  if (manifest.version != FORMAT_VERSION)
    return std::unexpected(VerifyError::invalid("Unsupported backup version"));
  // With none there would be nothing to restore; with two, declared_tree would take the first and
  // leave the other unnoticed.
  const auto trees = std::ranges::count_if(
      manifest.entries, [](const ManifestEntry& entry) { return entry.name == TREE_ENTRY; });
  if (trees != 1)
    return std::unexpected(VerifyError::invalid("Backup must declare exactly one tree.db"));
  for (const ManifestEntry& entry : manifest.entries)
    if (!kvr_zip::safe_entry_name(entry.name))
      return std::unexpected(VerifyError::invalid("Backup contains an unsafe entry path"));
  return manifest;
}

Reply<ZipArchive> open_backup(const fs::path& path) {
  auto archive = ZipArchive::open(path);
  if (archive) return std::move(*archive);
  // A failure to read the file is worded apart from a damaged archive, so the user is not told
  // that a backup is bad when it could not be read.
  if (const auto* io = archive.error().get<ZipError::Io>())
    return std::unexpected(fmt::format("cannot read {}: {}", path_text(path), io->text));
  return std::unexpected(fmt::format("invalid backup: {}", archive.error().message()));
}

// What a failed restore leaves to undo, in the order it is undone.
struct RestoreWork {
  std::optional<StagedTree> staged;
  std::optional<fs::path> destination;  // only when this restore created it
  // Only files this restore created. One that was already there with the same bytes is not listed,
  // so undo leaves it alone.
  std::vector<fs::path> media;

  void undo() {
    // Runs the StagedTree destructor, which deletes the staged copy and its side files.
    staged.reset();
    if (destination) remove_quietly(*destination);
    for (const fs::path& file : media) remove_quietly(file);
  }
};

// Whether a file already at a media entry's place is that entry: the same bytes are kept as
// they are, anything else is a conflict.
Reply<void> check_present(const kvr_core::file::File& present, const ManifestEntry& entry) {
  const auto conflict = [&] {
    return std::unexpected(fmt::format("Media path conflict: {}", entry.name));
  };
  if (!kvr_core::file::regular_size(present)) return conflict();
  auto digest = kvr_core::sha256_fd(present.fd());
  if (!digest) return std::unexpected(io_text(digest.error()));
  if (*digest != entry.sha256) return conflict();
  return {};
}

// Each step of the entry's path inside `folder` is taken without following a symbolic link,
// so that a link already in the destination cannot send the restored bytes elsewhere.
Reply<void> restore_media_entry(const ZipArchive& archive, const ManifestEntry& entry,
                                std::size_t index, const fs::path& folder, RestoreWork& work) {
  using kvr_core::file::File;
  // For "media/photos/a.jpg" the folder part is "media/photos" and the last part "a.jpg". Without
  // a slash, npos + 1 wraps to 0, so the whole name is the last part and the folder part is empty.
  const std::size_t slash = entry.name.rfind('/');
  const std::string last = entry.name.substr(slash + 1);
  auto root = File::open(folder, O_RDONLY | O_DIRECTORY);
  if (!root) return std::unexpected(io_text(root.error()));
  auto dir = kvr_core::file::enter_folders(
      *root, std::string_view(entry.name).substr(0, slash == std::string::npos ? 0 : slash));
  // Something other than a folder stands in the entry's path, which is reported as a conflict and
  // not as a plain I/O error.
  if (!dir && dir.error() == std::errc::not_a_directory)
    return std::unexpected(fmt::format("Media path conflict: {}", entry.name));
  if (!dir) return std::unexpected(io_text(dir.error()));
  // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has this name; check_present
  // then decides about whatever was opened.
  auto present = File::open_at(*dir, last, O_RDONLY | O_NONBLOCK);
  if (present) return check_present(*present, entry);
  if (present.error() == std::errc::too_many_symbolic_link_levels)
    return std::unexpected(fmt::format("Media path is a symbolic link: {}", entry.name));
  if (present.error() != std::errc::no_such_file_or_directory)
    return std::unexpected(io_text(present.error()));
  // O_EXCL makes this fail if something took the name after the open above found it free.
  auto file = File::open_at(*dir, last, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!file) return std::unexpected(io_text(file.error()));
  // Recorded before any byte is copied, so undo also removes a file that was only partly written.
  work.media.push_back(folder / entry.name);
  HashingWriter sink(file->fd());
  if (auto copied = archive.copy_entry(index, sink); !copied)
    return std::unexpected(copied.error().message());
  // The entry already passed this comparison in read_verified_manifest; hashing it again as it is
  // written catches an archive that changed in between.
  if (sink.finish_hex() != entry.sha256)
    return std::unexpected(std::string("Backup media changed during restore"));
  return {};
}

// Copies the staged tree into the open destination and hashes the bytes on the way, so a staged
// file that changed after its validation is noticed.
Reply<void> copy_staged(const StagedTree& staged, int destination, const ManifestEntry& declared) {
  auto source = kvr_core::file::File::open(staged.path(), O_RDONLY);
  if (!source) return std::unexpected(io_text(source.error()));
  kvr_zip::FdReader reader(source->fd());
  HashingWriter sink(destination);
  // Copying in pieces of 64 KiB keeps memory use the same however large the tree is.
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    auto got = reader.read(buffer);
    if (!got) return std::unexpected(io_text(got.error()));
    if (*got == 0) break;
    if (auto put = sink.write(std::span(buffer).first(*got)); !put)
      return std::unexpected(io_text(put.error()));
  }
  if (auto flushed = full_flush(destination); !flushed)
    return std::unexpected(io_text(flushed.error()));
  if (sink.finish_hex() != declared.sha256)
    return std::unexpected(std::string("Backup changed during restore"));
  return {};
}

// The order matters: the tree is staged and validated first, so a bad database stops the restore
// before the destination or any media exists. The empty destination is created next to claim the
// name, and it is filled last, once the media are in place.
Reply<void> restore_steps(const ZipArchive& archive, const Manifest& manifest,
                          const ManifestEntry& declared, const fs::path& destination,
                          bool include_media, RestoreWork& work) {
  const fs::path folder = folder_of(destination);
  auto staged = stage_copy(archive, manifest.entries, folder);
  if (!staged) return std::unexpected(staged.error().message());
  work.staged.emplace(std::move(*staged));
  // Fails if the path was taken since restore_backup looked. work.destination is then still unset,
  // so undo does not delete the other file.
  auto file = create_new(destination, 0666);
  if (!file) return std::unexpected(io_text(file.error()));
  work.destination = destination;
  // Media are restored only if the caller asks for them and the manifest says they are included.
  if (include_media && manifest.includes_media) {
    const auto index = index_by_name(archive);
    for (const ManifestEntry& entry : manifest.entries) {
      if (entry.name.size() < MEDIA_PREFIX.size() || !entry.name.starts_with(MEDIA_PREFIX))
        continue;
      if (!kvr_zip::safe_entry_name(entry.name))
        return std::unexpected(std::string("Unsafe media path"));
      const auto at = find(index, entry.name);
      if (!at) return std::unexpected(std::string("Missing media entry"));
      KVR_TRY(restore_media_entry(archive, entry, *at, folder, work));
    }
  }
  return copy_staged(*work.staged, file->fd(), declared);
}

}  // namespace

std::string VerifyError::message() const {
  if (kind == Kind::Invalid) return text;
  return fmt::format("could not verify the backup: {}", text);
}

StagedTree::~StagedTree() {
  // An empty path means that this object has no file to delete.
  if (path_.empty()) return;
  remove_quietly(path_);
  // SQLite keeps side files under the database's name plus these suffixes, and opening the staged
  // copy may have left some.
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    remove_quietly(fs::path(path_.string() + suffix));
}

// Trouble with reading proves nothing about the backup, so it becomes Unverified; any other ZIP
// error makes the backup Invalid.
VerifyError zip_verify_error(const ZipError& error) {
  if (const auto* io = error.get<ZipError::Io>())
    return VerifyError::unverified(fmt::format("cannot read the backup: {}", io->text));
  return VerifyError::invalid(error.message());
}

// Draws the same line for the store's errors: only a fault in the data counts against the backup.
VerifyError classify_validation_error(const kvr_store::StoreError& error) {
  return error.is_data_fault() ? VerifyError::invalid(error.message())
                               : VerifyError::unverified(error.message());
}

// Proves that the archive holds what its manifest declares: the manifest is read and its values
// checked, then each declared entry must be present with the declared size and hash. Entries in
// the archive that the manifest does not list are not looked at.
Verified<Manifest> read_verified_manifest(const ZipArchive& archive) {
  const auto index = index_by_name(archive);
  const auto manifest_at = find(index, "manifest.json");
  if (!manifest_at) return std::unexpected(VerifyError::invalid("backup has no manifest.json"));
  // The directory's size is checked first, so an oversized manifest is refused before it is read
  // into memory.
  if (archive.entries()[*manifest_at].uncompressed_size > kvr_zip::MAX_IN_MEMORY_ENTRY)
    return std::unexpected(VerifyError::invalid("bad manifest: too large"));
  auto bytes = archive.read(*manifest_at);
  if (!bytes) return std::unexpected(zip_verify_error(bytes.error()));
  auto parsed = Manifest::parse(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed)
    return std::unexpected(
        VerifyError::invalid(fmt::format("bad manifest: {}", parsed.error().message())));
  auto manifest = KVR_TRY(check_manifest_values(std::move(*parsed)));
  for (const ManifestEntry& entry : manifest.entries) {
    const auto at = find(index, entry.name);
    if (!at)
      return std::unexpected(
          VerifyError::invalid(fmt::format("backup is missing entry {}", entry.name)));
    // Comparing sizes costs nothing, so a mismatch is found before the content is read.
    if (archive.entries()[*at].uncompressed_size != entry.size)
      return std::unexpected(
          VerifyError::invalid(fmt::format("entry {} size mismatch", entry.name)));
    // Given no descriptor, since the content is wanted only for its hash.
    HashingWriter digest;
    if (auto copied = archive.copy_entry(*at, digest); !copied)
      return std::unexpected(zip_verify_error(copied.error()));
    if (digest.finish_hex() != entry.sha256)
      return std::unexpected(
          VerifyError::invalid(fmt::format("entry {} failed integrity check", entry.name)));
  }
  return manifest;
}

// Writes the tree to a temporary file in the folder, then checks its hash and its database. The
// returned StagedTree owns the file and deletes it when destroyed, so the caller must keep it for
// as long as the copy is needed.
Verified<StagedTree> stage_copy(const ZipArchive& archive, std::span<const ManifestEntry> entries,
                                const fs::path& folder) {
  const ManifestEntry* declared = declared_tree(entries);
  if (declared == nullptr) return std::unexpected(VerifyError::invalid("Undeclared tree.db"));
  const auto source = find(index_by_name(archive), TREE_ENTRY);
  if (!source) return std::unexpected(VerifyError::invalid("No tree.db"));
  const auto cannot = [&](std::string_view what, const std::string& why) {
    return std::unexpected(VerifyError::unverified(
        fmt::format("cannot {} a staged copy in {}: {}", what, path_text(folder), why)));
  };
  auto uuid = kvr_store::new_uuid_v4();
  if (!uuid) return cannot("create", uuid.error().message());
  const fs::path path = folder / fmt::format(".restore-{}.tmp", *uuid);
  // Mode 0600 lets only the owner read the temporary copy of the tree.
  auto file = create_new(path, 0600);
  if (!file) return cannot("create", io_text(file.error()));
  // From here on each early return deletes the file. The owner is made only after the creation
  // succeeded, so a file that was already there would not be removed.
  StagedTree staged(path);
  HashingWriter sink(file->fd());
  if (auto copied = archive.copy_entry(*source, sink); !copied) {
    // An I/O error here may come from the folder, such as a full disk, so it leaves the backup
    // unverified instead of invalid.
    if (const auto* io = copied.error().get<ZipError::Io>()) return cannot("write", io->text);
    return std::unexpected(VerifyError::invalid(copied.error().message()));
  }
  if (auto flushed = full_flush(file->fd()); !flushed)
    return cannot("write", io_text(flushed.error()));
  // Closed before the store opens the file by its path, so that this descriptor is not open beside
  // the database's own.
  file->close();
  if (sink.finish_hex() != declared->sha256)
    return std::unexpected(VerifyError::invalid("Backup changed during restore"));
  // The hash shows only that the bytes are the declared ones; this asks whether the store accepts
  // them as a tree.
  if (auto valid = kvr_store::Store::validate_kvr(path); !valid)
    return std::unexpected(classify_validation_error(valid.error()));
  return staged;
}

// A trial of a restore that creates no destination: the archive is verified in full and its tree
// staged and validated, then the staged copy is deleted on return. Media are hashed but not
// written.
Verified<Manifest> check_restorable_file(kvr_core::file::File file) {
  struct stat info{};
  if (::fstat(file.fd(), &info) != 0)
    return std::unexpected(VerifyError::unverified(
        fmt::format("cannot read the backup: {}", io_text(kvr_core::file::last_error()))));
  auto archive = ZipArchive::parse(std::move(file), static_cast<std::uint64_t>(info.st_size));
  if (!archive) return std::unexpected(zip_verify_error(archive.error()));
  auto manifest = KVR_TRY(read_verified_manifest(*archive));
  // $TMPDIR as it is: a folder that is missing there leaves the backup unverified, not bad.
  const char* temp = std::getenv("TMPDIR");
  // TMPDIR unset or empty means "/tmp".
  auto staged = stage_copy(*archive, manifest.entries, temp && *temp ? temp : "/tmp");
  if (!staged) {
    VerifyError failure = std::move(staged.error());
    // The archive matched its manifest by this point, so when only the staging could not be
    // carried out the caller still gets the manifest with the error.
    if (failure.kind == VerifyError::Kind::Unverified) failure.manifest = manifest;
    return std::unexpected(std::move(failure));
  }
  return manifest;
}

// Does the full verification and not just a look at the manifest, so the time it takes grows with
// the size of the archive.
Reply<Manifest> backup_info(std::string_view path) {
  auto archive = KVR_TRY(open_backup(fs::path(path)));
  auto manifest = read_verified_manifest(archive);
  if (!manifest) return std::unexpected(manifest.error().message());
  return std::move(*manifest);
}

Reply<Manifest> restore_backup(const fs::path& backup_path, const fs::path& destination,
                               bool include_media) {
  struct stat info{};
  // lstat also counts a dangling symbolic link as an existing destination.
  if (::lstat(destination.c_str(), &info) == 0)
    return std::unexpected(std::string("Restore destination exists. Choose a new .kvr path."));
  auto archive = KVR_TRY(open_backup(backup_path));
  auto manifest = read_verified_manifest(archive);
  if (!manifest) return std::unexpected(manifest.error().message());
  // This points into the manifest, which therefore must not be moved from until restore_steps has
  // returned.
  const ManifestEntry* declared = declared_tree(manifest->entries);
  if (declared == nullptr) return std::unexpected(std::string("Undeclared tree.db"));
  RestoreWork work;
  if (auto restored =
          restore_steps(archive, *manifest, *declared, destination, include_media, work);
      !restored) {
    // Removes the staged copy, the destination if it was created here, and the media files written
    // so far.
    work.undo();
    return std::unexpected(
        fmt::format("Restore failed; original documents preserved: {}", restored.error()));
  }
  return std::move(*manifest);
}

}  // namespace kivora_app::backup
