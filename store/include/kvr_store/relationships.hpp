// Couples and child links: the couple-type code, the marriage count of the tree statistics,
// and the one-time search for child links whose parent natures may sit on the wrong side.
// The people-and-relationships layer adds the rest of this module's operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvr_store/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::relationships {

// The setting whose presence means the search of upgrade_parent_natures has run.
inline constexpr std::string_view PARENT_NATURE_UPGRADE_SETTING =
    "genealogy:parent-nature-upgrade-0.2";

// The couple type code of a stored nature and status: the nature when it is a type code
// (trimmed, ASCII case folded), else "partner" for the status "partnered", else "spouse".
std::string couple_type(std::string_view nature, std::string_view status);

// Couples with both partners whose couple type is "spouse".
Result<std::int64_t> marriage_count(Store& store);

// Run by every open: once per tree, records the child links that an applied nature edit
// changed on one side only, against the parent's sex, for the user to review.
Result<void> upgrade_parent_natures(Store& store);

}  // namespace kvr_store::relationships
