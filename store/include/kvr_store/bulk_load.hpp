// Filling a new tree file fast, as an import into a new tree does. Between begin and finish the
// file keeps no rollback journal on disk and is never flushed, the person search index and the
// indexes the fill does not read are left out, and the page cache is large; finish builds the
// indexes once from the rows and puts the file back in its usual mode.
//
// The caller must guarantee that the file is private to this one connection until finish: made
// by Store::create_kvr, not yet published at its final path, opened by nobody else. A crash or a
// failure in between may leave the file damaged, so the caller removes it when anything fails
// (finish included). Both run outside a transaction; the rows go in inside the caller's own.
#pragma once

#include "kvr_store/store.hpp"

namespace kvr_store {

Result<void> begin_bulk_load(Store& store);
Result<void> finish_bulk_load(Store& store);

}  // namespace kvr_store
