#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <system_error>

#include "kvr_core/file.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "kvr_migrate/import_preview.hpp"
#include "kvr_migrate/kept_preview.hpp"
#include "kvr_migrate/migration.hpp"
#include "kvr_store/db/bulk_load.hpp"
#include "kvr_store/db/import_session.hpp"
#include "kvr_zip/reader.hpp"
#include "source_import.hpp"

namespace kvr_migrate {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 1> KVR_EXTENSION = {"kvr"};
constexpr auto STORE = MigrateError::Kind::Store;

MigrateError refusal(std::string_view text) {
  return MigrateError::unsupported_format(std::string(text));
}

// A step of the store, whose failure the migration reports as a store failure.
template <typename T>
Result<T> store_step(kvr_store::Result<T> result) {
  if (!result) return std::unexpected(MigrateError(std::move(result.error())).reported_as(STORE));
  return result;
}

// The destination's name without its last extension.
std::string tree_name(const fs::path& destination) {
  const std::string stem = destination.stem().native();
  if (!destination.has_filename() || !kvr_core::unicode::is_valid_utf8(stem)) {
    return "Imported tree";
  }
  return stem;
}

Result<fs::path> make_work_folder(const fs::path& destination) {
  const fs::path parent = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  fs::path folder = parent / (".kivora-import-" + std::to_string(nanoseconds));
  if (::mkdir(folder.c_str(), 0777) != 0) {
    return std::unexpected(MigrateError::io(std::error_code(errno, std::generic_category())));
  }
  return folder;
}

// The archive's entries extracted into a folder of their own, so that none can stand in for
// the working document or its journal; gives the extracted GEDCOM entry's path. Family Tree
// Maker files are left in the archive: nothing reads them.
Result<fs::path> extract_archive(const fs::path& source, const fs::path& folder) {
  auto archive = kvr_zip::ZipArchive::open(source);
  if (!archive) return std::unexpected(refusal(archive.error().message()));
  const auto& entries = archive->entries();
  std::optional<std::size_t> gedcom;
  for (std::size_t i = 0; i < entries.size() && !gedcom; ++i) {
    if (has_extension(entries[i].name, GEDCOM_EXTENSIONS)) gedcom = i;
  }
  if (!gedcom) return std::unexpected(refusal("No GEDCOM entry"));
  std::error_code error;
  fs::create_directory(folder, error);
  if (error) return std::unexpected(MigrateError::io(error));
  fs::path gedcom_path;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (has_extension(entries[i].name, FTM_EXTENSIONS)) continue;
    auto written = kvr_zip::extract_entry(*archive, i, folder);
    if (!written) return std::unexpected(refusal(written.error().message()));
    if (i == *gedcom) gedcom_path = std::move(*written);
  }
  return gedcom_path;
}

using Hashing = std::future<Result<std::string>>;

Hashing hash_beside(const fs::path& source) {
  return std::async(std::launch::async, [&source] { return file_sha256(source); });
}

// The rows the import wrote go to the disk beside the bulk load's index builds, so that the
// publication's flush finds little left to write; a failure is that flush's to report.
std::future<void> write_out_beside(const fs::path& file) {
  return std::async(std::launch::async, [&file] {
    if (auto opened = kvr_core::file::File::open(file, O_WRONLY))
      (void)kvr_core::file::flush(*opened);
  });
}

struct NewDocument {
  const fs::path& source;
  const fs::path& destination;
  const fs::path& folder;
  // Its records are handed to the import, which lets go of them as they are written.
  detail::ReadPreview& described;
  std::string_view expected_sha256;
  const Progress* progress;
  // The file's hash now, taken beside the import when its records were read by an earlier
  // preview; none when the migration's own preview read them.
  Hashing hash_now;
};

// The records the preview read are the ones imported: the file had the expected hash when it
// was read, and a change since then fails the hash taken after the import.
Result<MigrationImport> import_records(kvr_store::Store& store, NewDocument& job) {
  const MigrationPreview& preview = job.described.preview;
  kvr_gedcom::GedcomData& data = *job.described.data;
  MigrationImport result{
      .source_path = preview.source_path,
      .source_format = preview.source_format,
      .source_sha256 = preview.sha256,
      .import = std::nullopt,
      .message = {},
  };
  if (!preview.source_format.get<ZipFile>()) {
    KVR_TRY(detail::import_file_records(store, job.source, std::move(data), std::nullopt,
                                        job.progress, result));
    return result;
  }
  // The entry is still extracted, for the media files beside it.
  const fs::path entry = KVR_TRY(extract_archive(job.source, job.folder / "archive"));
  auto summary = gedcom::run_import(store, std::move(data), gedcom::media_folder(entry),
                                    std::nullopt, job.progress);
  if (!summary) return std::unexpected(std::move(summary.error()).reported_as(STORE));
  result.import = std::move(*summary);
  result.message = "Imported GEDCOM from archive.";
  return result;
}

