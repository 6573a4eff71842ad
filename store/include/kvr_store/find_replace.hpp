// Find and replace across the tree's names, places, fact descriptions, notes and source titles,
// as a preview that writes nothing and an apply that writes the chosen matches as one undoable
// edit; and the row images that this and the other tree tools build their edits from.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kvr_store/history.hpp"

namespace kvr_store::tools {

// The rows of `table` (a name of the caller's own) whose ids are listed, as the images of one
// table; an empty list without a query when no id is given.
Result<std::vector<RowImage>> snapshot_ids(sqlite::Connection& db, std::string_view table,
                                           std::span<const std::int64_t> ids);

}  // namespace kvr_store::tools
