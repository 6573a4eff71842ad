/*
 * Turns the entries of a ZIP archive into a listing with notes and writes that listing as JSON.
 * `archive_listing` passes its own `notes` down through `collect_archive_entries` to the method
 * check, which adds a line for an entry that is neither stored nor deflated. Such an entry stays
 * in the listing: a note informs and doesn't fail the call.
 */
#include "kivora_app/archive_listing.hpp"

#include <fmt/format.h>

#include "kvr_core/json_writer.hpp"

namespace kivora_app {

namespace {
constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
}  // namespace

// Appends to `problems` without clearing it, so lines the caller put there stay in front. The
// summaries keep the order of `entries`.
std::vector<commands::ArchiveEntry> archive_entry_method_check(
    std::span<const kvr_zip::ZipEntry> entries, std::vector<std::string>& problems) {
  std::vector<commands::ArchiveEntry> summaries;
  summaries.reserve(entries.size());
  for (const auto& entry : entries) {
    summaries.push_back(
        {entry.name, entry.method, entry.crc32, entry.compressed_size, entry.uncompressed_size});
    // An entry "a.txt" with method 12 is already listed by now and also gives "entry a.txt uses
    // unsupported method 12".
    if (entry.method != STORED && entry.method != DEFLATED) {
      problems.push_back(
          fmt::format("entry {} uses unsupported method {}", entry.name, entry.method));
    }
  }
  return summaries;
}

}  // namespace kivora_app

namespace kivora_app::commands {

std::vector<ArchiveEntry> collect_archive_entries(std::span<const kvr_zip::ZipEntry> entries,
                                                  std::vector<std::string>& notes) {
  return archive_entry_method_check(entries, notes);
}

ArchiveInfo archive_listing(std::span<const kvr_zip::ZipEntry> entries) {
  ArchiveInfo info;
  info.entry_count = entries.size();
  // With no entries the check below adds nothing, so this stays the only note.
  if (entries.empty()) info.notes.emplace_back("archive contains no entries");
  info.entries = collect_archive_entries(entries, info.notes);
  return info;
}

void append_json(std::string& out, const ArchiveEntry& entry) {
  kvr_core::json::ObjectWriter(out)
      .field("name", entry.name)
      .field("method", entry.method)
      .field("crc32", entry.crc32)
      .field("compressed_size", entry.compressed_size)
      .field("uncompressed_size", entry.uncompressed_size);
}

void append_json(std::string& out, const ArchiveInfo& info) {
  kvr_core::json::ObjectWriter(out)
      .field("entry_count", info.entry_count)
      .field("entries", info.entries)
      .field("notes", info.notes);
}

}  // namespace kivora_app::commands
