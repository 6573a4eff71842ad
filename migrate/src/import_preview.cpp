/*
 * Describes a file before it is imported: its format, size, hash, advice, and the record counts
 * when it holds GEDCOM. Recognition and parsing run on the calling thread while a second thread
 * hashes the file, and the results meet in one struct. That struct is turned into a preview plus
 * the parsed records. One public form drops the records, the other hands them to a KeptPreview so
 * that a later step can take them without parsing again.
 */
#include "kvr_migrate/import_preview.hpp"

#include <fmt/format.h>

#include <future>
#include <optional>
#include <system_error>

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom_source.hpp"
#include "kvr_migrate/kept_preview.hpp"
#include "recognition_steps.hpp"
#include "source_import.hpp"

namespace kvr_migrate {

namespace {

// Files are counted, not media objects: an object with three files adds 3, and one without files
// adds 0.
std::uint64_t media_files(const std::vector<kvr_gedcom::GMedia>& media) {
  std::uint64_t files = 0;
  for (const kvr_gedcom::GMedia& object : media) files += object.files.size();
  return files;
}

// A record's own media and notes and those of its facts, each note of a fact counted.
template <typename Record>
void count_record(const Record& record, ImportSummary& counts) {
  counts.media += media_files(*record.media);
  counts.notes += record.notes->size();
  for (const kvr_gedcom::GFact& fact : record.facts) {
    counts.media += media_files(*fact.media);
    counts.notes += fact.notes->size();
  }
}

// Whether the preview reads and counts the records of such a source.
bool holds_records(const MigrationSource& source) {
  const auto* zip = source.get<ZipFile>();
  return source.get<GedcomFile>() || (zip && zip->has_gedcom);
}

// What the file is, with its size and hash, recognised as `detect_format` does, and its
// records when it holds some: the hash reads the whole file on a thread of its own while the
// records are read, and its failure comes first, as in `detect_format`.
struct Recognised {
  MigrationSource source;
  std::uint64_t size = 0;
  std::string sha256;
  std::optional<Result<kvr_gedcom::GedcomData>> data;
};

Result<Recognised> recognise_and_read(const std::filesystem::path& path) {
  const std::string head = KVR_TRY(read_head(path, HEAD_BYTES));
  // The lambda may hold the path by reference because a future from std::async waits for its
  // thread when destroyed, so even an early return cannot leave the thread with a dangling path.
  auto hashing = std::async(std::launch::async, [&path] { return file_sha256(path); });
  Recognised done;
  std::error_code size_error;
  // The overload with an error code does not throw. A failure is carried in `source` instead of
  // being returned here, so that a hash failure can still come first.
  done.size = std::filesystem::file_size(path, size_error);
  auto source = size_error ? Result<MigrationSource>(std::unexpected(MigrateError::io(size_error)))
                           : detail::recognise(path, head, done.size);
  // A failed parse is stored as a result, not returned: the file was recognised and can still be
  // described.
  if (source && holds_records(*source)) done.data = read_gedcom_source(path);
  // Waits for the hash thread. This stands before the check of `source`, which gives the hash
  // failure its precedence.
  done.sha256 = KVR_TRY(hashing.get());
  if (!source) return std::unexpected(std::move(source.error()));
  done.source = std::move(*source);
  // Recognition ran without the hash, so it is filled in once both are known.
  detail::set_sha256(done.source, done.sha256);
  return done;
}

}  // namespace

// Media and notes add up the top-level records and those inside people, families and their facts.
// With 2 note records and one person who has 1 note and a fact with 3 notes, the count is 2 + 1 +
// 3 = 6. The errors are the warnings the reader gave.
ImportSummary count_records(const kvr_gedcom::GedcomData& data) {
  ImportSummary counts;
  counts.individuals = data.individuals.size();
  counts.families = data.families.size();
  counts.sources = data.sources.size();
  counts.media = media_files(data.media);
  counts.notes = data.notes.size();
  for (const auto& person : data.individuals) count_record(person, counts);
  for (const auto& family : data.families) count_record(family, counts);
  counts.errors = data.warnings;
  return counts;
}

constexpr auto MIGRATION_PREVIEW_FIELDS = kvr_core::json::record<MigrationPreview>(
    "struct MigrationPreview", kvr_core::json::field("source_path", &MigrationPreview::source_path),
    kvr_core::json::field("source_format", &MigrationPreview::source_format),
    kvr_core::json::field("file_size", &MigrationPreview::file_size),
    kvr_core::json::field("sha256", &MigrationPreview::sha256),
    kvr_core::json::field("readable", &MigrationPreview::readable),
    kvr_core::json::field("warnings", &MigrationPreview::warnings),
    kvr_core::json::field("recommendations", &MigrationPreview::recommendations),
    kvr_core::json::field("records", &MigrationPreview::records));

void append_json(std::string& out, const MigrationPreview& preview) {
  MIGRATION_PREVIEW_FIELDS.write(out, preview);
}

namespace detail {

Result<ReadPreview> read_preview(const std::filesystem::path& path) {
  Recognised recognised = KVR_TRY(recognise_and_read(path));
  ReadPreview done;
  MigrationPreview& described = done.preview;
  described.source_format = std::move(recognised.source);
  described.file_size = recognised.size;
  described.sha256 = std::move(recognised.sha256);
  // The decoding can lose bytes that are not valid text, so this string is for showing and must
  // not be used to open the file.
  described.source_path = kvr_core::unicode::decode_lossy(path.native());

  // A reference into the preview, so it has to follow the move into source_format above.
  const MigrationSource& source = described.source_format;
  if (source.get<GedcomFile>()) {
    described.recommendations.emplace_back(
        "Import into a new .kvr document, validate counts, then review duplicates.");
  } else if (const auto* zip = source.get<ZipFile>()) {
    if (zip->has_gedcom) {
      described.recommendations.emplace_back(
          "This archive contains a GEDCOM file that can be imported.");
    } else if (zip->has_ftm) {
      described.warnings.emplace_back(
          "This Family Tree Maker backup holds the tree in Family Tree Maker's own file format, "
          "which Kivora does not read.");
      described.recommendations.emplace_back(FTM_ADVICE);
    } else {
      described.warnings.push_back(fmt::format(
          "This archive has {} entries but none appear to be genealogy files.", zip->entry_count));
    }
  } else if (source.get<FtmTreeFile>()) {
    described.warnings.emplace_back(
        "This is a Family Tree Maker tree file. Kivora does not read Family Tree Maker's own file "
        "format; trees move between the two programs as GEDCOM.");
    described.recommendations.emplace_back(FTM_ADVICE);
  } else {
    described.warnings.emplace_back("Unrecognized file format.");
  }
  if (!recognised.data) return done;

  auto& data = *recognised.data;
  // A file that cannot be parsed still gives a successful preview: the reason becomes a warning,
  // and neither counts nor records are set.
  if (!data) {
    described.warnings.push_back(data.error().message());
    return done;
  }
  // The counts must be taken before the records are moved out below.
  described.records = count_records(*data);
  described.readable = true;
  done.data = std::move(*data);
  return done;
}

}  // namespace detail

Result<MigrationPreview> preview(const std::filesystem::path& path) {
  detail::ReadPreview read = KVR_TRY(detail::read_preview(path));
  return std::move(read.preview);
}

Result<MigrationPreview> preview(const std::filesystem::path& path, KeptPreview& kept) {
  // The records kept before are let go first: two files' records are never held at once.
  kept.release();
  // Stamped before the reading starts, so that a change to the file while it is being read shows
  // up as a difference when keep() stamps it again.
  const auto before = KeptPreview::stamp(path);
  detail::ReadPreview read = KVR_TRY(detail::read_preview(path));
  // A copy, because the whole of `read`, preview included, may be moved into `kept` on the next
  // line.
  MigrationPreview described = read.preview;
  // Without a stamp (stat failed, or not a regular file) nothing is kept, and the caller still
  // gets the preview.
  if (before) kept.keep(path, *before, std::move(read));
  return described;
}

}  // namespace kvr_migrate
