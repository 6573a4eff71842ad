// Turning the bytes of a GEDCOM file into text: a byte-order mark decides first (UTF-8,
// UTF-16LE, UTF-16BE), then the zero bytes of UTF-16 without one, then the header's CHAR line
// (ANSEL has its own converter; ANSI and IBMPC are Windows-1252 and code page 437 when the
// bytes are no valid UTF-8), and anything else is read as UTF-8. Unreadable bytes become
// U+FFFD; only broken UTF-16 fails.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kvr_gedcom/error.hpp"

namespace kvr_gedcom {

struct DecodedText {
  std::string text;
  // When the file is read in another set than its header declares, the sentence that says so
  // (naming both), for the import to report.
  std::optional<std::string> warning;
  // When the text held NUL bytes, which it no longer holds (no GEDCOM line may have one, and
  // no written file should get one), the sentence saying how many and the line of the first.
  std::optional<std::string> nul_warning;
};

// The whole file as UTF-8 text, without its byte-order mark and its NUL bytes; fails only with
// GedcomError::Charset "invalid UTF-16LE" or "invalid UTF-16BE".
Result<DecodedText> decode_text(std::string_view bytes);
Result<std::string> decode(std::string_view bytes);

// The text `decode` gives, as a view of `bytes`, when that text is the bytes themselves but
// for a byte-order mark (UTF-8, with or without one, and no NUL), so that it can be read where it lies;
// `charset_warning` is then the warning `decode_text` would give.
std::optional<std::string_view> unchanged_text(std::string_view bytes);
std::optional<std::string> charset_warning(std::string_view bytes);

// When the file is read as UTF-8 (its header says so, or says nothing else) and bytes of it
// are none (Latin-1 letters, say), each of which became U+FFFD: the sentence saying how many
// and the line of the first, for the import to report once.
std::optional<std::string> replaced_bytes_warning(std::string_view bytes);


// ANSEL (ANSI Z39.47) bytes as UTF-8 text in NFC; diacritics, which ANSEL writes before their
// letter, follow it; unassigned bytes become U+FFFD.
std::string ansel_to_unicode(std::string_view bytes);

}  // namespace kvr_gedcom
