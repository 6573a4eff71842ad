/*
 * Lists archives, previews files handed in for import, and carries the import out. A preview
 * leaves its records in the state's kept_preview, and migration_create hands that same slot to the
 * migrator together with the hash the preview showed. A new tree is written to disk first, then
 * opened and installed in the window; an import into the open tree only has its change announced.
 */
#include "trees/migration_commands.hpp"

#include <fmt/format.h>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/db/verified_open.hpp"
#include "kvr_zip/reader.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "trees/tree_life_cycle.hpp"
#include "trees/tree_work.hpp"

namespace kivora_app::commands {

namespace fs = std::filesystem;

namespace {

void ftm_rejected(AppHandle& app, std::string_view kind) {
  std::string props;
  kvr_core::json::ObjectWriter(props).field("kind", kind);
  telemetry::track(app, "ftm_file_rejected", props);
}

}  // namespace

Reply<ArchiveInfo> archive_info(const std::string& path) {
  auto archive = kvr_zip::ZipArchive::open(path);
  if (!archive) {
    // An I/O failure is worded here so that it names the path; other errors keep the reader's own
    // message.
    if (const auto* io = archive.error().get<kvr_zip::ZipError::Io>()) {
      return std::unexpected(fmt::format("cannot read {}: {}", path, io->text));
    }
    return std::unexpected(archive.error().message());
  }
  return archive_listing(archive->entries());
}

Reply<kvr_migrate::MigrationPreview> migration_preview(const std::string& path, AppHandle& app) {
  // The records read are kept for the new tree the workspace makes from them next.
  AppState* state = app.state();
  // Without a state there is no slot to keep the records in, so the preview runs without one.
  auto preview =
      state ? kvr_migrate::preview(path, state->kept_preview) : kvr_migrate::preview(path);
  if (!preview) return std::unexpected(preview.error().message());
  const auto& source = preview->source_format;
  // The preview is still returned for these files. A ZIP with both has_ftm and has_gedcom set
  // sends no event.
  if (source.get<kvr_migrate::FtmTreeFile>() != nullptr) {
    ftm_rejected(app, "tree");
  } else if (const auto* zip = source.get<kvr_migrate::ZipFile>();
             zip != nullptr && zip->has_ftm && !zip->has_gedcom) {
    ftm_rejected(app, "backup");
  }
  return std::move(*preview);
}

Reply<workspaces::MigrationResult> migration_create(const std::string& path,
                                                    const std::string& dest_path,
                                                    const std::string& expected_sha256,
                                                    AppState& state, AppHandle& app) {
  // The folder has to be there before the migrator writes into it. A failure here returns before
  // any import event is sent.
  KVR_TRY(documents::prepare_parent(dest_path));
  auto report = kvr_migrate::migrate_to_new(path, dest_path, expected_sha256, state.kept_preview);
  if (!report) {
    telemetry::gedcom_import_failed(app, telemetry::ImportKind::NewTree, path);
    return std::unexpected(report.error().message());
  }
  // The migration verified the copy it published a moment ago; reading the whole file again
  // would find the same.
  auto store = KVR_TRY(as_text(kvr_store::open_verified_kvr(dest_path)));
  // The success event waits for this step, as it needs the installed tree's counts; a tree written
  // but not opened or installed sends neither import event from here.
  auto tree = KVR_TRY(install_tree(state, app, std::move(store), dest_path));
  telemetry::gedcom_imported(app, telemetry::ImportKind::NewTree, path, tree.stats.persons,
                             tree.stats.citations,
                             report->import ? report->import->errors.size() : 0);
  // The moves come last because the event above still reads both values; validation keeps its
  // default sentence.
  return workspaces::MigrationResult{std::move(tree), std::move(*report)};
}

Reply<kvr_migrate::MigrationImport> migration_execute(const std::string& path, AppState& state,
                                                      AppHandle& app) {
  auto report = migration_execute_in_tree(state, path);
  if (report) changed(app);
  return report;
}

}  // namespace kivora_app::commands
