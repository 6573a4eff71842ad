/*
 * Passes each GEDCOM command on to the matching function for the open tree and adds what follows a
 * success: a merge or import announces the change, an export sends its usage event. Nothing is
 * kept between calls, and a failure goes back to the caller as it came.
 */
#include "trees/gedcom_exchange_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/tree_work.hpp"

namespace kivora_app::commands {

namespace {

using Summary = Reply<kvr_migrate::ImportSummary>;

// Announces only when the reply holds a summary; an error passes through without an announcement.
Summary with_change(Summary summary, AppHandle& app) {
  if (summary) changed(app);
  return summary;
}

}  // namespace

bool gedcom7_requested(std::string_view version) { return version == "7" || version == "7.0"; }

Summary merge_gedcom(const std::string& path, AppState& state, AppHandle& app) {
  return with_change(merge_gedcom_in_tree(state, app, telemetry::ImportKind::Merge, path), app);
}

Summary import_gedcom(const std::string& path, AppState& state, AppHandle& app) {
  return with_change(import_gedcom_in_tree(state, app, telemetry::ImportKind::Import, path), app);
}

Reply<kvr_migrate::gedcom::ExportSummary> preview_export(
    const kvr_migrate::gedcom::ExportOptions& options, AppState& state) {
  return preview_export_in_tree(state, options);
}

Reply<kvr_migrate::gedcom::ExportSummary> export_gedcom(
    const std::string& path, const std::string& version,
    const kvr_migrate::gedcom::ExportOptions& options, AppState& state, AppHandle& app) {
  // Decided once so that the file and the usage event agree: "7" is reported as "7.0", while
  // "7.0.1" is reported as "5.5.1".
  const bool gedcom7 = gedcom7_requested(version);
  auto summary = export_gedcom_in_tree(state, path, gedcom7, options);
  if (summary) {
    std::string props;
    kvr_core::json::ObjectWriter(props)
        .field("gedcom_version", gedcom7 ? "7.0" : "5.5.1")
        .field("people", summary->individuals);
    telemetry::track(app, "gedcom_exported", props);
  }
  return summary;
}

}  // namespace kivora_app::commands
