#include "kvr_migrate/gedcom/write_records.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "gedcom/record_writer.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_migrate/relationships.hpp"
#include "kvr_store/db/import_session.hpp"

namespace kvr_migrate::gedcom {

namespace {

// The records whose rows an import writes, most of them several each.
std::size_t record_count(const kvr_gedcom::GedcomData& data) {
  return data.individuals.size() + data.families.size() + data.sources.size() + data.notes.size() +
         data.media.size();
}

// What the later steps read of an individual once the people are written: its
// cross-reference and its family links (the PEDI of each FAMC, the FAMS with their order).
void keep_family_links(kvr_gedcom::IndiRecord& person) {
  kvr_gedcom::IndiRecord links;
  links.xref = std::move(person.xref);
  links.famc = std::move(person.famc);
  links.fams = std::move(person.fams);
  links.spouse_order = std::move(person.spouse_order);
  person = std::move(links);
}

// The steps in their order: later steps read the maps the earlier ones fill. With `release`
// (the records themselves), the individuals keep only their family links once they are
// written, and both they and the families go once the families are written.
Result<void> write_all(kvr_store::Store& store, ImportState& state, const Progress* progress,
                       kvr_gedcom::GedcomData* release) {
  KVR_TRY(import_repositories(store, state));
  KVR_TRY(import_sources(store, state));
  for (const kvr_gedcom::SourceRef& citation : state.data.citations) {
    KVR_TRY(import_citations(store, state, citation, std::nullopt));
  }
  // Every person's cached columns go in with the person; nothing else of the import should
  // refresh them, and whatever does waits for the end of the people. The people, names, facts
  // and notes go in many to a statement; no step of theirs reads those tables.
  store.defer_person_cache();
  store.defer_new_rows();
  auto individuals = import_individuals(store, state, progress);
  auto held = store.flush_new_rows();
  auto flushed = store.flush_person_cache();
  KVR_TRY(std::move(individuals));
  KVR_TRY(std::move(held));
  KVR_TRY(std::move(flushed));
  if (release) std::ranges::for_each(release->individuals, keep_family_links);
  // The families read people (a duplicate's message) but not the facts and notes they add.
  store.defer_new_rows();
  auto families = import_families(store, state, progress);
  auto family_rows = store.flush_new_rows();
  KVR_TRY(std::move(families));
  KVR_TRY(std::move(family_rows));
  // The later steps work from the maps alone.
  if (release) {
    release->individuals = std::vector<kvr_gedcom::IndiRecord>();
    release->families = std::vector<kvr_gedcom::FamRecord>();
  }
  KVR_TRY(import_unlinked_media(store, state));
  KVR_TRY(relationships::check_ancestor_cycles(store, state.summary.errors, state.persons,
                                               state.families));
  return finish_kept_gedcom(store, state);
}

// `write` as the import's long run of writes. The store hands the writes' own failure back
// as it was given; the one it stood for comes back in its place, with its kind.
template <typename Write>
Result<void> run_writes(kvr_store::Store& store, const kvr_gedcom::GedcomData& data,
                        Write&& write) {
  std::optional<MigrateError> failed;
  auto as_store_error = [](const MigrateError& error) {
    const kvr_store::StoreError* store_error = error.store_error();
    return store_error ? *store_error : kvr_store::StoreError::message_text(error.detail());
  };
  auto ran = kvr_store::run_import_writes(store, record_count(data), data.individuals.size(),
                                          [&]() -> kvr_store::Result<void> {
                                            auto written = write();
                                            if (written) return {};
                                            failed = std::move(written.error());
                                            return std::unexpected(as_store_error(*failed));
                                          });
  if (!ran && failed && ran.error() == as_store_error(*failed)) {
    return std::unexpected(std::move(*failed));
  }
  return ran;
}

// The steps as the import's long run of writes, and with `release` what of the records is no
// longer read released.
Result<ImportSummary> write_run(kvr_store::Store& store, const kvr_gedcom::GedcomData& data,
                                const std::filesystem::path& base_folder, const Progress* progress,
                                kvr_gedcom::GedcomData* release) {
  ImportState state = KVR_TRY(start_import(data, base_folder));
  KVR_TRY(run_writes(store, data, [&] { return write_all(store, state, progress, release); }));
  state.summary.couples = state.couples.size();
  return std::move(state.summary);
}

}  // namespace

Result<ImportSummary> write_records(kvr_store::Store& store, const kvr_gedcom::GedcomData& data,
                                    const std::filesystem::path& base_folder,
                                    const Progress* progress) {
  return write_run(store, data, base_folder, progress, nullptr);
}

Result<ImportSummary> write_and_release_records(kvr_store::Store& store,
                                                kvr_gedcom::GedcomData& data,
                                                const std::filesystem::path& base_folder,
                                                const Progress* progress) {
  return write_run(store, data, base_folder, progress, &data);
}

}  // namespace kvr_migrate::gedcom
