// The undoable replacement of a list that a tree keeps as one JSON text in a setting row.
#pragma once

#include <string_view>

#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;

// Stores `json_text` under the setting `name` (one of the store's fixed names) when `has_items`,
// else removes the row, as one undoable edit labelled `label`; the journal gets an entry only
// when the row changed.
Result<void> replace_list_setting(Store& store, std::string_view label, std::string_view name,
                                  bool has_items, std::string_view json_text);

}  // namespace kvr_store
