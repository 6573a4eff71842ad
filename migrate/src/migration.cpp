/*
 * Imports a source file into a store and reports what happened. The format and hash are found
 * first, then the format decides: a plain GEDCOM file and an archive with a GEDCOM entry are read
 * and written, while Family Tree Maker files and archives without genealogy files give a
 * successful result whose message says that nothing was imported. An unrecognised format is an
 * error. The plain-file step stands on its own, taking records that are already parsed.
 */
#include "kvr_migrate/migration.hpp"

#include <fmt/format.h>

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_migrate/gedcom_source.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "source_import.hpp"

namespace kvr_migrate {

namespace {

constexpr auto UNSUPPORTED = MigrateError::Kind::UnsupportedFormat;
constexpr auto STORE = MigrateError::Kind::Store;

std::string summary_message(const ImportSummary& summary) {
  return fmt::format(
      "GEDCOM import: {} individuals, {} families, {} sources, {} media, {} notes, "
      "{} errors",
      summary.individuals, summary.families, summary.sources, summary.media, summary.notes,
      summary.errors.size());
}

}  // namespace

constexpr auto MIGRATION_IMPORT_FIELDS = kvr_core::json::record<MigrationImport>(
    "struct MigrationImport", kvr_core::json::field("source_path", &MigrationImport::source_path),
    kvr_core::json::field("source_format", &MigrationImport::source_format),
    kvr_core::json::field("source_sha256", &MigrationImport::source_sha256),
    kvr_core::json::field("import", &MigrationImport::import),
    kvr_core::json::field("message", &MigrationImport::message));

void append_json(std::string& out, const MigrationImport& result) {
  MIGRATION_IMPORT_FIELDS.write(out, result);
}

namespace detail {

// Writes records that are already parsed and fills in the import and message of `result`. The
// caller sets the source fields, and on failure `result` is left untouched. The path is used here
// for finding the media folder, not for reading the records.
Result<void> import_file_records(kvr_store::Store& store, const std::filesystem::path& path,
                                 kvr_gedcom::GedcomData&& data,
                                 std::optional<std::string_view> label, const Progress* progress,
                                 MigrationImport& result) {
  // The records are handed over, for the writer to let go of what it has written.
  auto summary =
      gedcom::run_import(store, std::move(data), gedcom::media_folder(path), label, progress);
  if (!summary) return std::unexpected(std::move(summary.error()).reported_as(UNSUPPORTED));
  // The message reads the summary, so it must be built before the summary is moved away.
  result.message = summary_message(*summary);
  result.import = std::move(*summary);
  return {};
}

Result<MigrationImport> import_source(kvr_store::Store& store, const std::filesystem::path& path,
                                      std::optional<std::string_view> label,
                                      const Progress* progress) {
  MigrationImport result;
  // Format and hash come before anything is given the store, so a file that cannot be read fails
  // without any write.
  KVR_READ(result.source_format, detect_format(path));
  KVR_READ(result.source_sha256, file_sha256(path));
  // Meant for showing: the decoding may lose bytes that are not valid text, so the steps below
  // keep using `path`.
  result.source_path = kvr_core::unicode::decode_lossy(path.native());

  const MigrationSource& source = result.source_format;
  if (source.get<GedcomFile>()) {
    // Reading failures read like the writer's.
    auto data = gedcom::read_gedcom_file(path);
    if (!data) return std::unexpected(std::move(data.error()).reported_as(UNSUPPORTED));
    // Moved, so `data` must not be read after this call.
    KVR_TRY(import_file_records(store, path, std::move(*data), label, progress, result));
  } else if (const auto* zip = source.get<ZipFile>()) {
    if (zip->has_gedcom) {
      // Being const, these records are lent to the writer, not handed over, and stay in memory
      // until this branch ends. A failure to read them returns with its own kind.
      const auto data = KVR_TRY(read_gedcom_source(path));
      // Media named by the file are looked up beside the archive, not inside it.
      auto summary = gedcom::run_import(store, data, gedcom::media_folder(path), label, progress);
      // Writing failures are reported under the store kind here, whereas the plain-file branch
      // reports its own as an unsupported format.
      if (!summary) return std::unexpected(std::move(summary.error()).reported_as(STORE));
      result.import = std::move(*summary);
      result.message = "Imported the archive's single GEDCOM entry. Review missing media warnings.";
    } else if (zip->has_ftm) {
      // Not an error: the caller gets a result with the format and hash filled in, and the message
      // is what tells that no records were written.
      result.message = fmt::format(
          "Family Tree Maker backup: nothing was imported. The backup holds the tree in Family "
          "Tree Maker's own file format, which Kivora does not read. {}",
          FTM_ADVICE);
    } else {
      result.message = "The archive contains no genealogy records Kivora can read.";
    }
  } else if (source.get<FtmTreeFile>()) {
    result.message = fmt::format(
        "Family Tree Maker tree file: nothing was imported. Kivora does not read Family Tree "
        "Maker's own file format. {}",
        FTM_ADVICE);
  } else {
    // Unlike the recognised formats above that cannot be read, an unknown one fails the call, and
    // the format and hash found so far are not returned.
    return std::unexpected(
        MigrateError::unsupported_format("unrecognized file format; cannot migrate"));
  }
  return result;
}

}  // namespace detail

Result<MigrationImport> migrate(kvr_store::Store& store, const std::filesystem::path& path,
                                const Progress* progress) {
  // A named string, because import_source takes a view of it that has to stay valid for the whole
  // import.
  const std::string label = "Import " + gedcom::file_label(path);
  return detail::import_source(store, path, label, progress);
}

}  // namespace kvr_migrate
