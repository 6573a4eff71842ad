/*
 * Turns the entries of a ZIP directory into a listing with remarks and writes it as JSON.
 * `archive_listing` adds its own remark on an empty archive, then passes its notes down so that
 * the method check appends to the same list. It works on directory records alone, so damaged entry
 * data goes unnoticed here.
 */
#include "trees/archive_listing.hpp"

#include <fmt/format.h>

#include "kvr_core/json_writer.hpp"

namespace kivora_app {

namespace {
// Method numbers of the ZIP format: 0 is plain bytes, 8 is deflate.
constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
}  // namespace

std::vector<commands::ArchiveEntry> archive_entry_method_check(
    std::span<const kvr_zip::ZipEntry> entries, std::vector<std::string>& problems) {
  std::vector<commands::ArchiveEntry> summaries;
  summaries.reserve(entries.size());
  for (const auto& entry : entries) {
    summaries.push_back(
        {entry.name, entry.method, entry.crc32, entry.compressed_size, entry.uncompressed_size});
    // The entry is already in the summaries, so an unsupported method adds a remark without hiding
    // the entry. An entry "a.txt" with method 12 gives "entry a.txt uses unsupported method 12".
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
  if (entries.empty()) info.notes.emplace_back("archive contains no entries");
  // Appends to `info.notes`, so it must not be handed a fresh list that would replace the remarks
  // made above.
  info.entries = collect_archive_entries(entries, info.notes);
  return info;
}

constexpr auto ARCHIVE_ENTRY_FIELDS = kvr_core::json::record<ArchiveEntry>(
    "struct ArchiveEntry", kvr_core::json::field("name", &ArchiveEntry::name),
    kvr_core::json::field("method", &ArchiveEntry::method),
    kvr_core::json::field("crc32", &ArchiveEntry::crc32),
    kvr_core::json::field("compressed_size", &ArchiveEntry::compressed_size),
    kvr_core::json::field("uncompressed_size", &ArchiveEntry::uncompressed_size));

void append_json(std::string& out, const ArchiveEntry& entry) {
  ARCHIVE_ENTRY_FIELDS.write(out, entry);
}

constexpr auto ARCHIVE_INFO_FIELDS = kvr_core::json::record<ArchiveInfo>(
    "struct ArchiveInfo", kvr_core::json::field("entry_count", &ArchiveInfo::entry_count),
    kvr_core::json::field("entries", &ArchiveInfo::entries),
    kvr_core::json::field("notes", &ArchiveInfo::notes));

void append_json(std::string& out, const ArchiveInfo& info) {
  ARCHIVE_INFO_FIELDS.write(out, info);
}

}  // namespace kivora_app::commands
