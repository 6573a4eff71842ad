// Sound-alike codes for surnames: American Soundex with its H/W rule, reading Latin-1 accented
// letters as their base letters. Name prefixes such as "Van" are kept.
#pragma once

#include <string>
#include <string_view>

namespace kvr_core::phonetic {

// One letter A-Z and three digits ("R163"), or empty text when the name holds no letter that
// counts (digits, punctuation and letters outside Latin-1 are ignored). Never fails.
std::string soundex(std::string_view name);

}  // namespace kvr_core::phonetic
