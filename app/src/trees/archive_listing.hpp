// What the migration view shows of a ZIP archive before importing from it: every entry of the
// central directory, and remarks on what cannot be read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kvr_zip/reader.hpp"

namespace kivora_app::commands {
struct ArchiveEntry;
}

namespace kivora_app {

// The summary of every entry, in order; for each entry stored neither plainly nor deflated,
// "entry {} uses unsupported method {}" is appended to `problems`.
std::vector<commands::ArchiveEntry> archive_entry_method_check(
    std::span<const kvr_zip::ZipEntry> entries, std::vector<std::string>& problems);

}  // namespace kivora_app

namespace kivora_app::commands {

struct ArchiveEntry {
  std::string name;  // as stored, ill-formed UTF-8 replaced
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  bool operator==(const ArchiveEntry&) const = default;
};

// The reply of `archive_info`.
struct ArchiveInfo {
  std::uint64_t entry_count = 0;
  std::vector<ArchiveEntry> entries;  // in central-directory order
  // "archive contains no entries", or one "entry {} uses unsupported method {}" for each entry
  // that is neither stored nor deflated.
  std::vector<std::string> notes;
  bool operator==(const ArchiveInfo&) const = default;
};

// One `ArchiveEntry` per entry of an open archive, in order, with the notes of
// `archive_entry_method_check` appended to `notes`. Reads no entry data.
std::vector<ArchiveEntry> collect_archive_entries(std::span<const kvr_zip::ZipEntry> entries,
                                                  std::vector<std::string>& notes);

// The listing of an archive's central directory (`kvr_zip::ZipArchive::entries`).
ArchiveInfo archive_listing(std::span<const kvr_zip::ZipEntry> entries);

void append_json(std::string& out, const ArchiveEntry& entry);
void append_json(std::string& out, const ArchiveInfo& info);

}  // namespace kivora_app::commands
