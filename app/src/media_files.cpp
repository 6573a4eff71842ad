/*
 * Brings media files into a tree folder and answers questions about the files stored there. An
 * import checks the source, copies it under a fresh UUID name while hashing it, and flushes the
 * copy and its folder, so that the caller can record the name afterwards. If a step fails once the
 * copy exists, the copy is removed. Stored names are relative to the tree folder and become real
 * paths through `stored_path`.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "kivora_app/command_frame.hpp"
#include "kivora_app/media.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/uuid.hpp"

namespace kivora_app::media {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t COPY_BUFFER = 256 * 1024;
constexpr std::uint64_t MIB = 1024 * 1024;

// Must be called right after the failed call, before anything else can change `errno`.
std::error_code last_error() { return {errno, std::system_category()}; }

// Closes the descriptor when the scope ends, unless it was closed on purpose first.
class Descriptor {
 public:
  // Takes ownership of the descriptor. A negative value, as a failed open returns, is allowed and
  // is never closed by the destructor.
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up the descriptor before closing it, so the destructor cannot close the same number
  // again, even if this close fails. Closing by hand is the only way to see the error, which may
  // report a late write failure.
  std::error_code close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? std::error_code() : last_error();
  }

 private:
  int fd_;
};

std::string allowed_list() {
  std::string out;
  for (auto extension : ALLOWED_EXTENSIONS) {
    if (!out.empty()) out += ", ";
    out += extension;
  }
  return out;
}

// Flushing a file does not guarantee that its directory entry is on disk; that takes an fsync of
// the folder itself.
std::error_code sync_folder(const fs::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return last_error();
  if (::fsync(fd.get()) != 0) return last_error();
  return fd.close();
}

// Makes the media folder with its parents; whether it had to be made.
std::expected<bool, std::error_code> ensure_media_folder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return false;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(error);
  return true;
}

// One write may take only part of the data: if 6 of 10 bytes go out, the next turn starts 6 bytes
// further on with 4 left. A write interrupted by a signal is repeated.
std::error_code write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    // Treated as an error, since a write that makes no progress would keep the loop going for
    // ever.
    if (wrote == 0) return std::make_error_code(std::errc::io_error);
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return {};
}

// Streams `from` into `to`, hashing the very bytes written, then flushes `to`.
std::expected<std::string, std::error_code> copy_hashing(int from, int to) {
  kvr_core::Sha256 hash;
  std::vector<std::uint8_t> buffer(COPY_BUFFER);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    hash.update(std::span(buffer.data(), size));
    if (auto error = write_all(to, buffer.data(), size)) return std::unexpected(error);
  }
  // The digest is handed out only once the contents are flushed, so a caller never records a copy
  // whose flush failed.
  if (::fsync(to) != 0) return std::unexpected(last_error());
  return hash.finish_hex();
}

}  // namespace

// The prefix tells a system error from a broken media rule.
std::string MediaError::message() const {
  if (const auto* error = std::get_if<std::error_code>(&value_))
    return "io: " + workspaces::io_error_text(*error);
  return "media: " + std::get<std::string>(value_);
}

// Returns the part after the last dot in lower case: "Photo.JPG" gives "jpg" and "a.tar.gz" gives
// "gz". A name without a dot, or with its only dot in front like ".profile", gives an empty
// string, and so does an extension that is not valid UTF-8.
std::string extension_of(const fs::path& path) {
  const fs::path name = path.filename();
  const std::string text = name.string();
  if (text.empty() || text == "." || text == "..") return {};
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  const std::string_view extension = std::string_view(text).substr(dot + 1);
  if (!kvr_core::unicode::is_valid_utf8(extension)) return {};
  return kvr_core::unicode::to_lower(extension);
}

// Follows symbolic links, so a link is judged by what it points to. A file of exactly the limit
// passes.
std::expected<void, MediaError> validate_media_source(const fs::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0)
    return std::unexpected(MediaError::rule(
        fmt::format("cannot read {}: {}", path.string(), workspaces::io_error_text(last_error()))));
  if (S_ISDIR(info.st_mode)) return std::unexpected(MediaError::rule("media path is a directory"));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > MEDIA_SIZE_LIMIT)
    return std::unexpected(MediaError::rule(
        fmt::format("file is {} MiB; limit is {} MiB", size / MIB, MEDIA_SIZE_LIMIT / MIB)));
  const std::string extension = extension_of(path);
  if (std::ranges::find(ALLOWED_EXTENSIONS, extension) == ALLOWED_EXTENSIONS.end())
    return std::unexpected(MediaError::rule(
        fmt::format("unsupported file type '.{}' (allowed: {})", extension, allowed_list())));
  return {};
}

std::expected<ImportedFile, MediaError> import_media_file(const fs::path& source,
                                                          const fs::path& tree_folder) {
  if (auto valid = validate_media_source(source); !valid) return std::unexpected(valid.error());
  auto uuid = kvr_store::new_uuid_v4();
  if (!uuid) return std::unexpected(MediaError::io(std::make_error_code(std::errc::io_error)));
  // The original name is dropped except for its extension, so two sources with equal names do not
  // collide.
  const std::string file_name = fmt::format("{}/{}.{}", MEDIA_FOLDER, *uuid, extension_of(source));
  const fs::path folder = tree_folder / MEDIA_FOLDER;
  auto made = ensure_media_folder(folder);
  if (!made) return std::unexpected(MediaError::io(made.error()));

  // Opened before the destination is created, so an unreadable source leaves no empty file behind.
  Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return std::unexpected(MediaError::io(last_error()));
  const fs::path destination = stored_path(tree_folder, file_name);
  // O_EXCL makes the open fail if the name is taken. That return comes before the cleanup below,
  // so an existing file is neither overwritten nor removed.
  Descriptor to(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!to.valid()) return std::unexpected(MediaError::io(last_error()));

  auto hash = copy_hashing(from.get(), to.get());
  std::error_code error = hash ? to.close() : hash.error();
  // The copy's name must be on disk before the tree records it, and a new folder's too.
  if (!error) error = sync_folder(folder);
  // Needed only when the folder is new, as its own entry lies in the parent. An empty tree path
  // means the current directory, which has to be opened as ".".
  if (!error && *made) error = sync_folder(tree_folder.empty() ? fs::path(".") : tree_folder);
  if (error) {
    // Still open only if the copying failed; otherwise the close above has already given the
    // descriptor up.
    if (to.valid()) to.close();
    // A failed removal is ignored so that the caller gets the error that caused it.
    std::error_code ignored;
    fs::remove(destination, ignored);
    return std::unexpected(MediaError::io(error));
  }
  return ImportedFile{file_name, std::move(*hash)};
}

std::expected<std::string, std::error_code> sha256_file(const fs::path& path) {
  return kvr_core::sha256_file(path);
}

fs::path stored_path(const fs::path& tree_folder, std::string_view file_name) {
  return tree_folder / fs::path(file_name);
}

// Any failure of stat, not just a missing file, gives the default answer. A directory gets a size
// but does not count as existing, because only regular files do.
FilePresence presence(const fs::path& path) {
  FilePresence out;
  struct stat info{};
  // A stored name with a NUL would otherwise be looked up cut short, as another file.
  if (path.native().find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return out;
  out.size = static_cast<std::uint64_t>(info.st_size);
  out.exists = S_ISREG(info.st_mode);
  return out;
}

// Loads the whole file into memory; a read error discards what was read so far.
std::expected<std::vector<std::uint8_t>, std::error_code> read_bytes(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(last_error());
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> buffer(COPY_BUFFER);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (got == 0) return bytes;
    // Only the first `got` bytes are fresh; the rest of the buffer may be left from an earlier
    // read.
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
}

// Makes a best effort: a file that is already gone or cannot be removed is not reported.
void discard_copy(const fs::path& tree_folder, std::string_view file_name) {
  std::error_code ignored;
  fs::remove(stored_path(tree_folder, file_name), ignored);
}

}  // namespace kivora_app::media
