/*
 * Runs imports, exports, migrations and backups on the calling window's open store. Each body goes
 * through with_tree, which hands it the store or fails before the work starts, and the work's own
 * error comes back as text. Import and merge share one path: run_import measures the tree around
 * the importer, and import_reported turns the outcome into a usage event. The automatic backup
 * commands add the tree's path through with_tree_path and read the preferences and past backups
 * from `state.recent`.
 */
#include "trees/tree_work.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_transaction.hpp"
#include "trees/documents.hpp"

namespace kivora_app::commands {

namespace fs = std::filesystem;

namespace {

using Importer = kvr_migrate::Result<kvr_migrate::ImportSummary> (*)(kvr_store::Store&,
                                                                     const fs::path&,
                                                                     const kvr_migrate::Progress*);

// What an import added, for its usage event.
struct Imported {
  kvr_migrate::ImportSummary summary;
  // The net change of the tree, not the number in the file: 120 people before and 150 after give
  // 30.
  std::int64_t people = 0;
  std::int64_t citations = 0;
};

Reply<Imported> run_import(AppState& state, Importer importer, const fs::path& path,
                           const kvr_migrate::Progress* progress) {
  // Both readings and the import happen in one with_tree call, so the difference belongs to this
  // import and not to other work on the tree.
  return with_tree(state, [&](kvr_store::Store& store) -> Reply<Imported> {
    // Unreadable statistics cost only the event's numbers, never the import.
    auto before = store.stats();
    auto summary = KVR_TRY(as_text(importer(store, path, progress)));
    auto after = store.stats();
    Imported imported{std::move(summary)};
    // One reading alone gives no difference, so both must have succeeded.
    if (before && after) {
      imported.people = after->persons - before->persons;
      imported.citations = after->citations - before->citations;
    } else {
      // `citations` keeps its 0 here.
      imported.people = static_cast<std::int64_t>(imported.summary.individuals);
    }
    return imported;
  });
}

// The steps import and merge share; the usage events go out after the lock is released.
Reply<kvr_migrate::ImportSummary> import_reported(AppState& state, AppHandle& app,
                                                  telemetry::ImportKind kind, const fs::path& path,
                                                  Importer importer,
                                                  const kvr_migrate::Progress* progress) {
  auto imported = run_import(state, importer, path, progress);
  // Covers a failure of with_tree as well as one of the importer, since both arrive as the same
  // error.
  if (!imported) {
    telemetry::gedcom_import_failed(app, kind, path);
    return std::unexpected(std::move(imported.error()));
  }
  // A finished import counts as a success even when its summary lists errors; their number goes
  // into the event. The summary is moved out only afterwards, because this call still reads it.
  telemetry::gedcom_imported(app, kind, path, imported->people, imported->citations,
                             imported->summary.errors.size());
  return std::move(imported->summary);
}

}  // namespace

Reply<kvr_migrate::ImportSummary> import_gedcom_in_tree(AppState& state, AppHandle& app,
                                                        telemetry::ImportKind kind,
                                                        const fs::path& path,
                                                        const kvr_migrate::Progress* progress) {
  // The function passed here decides between import and merge. `kind` only goes to the usage
  // events, so the caller has to choose it to match.
  return import_reported(state, app, kind, path, &kvr_migrate::gedcom::import_gedcom, progress);
}

Reply<kvr_migrate::ImportSummary> merge_gedcom_in_tree(AppState& state, AppHandle& app,
                                                       telemetry::ImportKind kind,
                                                       const fs::path& path,
                                                       const kvr_migrate::Progress* progress) {
  return import_reported(state, app, kind, path, &kvr_migrate::gedcom::merge_gedcom, progress);
}

Reply<kvr_migrate::gedcom::ExportSummary> export_gedcom_in_tree(
    AppState& state, const std::string& path, bool gedcom7,
    const kvr_migrate::gedcom::ExportOptions& options) {
  return with_tree(
      state, [&](kvr_store::Store& store) -> Reply<kvr_migrate::gedcom::ExportSummary> {
        // Done inside with_tree, so that no folder is created when no tree is open. A folder that
        // cannot be prepared ends the export before anything is written.
        KVR_TRY(documents::prepare_parent(path));
        return as_text(kvr_migrate::gedcom::export_gedcom_with(store, path, gedcom7, options));
      });
}

Reply<kvr_migrate::gedcom::ExportSummary> preview_export_in_tree(
    AppState& state, const kvr_migrate::gedcom::ExportOptions& options) {
  return with_tree(state, [&](kvr_store::Store& store) {
    // Takes the same options as the real export but no path, so there is no folder to prepare.
    return as_text(kvr_migrate::gedcom::preview_export(store, options));
  });
}

Reply<kvr_migrate::MigrationImport> migration_execute_in_tree(
    AppState& state, const fs::path& path, const kvr_migrate::Progress* progress) {
  return with_tree(state, [&](kvr_store::Store& store) -> Reply<kvr_migrate::MigrationImport> {
    auto imported = kvr_migrate::migrate(store, path, progress);
    if (!imported) return std::unexpected(imported.error().message());
    return std::move(*imported);
  });
}

Reply<backup::Manifest> backup_create_in_tree(AppState& state, const fs::path& output,
                                              bool include_media) {
  return with_tree(state, [&](kvr_store::Store& store) -> Reply<backup::Manifest> {
    // Read while the tree is held, so the path and the store belong to the same tree.
    const fs::path tree_path = KVR_TRY(held_path(state));
    KVR_TRY(documents::prepare_parent(output));
    // Kept as a whole instead of being unwrapped with KVR_TRY, which would return on a failed
    // backup before it could be recorded. A missing tree path or an output folder that cannot be
    // prepared has already returned above and leaves no record.
    auto outcome = backup::create_backup_as(store, tree_path, output, include_media, false);
    auto_backup::record_manual_backup(state, kvr_core::unicode::decode_lossy(output.string()),
                                      outcome);
    return outcome;
  });
}

}  // namespace kivora_app::commands

