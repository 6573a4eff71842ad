// Bringing a GEDCOM file into an open tree as one transaction: the file's cross-references are
// checked before anything is written, the record writer runs inside BEGIN IMMEDIATE … COMMIT,
// and any failure rolls everything back. A labelled run turns the whole import into one undo
// entry of kind "import" in place of the row history its writes left.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_migrate/progress.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// The whole file read, decoded and mapped into records. Failures: "cannot read <path>:
// <system error>", "io/charset error: …", "parse error: …".
Result<kvr_gedcom::GedcomData> read_gedcom_file(const std::filesystem::path& path);

// The folder relative media names of a file at `path` are read against: its parent, or "."
// when it has none.
std::filesystem::path media_folder(const std::filesystem::path& path);

// The file's last name as text (invalid UTF-8 replaced), or the whole path when it has none.
std::string file_label(const std::filesystem::path& path);

// Writes `data` into the tree in one transaction, which the store must not have open. With a
// label, the run leaves exactly one undo entry (none when it changed nothing). The writer's
// messages come first in the summary's errors, then the data's warnings.
Result<ImportSummary> run_import(kvr_store::Store& store, const kvr_gedcom::GedcomData& data,
                                 const std::filesystem::path& base_folder,
                                 std::optional<std::string_view> label,
                                 const Progress* progress = nullptr);
// The same for records handed over: the writer releases what it no longer reads of them as it
// goes (see write_and_release_records), so that a large file's records are not all held to the
// end of the transaction.
Result<ImportSummary> run_import(kvr_store::Store& store, kvr_gedcom::GedcomData&& data,
                                 const std::filesystem::path& base_folder,
                                 std::optional<std::string_view> label,
                                 const Progress* progress = nullptr);

// The file imported without an undo entry of its own.
Result<ImportSummary> import_gedcom(kvr_store::Store& store, const std::filesystem::path& path,
                                    const Progress* progress = nullptr);

// The file imported as one undo entry labelled "Merge <file name>".
Result<ImportSummary> merge_gedcom(kvr_store::Store& store, const std::filesystem::path& path,
                                   const Progress* progress = nullptr);

}  // namespace kvr_migrate::gedcom
