// Lookups of the built-in fact types by tag for the reader's per-line tests.
#pragma once

#include <string_view>

#include "kvr_core/fact_types.hpp"

namespace kvr_gedcom::detail {

// Whether a built-in fact type has exactly this tag (letter case counts).
bool is_builtin_tag(std::string_view tag);
// Whether lines with this tag are couple facts by their class.
bool is_couple_tag(std::string_view tag);

}  // namespace kvr_gedcom::detail
