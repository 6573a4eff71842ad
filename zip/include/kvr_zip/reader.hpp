// Reading ZIP archives: one-disk archives with ZIP64, stored and deflated entries. Sizes and
// checksums come from the central directory; every entry is checked against its size and
// CRC-32 while it streams, and nothing beyond its declared size is ever written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvr_zip/error.hpp"
#include "kvr_zip/io.hpp"

namespace kvr_zip {

// The largest entry ZipArchive::read loads into memory: 1 GiB.
inline constexpr std::uint64_t MAX_IN_MEMORY_ENTRY = std::uint64_t{1} << 30;

// One central-directory record.
struct ZipEntry {
  std::string name;  // the name's bytes as UTF-8, ill-formed sequences replaced by U+FFFD
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
};

// An open archive. It never changes after parsing and reads only at absolute offsets, so one
// archive may be read from several threads at once.
class ZipArchive {
 public:
  static Result<ZipArchive> open(const std::filesystem::path& path);
  // Takes over a file the caller opened for reading, with its size; closes it on failure.
  static Result<ZipArchive> parse(kvr_core::file::File file, std::uint64_t size);

  // In central-directory order; callers address an entry by its index here.
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Streams the entry's uncompressed bytes into `sink`; gives their number. On failure the
  // sink keeps what was already written.
  Result<std::uint64_t> copy_entry(std::size_t index, ByteWriter& sink) const;

  // The entry's bytes, for entries of at most MAX_IN_MEMORY_ENTRY bytes.
  Result<Bytes> read(std::size_t index) const;

 private:
  ZipArchive(kvr_core::file::File file, std::uint64_t size, std::vector<ZipEntry> entries)
      : file_(std::move(file)), size_(size), entries_(std::move(entries)) {}

  kvr_core::file::File file_;
  std::uint64_t size_ = 0;
  std::vector<ZipEntry> entries_;
};

// True when the name may be joined to a folder: not empty, not starting with a slash or a
// backslash, no drive letter, no ".." component (slashes and backslashes both separate), no
// NUL byte.
bool safe_entry_name(std::string_view name);

// Writes the entry under `folder` (backslashes in its name separate folders too), creating the
// missing folders, and gives the path written. The file is created new: an existing name is
// an input/output failure, and no symbolic link inside `folder` is followed. An entry whose
// name ends in a separator is a folder and is created as one. A failed copy removes the
// partial file.
Result<std::filesystem::path> extract_entry(const ZipArchive& archive, std::size_t index,
                                            const std::filesystem::path& folder);

}  // namespace kvr_zip
