#include "kvr_migrate/gedcom/write_records.hpp"

#include "gedcom/record_writer.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_migrate/relationships.hpp"
#include "kvr_store/bulk_load.hpp"
#include "kvr_store/savepoint.hpp"

namespace kvr_migrate::gedcom {

namespace {

// The steps in their order: later steps read the maps the earlier ones fill.
kvr_store::Result<void> write_all(kvr_store::Store& store, ImportState& state,
                                  const Progress* progress) {
  KVR_TRY(import_repositories(store, state));
  KVR_TRY(import_sources(store, state));
  for (const kvr_gedcom::SourceRef& citation : state.data.citations) {
    KVR_TRY(import_citations(store, state, citation, std::nullopt));
  }
  // Every person's cached columns go in with the person; nothing else of the import should
  // refresh them, and whatever does waits for the end of the people.
  store.defer_person_cache();
  auto individuals = import_individuals(store, state, progress);
  auto flushed = store.flush_person_cache();
  KVR_TRY(std::move(individuals));
  KVR_TRY(std::move(flushed));
  KVR_TRY(import_families(store, state, progress));
  KVR_TRY(import_unlinked_media(store, state));
  KVR_TRY(relationships::check_ancestor_cycles(store, state.summary.errors, state.persons,
                                               state.families));
  return finish_kept_gedcom(store, state);
}

}  // namespace

kvr_store::Result<ImportSummary> write_records(kvr_store::Store& store,
                                               const kvr_gedcom::GedcomData& data,
                                               const std::filesystem::path& base_folder,
                                               const Progress* progress) {
  // The caller rolls the whole transaction back on a failure, so the store's steps need no
  // savepoints of their own: two statements fewer for nearly every row.
  const kvr_store::WholeTransaction whole(store.db());
  // Every record becomes a new row, so the search index can take the new people at the end.
  const kvr_store::DeferredSearchIndex search = KVR_TRY(kvr_store::defer_search_index(store));
  ImportState state = KVR_TRY(start_import(data, base_folder));
  // Nothing reads the change log during the import; its rows go in many to a statement.
  store.defer_change_log();
  auto written = write_all(store, state, progress);
  auto logged = store.flush_change_log();
  KVR_TRY(std::move(written));
  KVR_TRY(std::move(logged));
  KVR_TRY(kvr_store::resume_search_index(store, search));
  state.summary.couples = state.couples.size();
  return std::move(state.summary);
}

}  // namespace kvr_migrate::gedcom
