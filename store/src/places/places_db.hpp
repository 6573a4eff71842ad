// The steps of places that work on the connection, for the store's own sources.
#pragma once

#include "db/sqlite.hpp"
#include "history/history_db.hpp"
#include "kvr_store/places/places.hpp"

namespace kvr_store::places {

// The images of the applied "Merge places" entry `seq`; no such entry is the no-row error.
Result<MergeImages> merge_images(sqlite::Connection& db, std::int64_t seq);
// The rows now in the database under the ids of both images, table by table.
Result<RowImages> current_scope(sqlite::Connection& db, const RowImages& before,
                                const RowImages& after);
// Whether every row the merge touched is still as the merge left it.
Result<bool> merge_unchanged(sqlite::Connection& db, const RowImages& before,
                             const RowImages& after);
// The message when another place now holds a name that unmerging would bring back.
Result<std::optional<std::string>> merge_name_clash(sqlite::Connection& db,
                                                    const RowImages& before);

}  // namespace kvr_store::places
