// The people list's family order kept with the open tree: a table of this connection alone
// holds each person's sort key (the surname position, the given name, the id) under an index,
// so that a page of the list is an index walk as the display order's is. The tree file keeps
// no trace of it, so other builds and older copies of the program read the file unchanged.
//
// The key is built when the list first asks for the family order, not when the tree opens: a
// tree of 100,000 people takes some hundred milliseconds to fill it. From then on triggers of
// the connection keep it in step with every write of person and name rows, whoever makes it
// (edits, merges, undo and redo, imports). A bulk load, and an import's long run of writes into
// a new or small tree, drop it instead, and the next family page builds it again.
#pragma once

#include <string_view>

#include "db/sqlite.hpp"

namespace kvr_store {

// Builds the key from the tree's rows and starts keeping it, unless it is kept already.
Result<void> keep_family_order(sqlite::Connection& db);
// Stops keeping it and drops it, until keep_family_order runs again. Inside a transaction, a
// rollback brings it back as it was.
Result<void> drop_family_order(sqlite::Connection& db);

}  // namespace kvr_store
