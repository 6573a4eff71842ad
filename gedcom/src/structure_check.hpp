// What a lenient reading passes over in silence, said as warnings for the import to report:
// lines that are no GEDCOM lines, levels that skip a level, cross-references used twice or not
// closed, pointers to no record, and people who are their own ancestors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom::detail {

// The warnings of a decoded text (numbered as its lines), then of the records read from it.
std::vector<std::string> structure_warnings(std::string_view text);
std::vector<std::string> ancestry_warnings(const GedcomData& data);

}  // namespace kvr_gedcom::detail
