// Entry names are bytes; they become text with each ill-formed UTF-8 sequence replaced.
#pragma once

#include <string>
#include <string_view>

namespace kvr_zip {

// Replaces each maximal ill-formed subpart by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace kvr_zip
