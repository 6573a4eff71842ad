// The mode every tree connection works in; a bulk load leaves it for a while and comes back.
#pragma once

#include <string_view>

namespace kvr_store {

inline constexpr std::string_view CONNECTION_MODE =
    "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";

}  // namespace kvr_store
