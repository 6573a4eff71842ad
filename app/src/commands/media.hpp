// Media files entering a tree: the rules a file must pass (readable, no folder, at most
// 64 MiB, one of twenty types), its SHA-256 content hash, and the durable copy into the
// tree's "media" folder under a random name. One presence test serves every media command.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace kivora_app::media {

inline constexpr std::uint64_t MEDIA_SIZE_LIMIT = 64ULL * 1024 * 1024;
inline constexpr std::string_view MEDIA_FOLDER = "media";
// In the order the refusal lists them.
inline constexpr std::array<std::string_view, 20> ALLOWED_EXTENSIONS = {
    "jpg", "jpeg", "png", "gif",  "bmp", "webp", "tif", "tiff", "heic", "jp2",
    "pdf", "txt",  "doc", "docx", "rtf", "md",   "mp3", "mp4",  "wav",  "ogg"};

// A file-system failure ("io: …") or a broken media rule ("media: …").
class MediaError {
 public:
  static MediaError io(std::error_code error) { return MediaError(error); }
  static MediaError rule(std::string message) { return MediaError(std::move(message)); }
  bool is_io() const { return std::holds_alternative<std::error_code>(value_); }
  std::string message() const;

 private:
  explicit MediaError(std::error_code error) : value_(error) {}
  explicit MediaError(std::string message) : value_(std::move(message)) {}
  std::variant<std::error_code, std::string> value_;
};

// A copy made in the tree: its name relative to the tree's folder and its content hash.
struct ImportedFile {
  std::string file_name;  // "media/<uuid>.<extension>"
  std::string sha256;
  bool operator==(const ImportedFile&) const = default;
};

// What the file system says of a stored media path.
struct FilePresence {
  bool exists = false;                // a regular file, links followed
  std::optional<std::uint64_t> size;  // whenever its metadata can be read, folders too
  bool operator==(const FilePresence&) const = default;
};

// The text after the last "." of the final component, lower-cased; empty when that component
// is not a plain name, starts with its only dot, or the text is not UTF-8.
std::string extension_of(const std::filesystem::path& path);

// Metadata, folder, size, then type; the first rule broken decides.
std::expected<void, MediaError> validate_media_source(const std::filesystem::path& path);

// Checks the source, then copies it into `tree_folder`/media (made when missing) under a new
// name, hashing the bytes as they are copied, and flushes the copy and the folders to disk.
// The caller owns the copy from then on: it records it in the tree or removes it.
std::expected<ImportedFile, MediaError> import_media_file(const std::filesystem::path& source,
                                                          const std::filesystem::path& tree_folder);

// The content hash of a file as 64 lower-case hexadecimal digits.
std::expected<std::string, std::error_code> sha256_file(const std::filesystem::path& path);

// The tree's folder joined with a stored file name; an absolute name stands for itself.
std::filesystem::path stored_path(const std::filesystem::path& tree_folder,
                                  std::string_view file_name);
FilePresence presence(const std::filesystem::path& path);

// The whole file, for a preview that is already known to be small.
std::expected<std::vector<std::uint8_t>, std::error_code> read_bytes(
    const std::filesystem::path& path);

// Removes a copy that the tree will not keep; a failure is of no use to anyone and dropped.
void discard_copy(const std::filesystem::path& tree_folder, std::string_view file_name);

}  // namespace kivora_app::media