// The document's counts against the import's report.
Result<void> check_counts(kvr_store::Store& store, const ImportSummary& summary) {
  const kvr_store::TreeStats stats = KVR_TRY(store_step(store.stats()));
  // Two family records of one couple become one couple, so the couples count, not the records.
  if (static_cast<std::uint64_t>(stats.persons) != summary.individuals ||
      static_cast<std::uint64_t>(stats.relationships) != summary.couples) {
    return std::unexpected(MigrateError::store("Imported database counts differ from the report"));
  }
  return {};
}

Result<MigrationImport> import_into_new_document(NewDocument& job) {
  const fs::path working = job.folder / "tree.kvr";
  kvr_store::Store store = KVR_TRY(store_step(kvr_store::Store::create_kvr(
      working, tree_name(job.destination), kvr_store::BULK_LOAD_PAGE_BYTES)));

  // The working file is private to this connection until it is published, and a failure
  // discards it with the work folder.
  KVR_TRY(store_step(kvr_store::begin_bulk_load(store)));
  MigrationImport result = KVR_TRY(import_records(store, job));
  if (job.hash_now.valid() && KVR_TRY(job.hash_now.get()) != job.expected_sha256) {
    return std::unexpected(refusal("Source changed since preview. Preview it again."));
  }
  // The hash after the import reads the file beside the bulk load's end and the counts, which
  // fail first.
  Hashing hash_after = hash_beside(job.source);
  const std::future<void> written_out = write_out_beside(working);
  KVR_TRY(store_step(kvr_store::finish_bulk_load(store)));
  if (!result.import) return std::unexpected(refusal("No records imported"));
  KVR_TRY(check_counts(store, *result.import));
  if (KVR_TRY(hash_after.get()) != job.expected_sha256) {
    return std::unexpected(refusal("Source changed during migration"));
  }
  // The working file is finished where it is and becomes the new tree: it is private to this
  // connection and has next to no free pages to compact, so a copy would only be written and
  // read again. It is verified after its last write (its foreign keys with it, which the
  // check finds before a count of its own could) and closed before it appears at the
  // destination, so nothing can fail after publication.
  KVR_TRY(
      store_step(kvr_store::Store::publish_in_place(std::move(store), working, job.destination)));
  return result;
}

Result<void> check_destination(const fs::path& destination) {
  std::error_code error;
  const fs::file_type found = fs::symlink_status(destination, error).type();
  if (found != fs::file_type::not_found) {
    if (error) return std::unexpected(MigrateError::io(error));
    return std::unexpected(refusal("Destination already exists. Choose a new .kvr path."));
  }
  if (!has_extension(destination, KVR_EXTENSION)) {
    return std::unexpected(refusal("Destination must end in .kvr"));
  }
  return {};
}

Result<detail::ReadPreview> preview_again(const fs::path& source,
                                          std::string_view expected_sha256) {
  detail::ReadPreview described = KVR_TRY(detail::read_preview(source));
  if (!described.preview.readable) {
    return std::unexpected(
        refusal("No readable genealogy records. Export GEDCOM from Family Tree Maker first."));
  }
  if (described.preview.sha256 != expected_sha256) {
    return std::unexpected(refusal("Source changed since preview. Preview it again."));
  }
  return described;
}

// The records kept by the file's preview, when it showed the expected hash and the file is
// still the one it read.
std::optional<detail::ReadPreview> kept_records(KeptPreview* kept, const fs::path& source,
                                                std::string_view expected_sha256) {
  if (kept == nullptr) return std::nullopt;
  auto read = kept->take(source);
  if (read && read->preview.sha256 != expected_sha256) return std::nullopt;
  return read;
}

Result<MigrationImport> make_new_document(const fs::path& source, const fs::path& destination,
                                          std::string_view expected_sha256, KeptPreview* kept,
                                          const Progress* progress) {
  KVR_TRY(check_destination(destination));
  std::optional<detail::ReadPreview> described = kept_records(kept, source, expected_sha256);
  Hashing hash_now;
  if (described) {
    hash_now = hash_beside(source);
  } else {
    KVR_READ(described, preview_again(source, expected_sha256));
  }
  const fs::path folder = KVR_TRY(make_work_folder(destination));
  NewDocument job{source,   destination,        folder, *described, expected_sha256,
                  progress, std::move(hash_now)};
  auto result = import_into_new_document(job);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
}

}  // namespace

Result<std::int64_t> foreign_key_violations(kvr_store::Store& store) {
  return kvr_store::count_foreign_key_violations(store);
}

Result<MigrationImport> migrate_to_new(const fs::path& source, const fs::path& destination,
                                       std::string_view expected_sha256, const Progress* progress) {
  return make_new_document(source, destination, expected_sha256, nullptr, progress);
}

Result<MigrationImport> migrate_to_new(const fs::path& source, const fs::path& destination,
                                       std::string_view expected_sha256, KeptPreview& kept,
                                       const Progress* progress) {
  return make_new_document(source, destination, expected_sha256, &kept, progress);
}

}  // namespace kvr_migrate