namespace kivora_app::documents {

std::vector<std::string> paths_to_strings(std::span<const std::filesystem::path> paths) {
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  // Where ill-formed bytes were replaced, the text no longer names the file, so it is for showing
  // and not for opening.
  for (const auto& path : paths) texts.push_back(kvr_core::unicode::decode_lossy(path.string()));
  return texts;
}

}  // namespace kivora_app::documents

namespace kivora_app::auto_backup {

namespace {

// The body of a backup run under the document lock, given the tree's path.
template <typename F>
auto with_tree_path(AppState& state, F&& body) {
  // The return type is taken from the body's own, so that the early return for a missing path and
  // the body's result agree. The empty braces stand in for the path only to name that type;
  // nothing is called.
  return commands::with_tree(state, [&](kvr_store::Store& store) -> decltype(body(store, {})) {
    const std::filesystem::path tree_path = KVR_TRY(commands::held_path(state));
    return body(store, tree_path);
  });
}

}  // namespace

Reply<std::optional<recent::BackupRecord>> auto_backup_tick_in_tree(AppState& state) {
  return with_tree_path(
      state,
      [&](kvr_store::Store& store,
          const std::filesystem::path& tree_path) -> Reply<std::optional<recent::BackupRecord>> {
        // No reason is passed, so a backup runs only when it is due. An empty record is a normal
        // result here, unlike in auto_backup_now_in_tree.
        return auto_backup_if_due(state, store, tree_path, false, std::nullopt);
      });
}

Reply<recent::BackupRecord> auto_backup_now_in_tree(AppState& state) {
  return with_tree_path(state,
                        [&](kvr_store::Store& store,
                            const std::filesystem::path& tree_path) -> Reply<recent::BackupRecord> {
                          {
                            // Checked first so that a missing folder gets its own message instead
                            // of the general one below. The block ends the hold on `recent` before
                            // the backup starts, which is given the same state.
                            auto recent = state.recent.lock();
                            if (recent.poisoned())
                              return std::unexpected(std::string(windows::STATE_POISONED));
                            if (!recent->folder())
                              return std::unexpected(std::string("App data folder unavailable"));
                          }
                          auto record = auto_backup_if_due(state, store, tree_path, false, "now");
                          // Being asked for directly, a run without a record is an error.
                          if (!record) return std::unexpected(std::string("Backup did not run"));
                          return std::move(*record);
                        });
}

Reply<TreeBackupState> backup_status_in_tree(AppState& state) {
  return with_tree_path(state,
                        [&](kvr_store::Store& store,
                            const std::filesystem::path& tree_path) -> Reply<TreeBackupState> {
                          TreeBackupState out;
                          // This text is also the key for the backup_status lookup below, so both
                          // must use the same decoded form.
                          out.tree_path = kvr_core::unicode::decode_lossy(tree_path.string());
                          {
                            // A poisoned `recent` fails the whole reply, whereas an unreadable
                            // tree id only leaves `tree_id` absent.
                            auto recent = state.recent.lock();
                            if (recent.poisoned())
                              return std::unexpected(std::string(windows::STATE_POISONED));
                            out.prefs = AutoBackupPrefs::from_map(recent->user_preferences());
                            out.status = recent->backup_status(out.tree_path);
                            if (auto id = store.get_metadata("tree_id"))
                              out.tree_id = id->value_or("unknown");
                          }
                          return out;
                        });
}

}  // namespace kivora_app::auto_backup
