// Opening a tree document that this process has just written and verified whole, such as the
// published copy of a new tree: its kind and schema version are checked as Store::open_kvr
// checks them, but the file is not read through again for its integrity and foreign keys.
#pragma once

#include <filesystem>
#include <string>

#include "kvr_store/db/store.hpp"

namespace kvr_store {

// The application id and schema version checks of Store::validate_kvr, with its messages.
Result<void> check_kvr_kind(const std::filesystem::path& path);

// The validation's sentence for a file that is not a Kivora tree.
std::string not_a_tree_message(const std::filesystem::path& path);

// Store::open_kvr without the integrity pass.
Result<Store> open_verified_kvr(const std::filesystem::path& path);

}  // namespace kvr_store
