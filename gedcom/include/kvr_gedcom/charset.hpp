// Turning the bytes of a GEDCOM file into text: a byte-order mark decides first (UTF-8,
// UTF-16LE, UTF-16BE), then the header's CHAR line (ANSEL has its own converter), and anything
// else is read as UTF-8. Unreadable bytes become U+FFFD; only broken UTF-16 fails.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kvr_gedcom/error.hpp"

namespace kvr_gedcom {

// The whole file as UTF-8 text, without its byte-order mark; fails only with
// GedcomError::Charset "invalid UTF-16LE" or "invalid UTF-16BE".
std::expected<std::string, GedcomError> decode(std::string_view bytes);

// Whether `decode` gives the bytes exactly as they are (UTF-8 without a byte-order mark), so
// that they can be read where they lie.
bool decodes_unchanged(std::string_view bytes);

// ANSEL (ANSI Z39.47) bytes as UTF-8 text in NFC; diacritics, which ANSEL writes before their
// letter, follow it; unassigned bytes become U+FFFD.
std::string ansel_to_unicode(std::string_view bytes);

}  // namespace kvr_gedcom
