// Random version-4 UUIDs for tree ids, temporary file names and copied media names.
#pragma once

#include <string>

#include "kvr_store/error.hpp"

namespace kvr_store {

// A new random version-4 UUID in its lowercase hyphenated form.
Result<std::string> new_uuid_v4();

}  // namespace kvr_store
