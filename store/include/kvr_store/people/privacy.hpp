// Which people of a tree count as living, and the name shown in place of a living person's
// names. The privatized mode itself (the objects that hide these people and refuse writes) is
// part of Store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::privacy {

// The sort key of today (YYYY-MM-DD) less `years` years, in the form of a fact's date sort
// key. A year that cannot be read counts as 2000, a missing month or day as "01".
std::string cutoff_key(std::string_view today, int years);

// The ids of the people who count as living on `today` (YYYY-MM-DD): born within 120 years
// with no sign of death, or, when their own facts decide nothing, married to a first spouse
// or child of preferred parents who is living by their own facts. Only reads the tree.
Result<std::unordered_set<std::int64_t>> living_people(Store& store, std::string_view today);

// Given name "Living" with the surname of the preferred name (else the first), nothing else.
kvr_core::model::PersonName living_name(const std::vector<kvr_core::model::PersonName>& names);

}  // namespace kvr_store::privacy
