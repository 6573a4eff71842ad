// The records a GEDCOM export writes and its preview counts: the whole tree collected, then, in
// a fixed order, the tree's Privatize File mode, the people of the scope, private media
// descriptions, notes and kept NOTE lines, and the content and scope options. The export's
// warnings go into the data's `warnings`. Reads only.
#pragma once

#include "kvr_gedcom/records.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_migrate::gedcom {

// Fails with the store's or SQLite's message; nothing partial is returned.
Result<kvr_gedcom::GedcomData> prepare_export(kvr_store::Store& store,
                                              const ExportOptions& options);

}  // namespace kvr_migrate::gedcom
