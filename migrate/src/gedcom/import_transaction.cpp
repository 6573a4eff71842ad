#include "kvr_migrate/gedcom/import_transaction.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "kvr_core/file.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"
#include "kvr_store/db/import_session.hpp"
#include "kvr_store/db/import_snapshots.hpp"
#include "out_of_memory.hpp"

namespace kvr_migrate::gedcom {

using kvr_store::ChangedRows;
using kvr_store::TableRowids;

namespace {

constexpr auto PLAIN = MigrateError::Kind::Plain;

// Where the reading saw the name given twice, the message says on which lines.
Result<void> fail_xref(std::string_view xref, const kvr_gedcom::GedcomData& data) {
  std::string message = fmt::format("Missing or duplicate GEDCOM cross-reference @{}@", xref);
  const auto repeated =
      std::ranges::find(data.repeated_xrefs, xref, &kvr_gedcom::RepeatedXref::xref);
  if (repeated != data.repeated_xrefs.end()) {
    message += fmt::format(": records on lines {} and {} share it", repeated->first_line,
                           repeated->second_line);
  }
  return std::unexpected(MigrateError::plain(std::move(message)));
}

// One set for every kind of record, so an individual and a family may not share a name. A
// record without a cross-reference has nothing to clash with and is not checked; an unknown
// record's name is trimmed of its at signs first, and one of at signs alone is refused.
Result<void> check_cross_references(const kvr_gedcom::GedcomData& data) {
  std::unordered_set<std::string_view> seen;
  auto add = [&](std::string_view xref) { return seen.insert(xref).second; };
  auto check = [&](const auto& records) -> Result<void> {
    for (const auto& record : records) {
      const std::string_view xref = record.xref.view();
      if (!xref.empty() && !add(xref)) return fail_xref(xref, data);
    }
    return {};
  };
  KVR_TRY(check(data.individuals));
  KVR_TRY(check(data.families));
  KVR_TRY(check(data.sources));
  KVR_TRY(check(data.repositories));
  for (const auto& [xref, text] : data.notes) {
    if (!xref.empty() && !add(xref)) return fail_xref(xref, data);
  }
  for (const kvr_gedcom::GMedia& media : data.media) {
    if (!media.xref) continue;
    const std::string_view xref = media.xref->view();
    if (!xref.empty() && !add(xref)) return fail_xref(xref, data);
  }
  for (const kvr_gedcom::Node& record : data.unknown_records) {
    if (!record.xref) continue;
    std::string_view xref = *record.xref;
    while (xref.starts_with('@')) xref.remove_prefix(1);
    while (xref.ends_with('@')) xref.remove_suffix(1);
    if (xref.empty() || !add(xref)) return fail_xref(xref, data);
  }
  return {};
}

// Replaces the row history the writer's steps recorded by one entry holding the images of
// every row the import added, changed or removed.
Result<void> fold_history(kvr_store::Store& store, kvr_store::Import& import,
                          std::string_view label, const kvr_store::HistoryMark& mark,
                          const TableRowids& written) {
  const ChangedRows changed = KVR_TRY(kvr_store::changed_rows(store, written));
  return import.fold_history(mark, label, changed.before, changed.after);
}

// The records to write, and the same records when they are handed over for the writer to
// release what it has written of them.
struct Records {
  const kvr_gedcom::GedcomData& data;
  kvr_gedcom::GedcomData* handed_over = nullptr;
};

Result<ImportSummary> write(kvr_store::Store& store, const Records& records,
                            const std::filesystem::path& base_folder, const Progress* progress) {
  if (records.handed_over) {
    return write_and_release_records(store, *records.handed_over, base_folder, progress);
  }
  return write_records(store, records.data, base_folder, progress);
}

// The writer's records, and for a labelled run the rows its writes reached.
Result<ImportSummary> write_watched(kvr_store::Store& store, const Records& records,
                                    const std::filesystem::path& base_folder, bool watch,
                                    const Progress* progress, TableRowids& written) {
  if (!watch) return write(store, records, base_folder, progress);
  const kvr_store::TouchedRows touched(store);
  ImportSummary summary = KVR_TRY(write(store, records, base_folder, progress));
  written = touched.rows();
  return summary;
}

// The import's one transaction: the session rolls it back unless it commits, also when an
// allocation fails part-way. A labelled run reads the rows before it on a connection of its
// own, so only an unlabelled one may leave the log.
Result<ImportSummary> import_in_session(kvr_store::Store& store, const Records& records,
                                        const std::filesystem::path& base_folder,
                                        std::optional<std::string_view> label,
                                        const Progress* progress) {
  kvr_store::Import import =
      KVR_TRY(label ? kvr_store::Import::begin(store) : kvr_store::Import::begin_alone(store));
  kvr_store::HistoryMark mark;
  if (label) KVR_READ(mark, import.history_mark());
  TableRowids written;
  ImportSummary summary =
      KVR_TRY(write_watched(store, records, base_folder, label.has_value(), progress, written));
  if (label) KVR_TRY(fold_history(store, import, *label, mark, written));
  const std::vector<std::string>& warnings = records.data.warnings;
  summary.errors.insert(summary.errors.end(), warnings.begin(), warnings.end());
  KVR_TRY(import.commit());
  return summary;
}

// The transaction is rolled back whole when any step fails, its commit included.
Result<ImportSummary> run_records(kvr_store::Store& store, const Records& records,
                                  const std::filesystem::path& base_folder,
                                  std::optional<std::string_view> label, const Progress* progress) {
  KVR_TRY(check_cross_references(records.data));
  return detail::unless_out_of_memory(
      [&] { return import_in_session(store, records, base_folder, label, progress); },
      [] { return std::unexpected(MigrateError::plain(std::string(detail::OUT_OF_MEMORY))); });
}

Result<kvr_gedcom::GedcomData> read_gedcom_text(const std::filesystem::path& path) {
  auto bytes = kvr_core::file::read_whole(path);
  if (!bytes) {
    return std::unexpected(MigrateError::unreadable(
        path.string(), kvr_core::file::describe(bytes.error()), bytes.error()));
  }
  auto data = kvr_gedcom::read_gedcom(std::move(*bytes), false);
  if (!data) return std::unexpected(MigrateError::from(data.error()).reported_as(PLAIN));
  return std::move(*data);
}

}  // namespace

Result<kvr_gedcom::GedcomData> read_gedcom_file(const std::filesystem::path& path) {
  return detail::unless_out_of_memory(
      [&] { return read_gedcom_text(path); },
      [&] {
        return std::unexpected(MigrateError::unreadable(path.string(), detail::OUT_OF_MEMORY));
      });
}

std::filesystem::path media_folder(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  if (parent.empty() && !path.has_filename()) return ".";
  return parent;
}

std::string file_label(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  const bool normal = !name.empty() && name != "." && name != "..";
  return kvr_core::unicode::decode_lossy(normal ? name.native() : path.native());
}

Result<ImportSummary> run_import(kvr_store::Store& store, const kvr_gedcom::GedcomData& data,
                                 const std::filesystem::path& base_folder,
                                 std::optional<std::string_view> label, const Progress* progress) {
  return run_records(store, Records{data}, base_folder, label, progress);
}

Result<ImportSummary> run_import(kvr_store::Store& store, kvr_gedcom::GedcomData&& data,
                                 const std::filesystem::path& base_folder,
                                 std::optional<std::string_view> label, const Progress* progress) {
  return run_records(store, Records{data, &data}, base_folder, label, progress);
}

Result<ImportSummary> import_gedcom(kvr_store::Store& store, const std::filesystem::path& path,
                                    const Progress* progress) {
  kvr_gedcom::GedcomData data = KVR_TRY(read_gedcom_file(path));
  return run_import(store, std::move(data), media_folder(path), std::nullopt, progress);
}

Result<ImportSummary> merge_gedcom(kvr_store::Store& store, const std::filesystem::path& path,
                                   const Progress* progress) {
  kvr_gedcom::GedcomData data = KVR_TRY(read_gedcom_file(path));
  return run_import(store, std::move(data), media_folder(path), "Merge " + file_label(path),
                    progress);
}

}  // namespace kvr_migrate::gedcom
