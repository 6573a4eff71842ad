// Random identifiers of trees, people and media items.
#pragma once

#include <string>
#include <string_view>

#include "kvr_store/db/error.hpp"

namespace kvr_store {

// A random version-4 UUID in its lowercase hyphenated form of 36 characters.
Result<std::string> new_uuid_v4();

// Whether `text` has that form: 36 characters, lower-case hexadecimal digits with hyphens after
// the 8th, 12th, 16th and 20th digit (any version).
bool is_uuid_text(std::string_view text);

}  // namespace kvr_store
