// Random identifiers of trees, people and media items.
#pragma once

#include <string>

#include "kvr_store/error.hpp"

namespace kvr_store {

// A random version-4 UUID in its lowercase hyphenated form of 36 characters.
Result<std::string> new_uuid_v4();

}  // namespace kvr_store
