// Writing a read GEDCOM file into the open tree: repositories, sources and citations, people
// with their names, facts, notes and media, families as couples with their children and the
// spouse order, the media nothing pointed to, the ancestor-cycle check and the kept GEDCOM.
// Every record becomes a new row, also in a merge. Runs inside the import's transaction, which
// the caller begins and ends; a failure leaves the rollback to it.
#pragma once

#include <filesystem>

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_migrate/import_summary.hpp"
#include "kvr_migrate/progress.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

Result<ImportSummary> write_records(kvr_store::Store& store, const kvr_gedcom::GedcomData& data,
                                    const std::filesystem::path& base_folder,
                                    const Progress* progress = nullptr);

// The same for records the caller hands over, so that a large file's records are not all held
// to the end: once the people are written, each individual keeps only its cross-reference and
// its family links, and once the families are written `data.individuals` and `data.families`
// are emptied. The rows written are the same; everything else of `data` stays as it was.
Result<ImportSummary> write_and_release_records(kvr_store::Store& store,
                                                kvr_gedcom::GedcomData& data,
                                                const std::filesystem::path& base_folder,
                                                const Progress* progress = nullptr);

}  // namespace kvr_migrate::gedcom
