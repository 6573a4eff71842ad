// What a file handed in for import is: a GEDCOM text with its version, a ZIP archive with a
// summary of its entries, or a Family Tree Maker tree; anything else is refused with a message
// that says what to do. Beside it the small file routines every import road shares: the
// bounded head read, the whole file's SHA-256 and the extension test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kvr_migrate/import_error.hpp"

namespace kvr_migrate {

// How many bytes recognition reads from the start of a file.
inline constexpr std::size_t HEAD_BYTES = 8192;

struct GedcomFile {
  std::string version;  // "7.0", "5.5.1" or "5.5"
  std::string sha256;
  std::uint64_t size = 0;
  bool operator==(const GedcomFile&) const = default;
};

struct ZipFile {
  std::uint64_t entry_count = 0;
  bool has_ftm = false;
  bool has_gedcom = false;
  std::string sha256;
  bool operator==(const ZipFile&) const = default;
};

// Never the result of detect_format, which refuses such a file; callers handle it all the same.
struct UnknownFile {
  bool operator==(const UnknownFile&) const = default;
};

struct FtmTreeFile {
  std::string sha256;
  std::uint64_t size = 0;
  bool operator==(const FtmTreeFile&) const = default;
};

struct MigrationSource {
  std::variant<GedcomFile, ZipFile, UnknownFile, FtmTreeFile> value;

  // "gedcom", "archive", "unknown" or "ftm_tree".
  std::string_view kind() const;
  template <typename Kind>
  const Kind* get() const {
    return std::get_if<Kind>(&value);
  }
  bool operator==(const MigrationSource&) const = default;
};

// An object tagged by "kind", then the kind's fields.
void append_json(std::string& out, const MigrationSource& source);

// The file's kind; reads its first HEAD_BYTES bytes, hashes it whole and reads only an
// archive's central directory.
Result<MigrationSource> detect_format(const std::filesystem::path& path);

// The SHA-256 of the whole file as 64 lower-case hexadecimal digits, read in 64 KiB blocks.
Result<std::string> file_sha256(const std::filesystem::path& path);

// The first min(file length, limit) bytes of the file.
Result<std::string> read_head(const std::filesystem::path& path, std::size_t limit);

// Whether the last component of `path` (a file-system path or an archive entry's name) has one
// of `extensions`, ignoring ASCII case: the text after its last dot, where that dot is not the
// name's first character.
bool has_extension(const std::filesystem::path& path, std::span<const std::string_view> extensions);

inline constexpr std::array<std::string_view, 2> GEDCOM_EXTENSIONS = {"ged", "gedcom"};
inline constexpr std::array<std::string_view, 1> FTM_EXTENSIONS = {"ftm"};

}  // namespace kvr_migrate
