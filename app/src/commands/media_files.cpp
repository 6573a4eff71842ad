/*
 * Brings a source file into the media folder of a tree and answers questions about stored files:
 * their path, presence, size, hash and extension. An import validates the source, makes the
 * folder, copies under a fresh name while hashing, then flushes the file and syncs the folder
 * entries; a failure after the copy was created removes it again. Names are handed out relative to
 * the tree folder, and `stored_path` turns them back into full paths.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "commands/command_frame.hpp"
#include "commands/media.hpp"
#include "kvr_core/file.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/uuid.hpp"

namespace kivora_app::media {

namespace {

namespace fs = std::filesystem;

// The most read at once; a 600 KiB file takes at least three reads, and one more that finds the
// end.
constexpr std::size_t COPY_BUFFER = 256 * 1024;
constexpr std::uint64_t MIB = 1024 * 1024;

using kvr_core::file::File;
using kvr_core::file::last_error;

// Joins the extensions for the error text, with a separator only from the second one on.
std::string allowed_list() {
  std::string out;
  for (auto extension : ALLOWED_EXTENSIONS) {
    if (!out.empty()) out += ", ";
    out += extension;
  }
  return out;
}

// Turns the result into a plain code, where the empty code means success, so the import can carry
// one error through its steps.
std::error_code sync_folder(const fs::path& folder) {
  auto synced = kvr_core::file::sync_folder(folder);
  return synced ? std::error_code() : synced.error();
}

// Makes the media folder with its parents; whether it had to be made.
std::expected<bool, std::error_code> ensure_media_folder(const fs::path& folder) {
  // A failed look also counts as "no folder"; `create_directories` then reports the real error.
  std::error_code error;
  if (fs::is_directory(folder, error)) return false;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(error);
  return true;
}

// Streams `from` into `to`, hashing the very bytes written, then flushes `to`.
std::expected<std::string, std::error_code> copy_hashing(const File& from, const File& to) {
  kvr_core::Sha256 hash;
  std::vector<char> buffer(COPY_BUFFER);
  for (;;) {
    auto got = kvr_core::file::read_up_to(from, buffer);
    if (!got) return std::unexpected(got.error());
    // Zero bytes mean the end of the file. An empty file gets here at once and yields the hash of
    // no data.
    if (*got == 0) break;
    // Covers only the bytes just read; the rest of the buffer may still hold the previous piece.
    const std::string_view piece(buffer.data(), *got);
    hash.update(piece);
    if (auto put = kvr_core::file::write_all(to.fd(), piece); !put)
      return std::unexpected(put.error());
  }
  // The hash is handed out only after the flush succeeded, so a caller that gets one knows the
  // data was flushed.
  if (auto flushed = kvr_core::file::flush(to); !flushed) return std::unexpected(flushed.error());
  return hash.finish_hex();
}

}  // namespace

// The prefix tells a system error ("io: ") from a broken rule ("media: ").
std::string MediaError::message() const {
  if (const auto* error = std::get_if<std::error_code>(&value_))
    return "io: " + workspaces::io_error_text(*error);
  return "media: " + std::get<std::string>(value_);
}

// Lower-cased and without the dot: "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz". A name
// without a dot, a hidden name such as ".png" and a name ending in a dot all give an empty text.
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

// Checks without changing anything, so the folder scan of a repair can use it as a filter too.
// Links are followed, as `stat` does.
std::expected<void, MediaError> validate_media_source(const fs::path& path) {
  struct stat info{};
  // The system would read a name with a NUL as the name cut there, which is another file.
  const bool has_nul = path.native().find('\0') != std::string::npos;
  if (has_nul || ::stat(path.c_str(), &info) != 0) {
    // With a NUL in the name `stat` is never called, so there is no system error to fetch and one
    // is made here.
    const std::error_code error =
        has_nul ? std::make_error_code(std::errc::invalid_argument) : last_error();
    return std::unexpected(MediaError::rule(
        fmt::format("cannot read {}: {}", path.string(), workspaces::io_error_text(error))));
  }
  if (S_ISDIR(info.st_mode)) return std::unexpected(MediaError::rule("media path is a directory"));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A file of exactly the limit passes. The sizes in the text are whole MiB, with the fraction
  // dropped.
  if (size > MEDIA_SIZE_LIMIT)
    return std::unexpected(MediaError::rule(
        fmt::format("file is {} MiB; limit is {} MiB", size / MIB, MEDIA_SIZE_LIMIT / MIB)));
  const std::string extension = extension_of(path);
  if (std::ranges::find(ALLOWED_EXTENSIONS, extension) == ALLOWED_EXTENSIONS.end())
    return std::unexpected(MediaError::rule(
        fmt::format("unsupported file type '.{}' (allowed: {})", extension, allowed_list())));
  return {};
}

// On success the caller owns the copy and must discard it if no item ends up using it.
std::expected<ImportedFile, MediaError> import_media_file(const fs::path& source,
                                                          const fs::path& tree_folder) {
  if (auto valid = validate_media_source(source); !valid) return std::unexpected(valid.error());
  auto uuid = kvr_store::new_uuid_v4();
  if (!uuid) return std::unexpected(MediaError::io(std::make_error_code(std::errc::io_error)));
  // The source's own name is not kept, only its lower-cased extension: "Scan.PNG" becomes a new
  // UUID with ".png" in the media folder.
  const std::string file_name = fmt::format("{}/{}.{}", MEDIA_FOLDER, *uuid, extension_of(source));
  const fs::path folder = tree_folder / MEDIA_FOLDER;
  auto made = ensure_media_folder(folder);
  if (!made) return std::unexpected(MediaError::io(made.error()));

  // Opened before the destination is created, so a source that cannot be opened leaves no empty
  // file behind.
  auto from = kvr_core::file::open_regular(source);
  if (!from) return std::unexpected(MediaError::io(from.error()));
  const fs::path destination = stored_path(tree_folder, file_name);
  // `O_EXCL` fails on a name already taken instead of overwriting it. That failure returns before
  // the removal below, so the other file stays.
  auto to = File::open(destination, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!to) return std::unexpected(MediaError::io(to.error()));

  auto hash = copy_hashing(from->file, *to);
  to->close();
  // Holds the first error; each later step is skipped once it is set.
  std::error_code error = hash ? std::error_code() : hash.error();
  // The copy's name must be on disk before the tree records it, and a new folder's too.
  if (!error) error = sync_folder(folder);
  // Only a newly made folder adds an entry to the tree folder. An empty tree path means the
  // current folder and has to be spelled "." to be opened.
  if (!error && *made) error = sync_folder(tree_folder.empty() ? fs::path(".") : tree_folder);
  // A failing removal is ignored, so the caller sees the error that caused it.
  if (error) {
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

// Any failure of `stat`, a refused access included, counts as not there. Only a regular file
// exists; a folder of that name gets a size but stays `exists` false.
FilePresence presence(const fs::path& path) {
  FilePresence out;
  struct stat info{};
  // A stored name with a NUL would otherwise be looked up cut short, as another file.
  if (path.native().find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return out;
  out.size = static_cast<std::uint64_t>(info.st_size);
  out.exists = S_ISREG(info.st_mode);
  return out;
}

// Loads the whole file into memory and sets no limit; a caller that needs one checks the size
// first.
std::expected<std::vector<std::uint8_t>, std::error_code> read_bytes(const fs::path& path) {
  auto text = kvr_core::file::read_whole(path);
  if (!text) return std::unexpected(text.error());
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

// Does its best and reports nothing: a file already gone is no error, and callers use it while
// returning another one.
void discard_copy(const fs::path& tree_folder, std::string_view file_name) {
  std::error_code ignored;
  fs::remove(stored_path(tree_folder, file_name), ignored);
}

}  // namespace kivora_app::media
