// Backups of a tree: `.kvrb` ZIP archives holding a snapshot of the tree document ("tree.db"),
// optionally its media files ("media/..."), and "manifest.json", which names every other entry
// with its SHA-256 and size. A backup is published under its final name only after it passed
// the same verification that restore uses, and never replaces a file; restore writes only new
// files and removes everything it created when it fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/reply.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_zip/io.hpp"
#include "kvr_zip/reader.hpp"
#include "kvr_zip/writer.hpp"

namespace kivora_app::backup {

namespace fs = std::filesystem;

// --- The manifest --------------------------------------------------------------------------

struct ManifestEntry {
  std::string name;
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  std::string format;
  std::uint32_t version = 0;
  std::string created_at;
  std::string app_version;
  std::string tree_file;
  bool includes_media = false;
  std::vector<ManifestEntry> entries;
  std::optional<std::string> tree_id;
  bool auto_backup = false;
  bool operator==(const Manifest&) const = default;

  // Compact JSON, keys in the order above; `tree_id` left out when absent, `auto_backup` when
  // false. The writer replaces ill-formed UTF-8 and cannot fail.
  std::string serialize() const;
  // Keys in any order, unknown ones skipped; failures carry the JSON reader's text.
  static kvr_core::json::Result<Manifest> parse(std::string_view text);
};

// The manifest as a command's reply.
void append_json(std::string& out, const Manifest& manifest);
void append_json(std::string& out, const ManifestEntry& entry);

inline constexpr std::string_view FORMAT = "kivora-backup";
inline constexpr std::string_view LEGACY_FORMAT = "osmerine-backup";
inline constexpr std::uint32_t FORMAT_VERSION = 1;

// --- Moving bytes while hashing them --------------------------------------------------------

// Writes everything to the file (when there is one), then adds the same bytes to the hash.
class HashingWriter final : public kvr_zip::ByteWriter {
 public:
  explicit HashingWriter(int fd = -1) : fd_(fd) {}
  std::expected<void, std::error_code> write(std::span<const std::uint8_t> bytes) override;
  std::string finish_hex() { return hash_.finish_hex(); }

 private:
  int fd_;
  kvr_core::Sha256 hash_;
};

// Reads the file and adds exactly the bytes read to the hash.
class HashingReader final : public kvr_zip::ByteReader {
 public:
  explicit HashingReader(int fd) : fd_(fd) {}
  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override;
  std::string finish_hex() { return hash_.finish_hex(); }

 private:
  int fd_;
  kvr_core::Sha256 hash_;
};

// --- Verifying and restoring ----------------------------------------------------------------

// Why a backup did not pass: `Invalid` means the backup itself is wrong, `Unverified` that the
// check could not be carried out now (the backup is then not declared bad).
struct VerifyError {
  enum class Kind { Invalid, Unverified };
  Kind kind = Kind::Invalid;
  std::string text;
  // Attached only by check_restorable_file to an Unverified result.
  std::optional<Manifest> manifest;

  static VerifyError invalid(std::string text) { return {Kind::Invalid, std::move(text), {}}; }
  static VerifyError unverified(std::string text) {
    return {Kind::Unverified, std::move(text), {}};
  }
  // The text shown: Invalid alone, Unverified as "could not verify the backup: {}".
  std::string message() const;
};

template <typename T>
using Verified = std::expected<T, VerifyError>;

// Owns a staged copy of a tree database: dropping it deletes the file and its "-wal", "-shm"
// and "-journal" side files, ignoring failures.
class StagedTree {
 public:
  explicit StagedTree(fs::path path) : path_(std::move(path)) {}
  StagedTree(StagedTree&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagedTree& operator=(StagedTree&&) = delete;
  ~StagedTree();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// An input/output failure of the archive is Unverified "cannot read the backup: {}"; every
// other archive error is Invalid with its own text.
VerifyError zip_verify_error(const kvr_zip::ZipError& error);

// Sorts a failed validation of a staged tree: the validator's refusals and faults of the data
// are Invalid, passing database failures (busy, I/O, full, ...) Unverified.
VerifyError classify_validation_error(const kvr_store::StoreError& error);

// Reads and checks the manifest, then proves every entry it lists by size and SHA-256.
Verified<Manifest> read_verified_manifest(const kvr_zip::ZipArchive& archive);

// Writes the archive's tree database into `folder` under a fresh ".restore-<uuid>.tmp" name
// (mode 0600: it may lie in a folder every account reads), checks it against the manifest and
// validates it as a tree document.
Verified<StagedTree> stage_copy(const kvr_zip::ZipArchive& archive,
                                std::span<const ManifestEntry> entries, const fs::path& folder);

// The full check of an opened backup file: the manifest, then a trial restore into the
// system's temporary folder, which is removed again.
Verified<Manifest> check_restorable_file(kvr_core::file::File file);

// The body of the command "backup_info": the verified manifest of the archive at `path`.
Reply<Manifest> backup_info(std::string_view path);

// Restores the tree database to `destination`, which must not exist, and on request the media
// files into the "media" folder beside it, never replacing a file.
Reply<Manifest> restore_backup(const fs::path& backup_path, const fs::path& destination,
                               bool include_media);

// --- Building and publishing ----------------------------------------------------------------

struct BackupBuild {
  Manifest manifest;
  fs::path temp_path;  // complete, flushed and verified
};

struct PublishOutcome {
  struct Published {};
  // Something already exists at the final path.
  struct AlreadyExists {
    fs::path path;
  };
  struct Failed {
    std::string message;
  };
  std::variant<Published, AlreadyExists, Failed> value;
};

struct PublishedBackup {
  Manifest manifest;
  fs::path path;
};

// Writes a complete, self-checked archive of the open tree under a temporary name in
// `destination_folder`. The caller holds the tree's document lock for the whole call.
Reply<BackupBuild> build_backup(kvr_store::Store& store, const fs::path& tree_path,
                                bool include_media, bool auto_backup,
                                const fs::path& destination_folder);

// Gives the finished archive its final name without replacing anything, then flushes the
// folder. The caller deletes the temporary archive afterwards.
PublishOutcome publish(const fs::path& temp, const fs::path& final_path);

// The manual backup to a path the user chose.
Reply<Manifest> create_backup_as(kvr_store::Store& store, const fs::path& tree_path,
                                 const fs::path& output, bool include_media, bool auto_backup);

// Publishes under the first of `candidates` that is still free.
Reply<PublishedBackup> create_auto_backup(kvr_store::Store& store, const fs::path& tree_path,
                                          std::span<const fs::path> candidates, bool include_media,
                                          bool auto_backup);

// Removes the temporary archives earlier runs left in `folder` that are at least `min_age`
// old; gives the paths removed. Never fails.
std::vector<fs::path> remove_stale_partials(const fs::path& folder,
                                            std::chrono::nanoseconds min_age);

// Adds the file as an entry, hashing it in the same pass that compresses it.
Reply<ManifestEntry> add_file_entry(kvr_zip::ZipWriter& writer, std::string_view name,
                                    const fs::path& file);

}  // namespace kivora_app::backup
