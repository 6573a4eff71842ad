/*
 * Turns a path into parsed GEDCOM records, from either a plain GEDCOM file or a zip archive
 * holding a single one. The first bytes of the file choose the route, and both routes end in one
 * string of bytes that goes to the same reader. Failures of the archive, the disk and the parser
 * each come back as a MigrateError, and the public entry point does the same for running out of
 * memory.
 */
#include "kvr_migrate/gedcom_source.hpp"

#include <string>

#include "kvr_core/file.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/recognition.hpp"
#include "out_of_memory.hpp"

namespace kvr_migrate {

namespace {

constexpr std::string_view ONE_GEDCOM_ENTRY =
    "Select/extract one GEDCOM entry; the archive must contain exactly one for automatic "
    "migration.";

MigrateError zip_failure(const kvr_zip::ZipError& error) {
  return MigrateError::unsupported_format(error.message());
}

Result<std::string> archive_entry_text(const std::filesystem::path& path) {
  auto archive = kvr_zip::ZipArchive::open(path);
  if (!archive) return std::unexpected(zip_failure(archive.error()));
  const std::vector<std::size_t> entries = gedcom_entries(*archive);
  // No entry and several entries fail alike, with the same advice: no candidate is picked for the
  // user.
  if (entries.size() != 1) {
    return std::unexpected(MigrateError::unsupported_format(std::string(ONE_GEDCOM_ENTRY)));
  }
  auto bytes = archive->read(entries.front());
  if (!bytes) return std::unexpected(zip_failure(bytes.error()));
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::vector<std::size_t> gedcom_entries(const kvr_zip::ZipArchive& archive) {
  std::vector<std::size_t> found;
  // Positions in the archive's own entry list are collected, not names, because reading an entry
  // takes its position.
  for (std::size_t i = 0; i < archive.entries().size(); ++i) {
    if (has_extension(archive.entries()[i].name, GEDCOM_EXTENSIONS)) found.push_back(i);
  }
  return found;
}

namespace {

Result<kvr_gedcom::GedcomData> read_records(const std::filesystem::path& path) {
  const std::string head = KVR_TRY(read_head(path, 2));
  std::string bytes;
  // Zip files begin with these two letters. The content decides, so an archive with a GEDCOM
  // extension is still opened as an archive.
  if (head == "PK") {
    KVR_READ(bytes, archive_entry_text(path));
  } else {
    auto whole = kvr_core::file::read_whole(path);
    if (!whole) return std::unexpected(MigrateError::io(whole.error()));
    bytes = std::move(*whole);
  }
  auto data = kvr_gedcom::read_gedcom(std::move(bytes), false);
  if (!data) return std::unexpected(MigrateError::from(data.error()));
  return std::move(*data);
}

}  // namespace

Result<kvr_gedcom::GedcomData> read_gedcom_source(const std::filesystem::path& path) {
  return detail::unless_out_of_memory([&] { return read_records(path); },
                                      [] {
                                        return std::unexpected(MigrateError::io(
                                            std::make_error_code(std::errc::not_enough_memory)));
                                      });
}

}  // namespace kvr_migrate
