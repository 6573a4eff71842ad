// Filling a new tree file fast, as an import into a new tree does. Between begin and finish the
// file keeps no rollback journal on disk and is never flushed, the person search index and the
// indexes the fill does not read are left out, and the page cache is large; finish builds the
// indexes once from the rows and puts the file back in its usual mode. The file is still not
// flushed then: its publication flushes it whole (Store::publish_in_place, beside its check).
//
// The caller must guarantee that the file is private to this one connection until finish: made
// by Store::create_kvr, not yet published at its final path, opened by nobody else. A crash or a
// failure in between may leave the file damaged, so the caller removes it when anything fails
// (finish included). Foreign keys are not enforced while it runs (nor their actions on delete):
// the fill adds rows, and the caller checks the whole file's keys before the tree is used.
// Both run outside a transaction; the rows go in inside the caller's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_store/db/store.hpp"

namespace kvr_store {

// The page size of a file made for a bulk load (Store::create_kvr). The fill is SQLite's
// B-tree inserts, most of them at the end of a table or of a run of equal index keys; pages
// twice SQLite's default split half as often and keep the trees shallower, so the fill does
// less B-tree work, while a later edit still writes few bytes a page.
inline constexpr int BULK_LOAD_PAGE_BYTES = 8192;

Result<void> begin_bulk_load(Store& store);
Result<void> finish_bulk_load(Store& store);

// Inside a bulk load, once the fill has written its people (their cached columns included):
// what finish would build for the people alone (their waiting indexes, the search index and
// the family order key) is built now, on the connection's writer thread when it runs, while
// the fill goes on with its other rows; any later write of a person keeps them up to date row
// by row, and finish leaves them be. Outside a bulk load it does nothing.
Result<void> finish_people_of_bulk_load(Store& store);

// For a long run of new people inside one transaction, as an import into an open tree is: the
// person search index waits and is brought up to date by one statement at the end, since a
// row-by-row update makes the index flush itself at every later statement of the transaction.
// Between the two the run may only add people (no earlier person is removed or renamed, nor
// are their dates changed); a rollback of the transaction puts the index back whole. Outside a
// transaction, or while the index is already left out (a bulk load), nothing waits.
struct DeferredTriggers {
  std::vector<std::string> triggers;  // the definitions to put back, from the file's schema
  std::int64_t last_person = 0;       // the last person they had written rows for
};
using DeferredSearchIndex = DeferredTriggers;
Result<DeferredSearchIndex> defer_search_index(Store& store);
Result<void> resume_search_index(Store& store, const DeferredSearchIndex& deferred);

// The same for the people list's family order key, which a row-by-row update keeps in a table
// of its own ordered by surname: each new person's key goes to a scattered place in it. Resumed,
// the new people's keys go in in the key's order. The same rules hold between the two.
using DeferredFamilyKey = DeferredTriggers;
Result<DeferredFamilyKey> defer_family_key(Store& store);
Result<void> resume_family_key(Store& store, const DeferredFamilyKey& deferred);

// For a run of new people inside one transaction that adds at least as many as the tree holds,
// as an import into a new or small tree does: the indexes a bulk load builds after its rows
// wait too (the run never reads them), and resume_indexes builds them once from the rows; a
// rollback of the transaction puts them back whole. A run into a larger tree keeps them, as
// does one in a bulk load, which left them out already.
struct DeferredIndexes {
  std::vector<std::string> definitions;  // from the file's schema
};
Result<DeferredIndexes> defer_indexes(Store& store, std::size_t people_added);
Result<void> resume_indexes(Store& store, const DeferredIndexes& deferred);

// For a long run of writes into a tree in WAL mode, inside one transaction: SQLite's small
// default page cache spills the run's pages to the log, and every page it reads again is looked
// up through the log's index, which grows with the transaction, so each row would cost more
// than the one before. The cache is widened for `records` records (it only takes what is used)
// and put back by restore_page_cache. A rollback journal on disk, which an import alone with
// the file takes instead of the log, is widened the same, for the index builds' sorting; a bulk
// load, which flushes nothing, keeps its cache.
struct WidenedPageCache {
  std::optional<std::int64_t> previous;  // the cache_size to put back, when widened
};
Result<WidenedPageCache> widen_page_cache(Store& store, std::size_t records);
Result<void> restore_page_cache(Store& store, const WidenedPageCache& widened);

}  // namespace kvr_store
