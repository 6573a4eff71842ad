// The people list's family order kept with the open tree: a table of this connection alone
// holds each person's sort key (the surname position, the given name, the id) under an index,
// so that a page of the list is an index walk as the display order's is. The tree file keeps
// no trace of it, so other builds and older copies of the program read the file unchanged.
//
// Triggers of the connection keep the key in step with every write of person and name rows,
// whoever makes it (edits, merges, undo and redo, imports); a bulk load leaves it out and
// builds it once at the end, and so does an import's long run of writes into a new or small tree.
#pragma once

#include <string_view>

#include "kvr_store/sqlite.hpp"

namespace kvr_store {

// Builds the key from the tree's rows and starts keeping it.
Result<void> keep_family_order(sqlite::Connection& db);
// Stops keeping it and drops it, until keep_family_order runs again; true when it was kept.
// Inside a transaction, a rollback brings it back as it was.
Result<bool> drop_family_order(sqlite::Connection& db);

}  // namespace kvr_store
