// The country of a new place, from the offline gazetteer.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvr_store {

// The two-letter code of the first part, from the last to the first, that names a country.
std::optional<std::string> country_code_of_parts(const std::vector<std::string>& parts);

}  // namespace kvr_store
