#include "kvr_migrate/import_preview.hpp"

#include <fmt/format.h>

#include <variant>

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom_source.hpp"
#include "source_import.hpp"

namespace kvr_migrate {

namespace {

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

// The hash recognition took of the whole file, which every kind it returns carries.
const std::string* recognised_sha256(const MigrationSource& source) {
  return std::visit(
      [](const auto& kind) -> const std::string* {
        if constexpr (requires { kind.sha256; }) {
          return &kind.sha256;
        } else {
          return nullptr;
        }
      },
      source.value);
}

}  // namespace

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

void append_json(std::string& out, const MigrationPreview& preview) {
  kvr_core::json::ObjectWriter(out)
      .field("source_path", preview.source_path)
      .field("source_format", preview.source_format)
      .field("file_size", preview.file_size)
      .field("sha256", preview.sha256)
      .field("readable", preview.readable)
      .field("warnings", preview.warnings)
      .field("recommendations", preview.recommendations)
      .field("records", preview.records);
}

namespace detail {

Result<ReadPreview> read_preview(const std::filesystem::path& path) {
  ReadPreview done;
  MigrationPreview& described = done.preview;
  KVR_READ(described.source_format, detect_format(path));
  std::error_code error;
  described.file_size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(MigrateError::io(error));
  if (const std::string* hashed = recognised_sha256(described.source_format)) {
    described.sha256 = *hashed;
  } else {
    KVR_READ(described.sha256, file_sha256(path));
  }
  described.source_path = kvr_core::unicode::decode_lossy(path.native());

  bool read = false;
  const MigrationSource& source = described.source_format;
  if (source.get<GedcomFile>()) {
    described.recommendations.emplace_back(
        "Import into a new .kvr document, validate counts, then review duplicates.");
    read = true;
  } else if (const auto* zip = source.get<ZipFile>()) {
    if (zip->has_gedcom) {
      described.recommendations.emplace_back(
          "This archive contains a GEDCOM file that can be imported.");
      read = true;
    } else if (zip->has_ftm) {
      described.warnings.emplace_back(
          "This Family Tree Maker backup holds the tree in Family Tree Maker's own file format, "
          "which Kivora does not read.");
      described.recommendations.emplace_back(kFtmAdvice);
    } else {
      described.warnings.push_back(fmt::format(
          "This archive has {} entries but none appear to be genealogy files.", zip->entry_count));
    }
  } else if (source.get<FtmTreeFile>()) {
    described.warnings.emplace_back(
        "This is a Family Tree Maker tree file. Kivora does not read Family Tree Maker's own file "
        "format; trees move between the two programs as GEDCOM.");
    described.recommendations.emplace_back(kFtmAdvice);
  } else {
    described.warnings.emplace_back("Unrecognized file format.");
  }
  if (!read) return done;

  auto data = read_gedcom_source(path);
  if (!data) {
    described.warnings.push_back(data.error().message());
    return done;
  }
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

}  // namespace kvr_migrate
