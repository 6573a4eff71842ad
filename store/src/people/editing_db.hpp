// The steps of editing that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/people/editing.hpp"

namespace kvr_store::editing {

// Everything that belongs to the person: its row and names; the child links where it is the
// child, then those of its couples' children (a row matching both listed twice); its couples
// and their facts and its own; their kept GEDCOM data; what is attached to any of them; and the
// citations they cite (no `citation` table when there are none).
Result<RowImages> person_snapshot(sqlite::Connection& db, std::int64_t person_id);

// The couple's row, its child links and its kept GEDCOM data (empty lists for no couple).
Result<RowImages> couple_snapshot(sqlite::Connection& db, std::int64_t couple_id);

}  // namespace kvr_store::editing
