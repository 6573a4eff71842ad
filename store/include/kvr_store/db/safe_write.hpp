// Publishing finished files for the user without ever writing or replacing them in place: the
// content goes to a hidden temporary sibling, is flushed, and then appears under the
// destination name by a hard link or a rename that refuses to replace (a careful copy where
// neither exists), after which the folder is flushed. A crash leaves no destination or a
// complete one.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "kvr_core/file.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {

// Why a finished file could not be published. Paths are kept as the caller passed them.
class SafeWriteError {
 public:
  enum class Kind { SameAsSource, Exists, Io };

  static SafeWriteError same_as_source(std::filesystem::path destination);
  static SafeWriteError exists(std::filesystem::path destination);
  // `message` is the finished sentence; `code` the system's failure behind it.
  static SafeWriteError io(std::string message, std::error_code code = {});

  Kind kind() const { return kind_; }
  const std::error_code& code() const { return code_; }
  std::string message() const;
  bool operator==(const SafeWriteError&) const = default;

 private:
  SafeWriteError(Kind kind, std::string text, std::error_code code = {})
      : kind_(kind), text_(std::move(text)), code_(code) {}
  Kind kind_;
  std::string text_;  // the destination as text, or the Io message
  std::error_code code_;
};

namespace safe_write {

template <typename T = void>
using Outcome = std::expected<T, SafeWriteError>;
using IoResult = std::expected<void, std::error_code>;

// Refuses a destination that is one of `sources` (by any path to the same file) or where
// anything already exists, a dangling symbolic link included.
Outcome<> check_destination(const std::filesystem::path& destination,
                            std::span<const std::filesystem::path> sources);

// ".kivora-export-<uuid>.partial" in the destination's folder ("." for a bare name).
Result<std::filesystem::path> temp_sibling(const std::filesystem::path& destination);

// A write under way through a temporary sibling of its destination (temp_sibling). Beginning
// one removes from that folder what an export killed part-way left there: the partial files
// older than every such write of this program still under way. The file itself is the
// caller's to create and remove.
class PartialFile {
 public:
  static Result<PartialFile> begin(const std::filesystem::path& destination);
  PartialFile(PartialFile&& other) noexcept;
  PartialFile& operator=(PartialFile&&) = delete;
  PartialFile(const PartialFile&) = delete;
  ~PartialFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  PartialFile(std::filesystem::path path, std::uint64_t run) : path_(std::move(path)), run_(run) {}
  std::filesystem::path path_;
  std::uint64_t run_;  // 0 once moved from
};

// Removes the partial files of temp_sibling's form in `folder` that are older than every
// PartialFile still under way (all of them when none is); gives the paths removed.
std::vector<std::filesystem::path> remove_stale_partials(const std::filesystem::path& folder);

// Publishes the flushed temporary file, removes the temporary name and flushes the folder.
Outcome<> publish_file(const std::filesystem::path& temp, const std::filesystem::path& destination);
// The publication alone: hard link, else exclusive rename, else exclusive copy.
Outcome<> publish_no_replace(const std::filesystem::path& temp,
                             const std::filesystem::path& destination);
// Writing every byte of a temporary file, and the failure of a write that takes nothing.
using kvr_core::file::write_all;
using kvr_core::file::write_zero;

// An atomic rename that fails with EEXIST when anything is at `to`.
IoResult rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Flushes a folder's entries; failures are ignored.
void sync_dir(const std::filesystem::path& folder);
// The canonical path, or for a missing file the canonical folder joined with its plain name.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// The folder a file of `path` lives in: its parent, or "." when it has none.
std::filesystem::path folder_of(const std::filesystem::path& path);

// A path as text for messages and stored names: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace safe_write

}  // namespace kvr_store
