// Whether a DATE value is a date of GEDCOM 5.5.1's or 7.0's grammar, for a text the writer
// cannot read in full and must either keep as it stands or write as a phrase.
#pragma once

#include <string_view>

namespace kvr_gedcom::detail {

bool is_gedcom551_date(std::string_view text);
bool is_gedcom7_date(std::string_view text);

}  // namespace kvr_gedcom::detail
