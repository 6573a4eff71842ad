// The long-running commands that move GEDCOM between a file and the calling window's tree:
// merging or importing a file into it, and counting or writing an export of it. Each runs in
// the asynchronous frame with the calling window's label set.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_migrate/gedcom/export_gedcom.hpp"
#include "kvr_migrate/gedcom/export_options.hpp"
#include "kvr_migrate/import_summary.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// Only exactly "7" or "7.0" asks for GEDCOM 7.0; every other text gives 5.5.1.
bool gedcom7_requested(std::string_view version);

// The file's records added to the open tree, which then counts as changed. Success and failure
// ("no tree is open" too) each send their usage event.
Reply<kvr_migrate::ImportSummary> merge_gedcom(const std::string& path, AppState& state,
                                               AppHandle& app);
Reply<kvr_migrate::ImportSummary> import_gedcom(const std::string& path, AppState& state,
                                                AppHandle& app);

// What an export with these options would write; nothing is written.
Reply<kvr_migrate::gedcom::ExportSummary> preview_export(
    const kvr_migrate::gedcom::ExportOptions& options, AppState& state);
// Writes a new GEDCOM file, never replacing one; a success sends "gedcom_exported". The tree
// is not changed.
Reply<kvr_migrate::gedcom::ExportSummary> export_gedcom(
    const std::string& path, const std::string& version,
    const kvr_migrate::gedcom::ExportOptions& options, AppState& state, AppHandle& app);

}  // namespace kivora_app::commands
