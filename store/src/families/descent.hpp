// Walking the generations of the tree's parent links.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace kvr_store {

// Whether `parent` descends from `child` (the child itself included).
Result<bool> descends_from(sqlite::Connection& db, std::int64_t child, std::int64_t parent);

}  // namespace kvr_store
