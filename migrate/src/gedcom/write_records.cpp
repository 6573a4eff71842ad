#include "kvr_migrate/gedcom/write_records.hpp"

#include "gedcom/record_writer.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_migrate/relationships.hpp"
#include "kvr_store/bulk_load.hpp"
#include "kvr_store/savepoint.hpp"

namespace kvr_migrate::gedcom {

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
  // Later steps read the maps the earlier ones fill.
  KVR_TRY(import_repositories(store, state));
  KVR_TRY(import_sources(store, state));
  for (const kvr_gedcom::SourceRef& citation : data.citations) {
    KVR_TRY(import_citations(store, state, citation, std::nullopt));
  }
  // Each person's cached columns are computed once, after all of their names and facts; the
  // families' messages read the names.
  store.defer_person_cache();
  auto individuals = import_individuals(store, state, progress);
  auto flushed = store.flush_person_cache();
  KVR_TRY(std::move(individuals));
  KVR_TRY(std::move(flushed));
  KVR_TRY(import_families(store, state, progress));
  KVR_TRY(import_spouse_orders(store, state));
  KVR_TRY(import_unlinked_media(store, state));
  KVR_TRY(relationships::check_ancestor_cycles(store, state.summary.errors, state.persons,
                                               state.families));
  KVR_TRY(finish_kept_gedcom(store, state));
  KVR_TRY(kvr_store::resume_search_index(store, search));
  state.summary.couples = state.couples.size();
  return std::move(state.summary);
}

}  // namespace kvr_migrate::gedcom
