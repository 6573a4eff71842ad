#include "kvr_gedcom/charset.hpp"

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "kvr_core/unicode.hpp"
#include "lines.hpp"
#include "thread_start.hpp"

namespace kvr_gedcom {

namespace unicode = kvr_core::unicode;

namespace {

constexpr std::size_t HEADER_SCAN = 4096;

// ANSEL 0xA1 to 0xCF, spacing characters; 0 where the standard assigns none. GEDCOM adds the
// empty and black boxes (0xBE, 0xBF), its midline e and o (0xCD, 0xCE) and a second eszett
// (0xCF) to the standard's own.
constexpr std::array<char32_t, 0xCF - 0xA1 + 1> ANSEL_SPACING = {
    U'\u0141', U'\u00D8', U'\u0110', U'\u00DE', U'\u00C6', U'\u0152', U'\u02B9',  // A1-A7
    U'\u00B7', U'\u266D', U'\u00AE', U'\u00B1', U'\u01A0', U'\u01AF', U'\u02BC',  // A8-AE
    0,         U'\u02BB', U'\u0142', U'\u00F8', U'\u0111', U'\u00FE', U'\u00E6',  // AF-B5
    U'\u0153', U'\u02BA', U'\u0131', U'\u00A3', U'\u00F0', 0,         U'\u01A1',  // B6-BC
    U'\u01B0', U'\u25A1', U'\u25A0', U'\u00B0', U'\u2113', U'\u2117', U'\u00A9',  // BD-C3
    U'\u266F', U'\u00BF', U'\u00A1', U'\u00DF', U'\u20AC', 0,         0,          // C4-CA
    0,         0,         U'e',      U'o',      U'\u00DF',                        // CB-CF
};

// ANSEL 0xE0 to 0xFE, combining diacritics; 0 where the standard assigns none.
constexpr std::array<char32_t, 0xFE - 0xE0 + 1> ANSEL_COMBINING = {
    U'\u0309', U'\u0300', U'\u0301', U'\u0302', U'\u0303', U'\u0304', U'\u0306',  // E0-E6
    U'\u0307', U'\u0308', U'\u030C', U'\u030A', U'\uFE20', U'\uFE21', U'\u0315',  // E7-ED
    U'\u030B', U'\u0310', U'\u0327', U'\u0328', U'\u0323', U'\u0324', U'\u0325',  // EE-F4
    U'\u0333', U'\u0332', U'\u0326', U'\u031C', U'\u032E', U'\uFE22', U'\uFE23',  // F5-FB
    0,         0,         U'\u0313',                                              // FC-FE
};

char32_t ansel_combining(unsigned char byte) {
  return byte >= 0xE0 && byte <= 0xFE ? ANSEL_COMBINING[byte - 0xE0] : 0;
}

char32_t ansel_base(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xA1 && byte <= 0xCF && ANSEL_SPACING[byte - 0xA1] != 0) {
    return ANSEL_SPACING[byte - 0xA1];
  }
  return unicode::REPLACEMENT;
}

bool is_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Strict UTF-16: an unpaired surrogate fails the whole text; a trailing odd byte is ignored.
std::expected<std::string, GedcomError> decode_utf16(std::string_view bytes, bool big_endian) {
  auto unit_at = [&](std::size_t i) -> char32_t {
    auto hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
    auto lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
    return (char32_t{hi} << 8) | lo;
  };
  auto fail = [&] {
    return std::unexpected(
        GedcomError::charset(big_endian ? "invalid UTF-16BE" : "invalid UTF-16LE"));
  };
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  for (std::size_t u = 0; u < units; ++u) {
    char32_t unit = unit_at(2 * u);
    if (!is_surrogate(unit)) {
      unicode::append_utf8(out, unit);
      continue;
    }
    if (unit >= 0xDC00 || u + 1 >= units) return fail();
    char32_t low = unit_at(2 * (u + 1));
    if (low < 0xDC00 || low > 0xDFFF) return fail();
    unicode::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    ++u;
  }
  return out;
}

// The character-set name of the first line of `head` that contains " CHAR ", upper-cased;
// empty when no line has one.
std::string charset_name(std::string_view head) {
  std::string name;
  bool found = false;
  detail::for_each_line(head, [&](std::string_view line) {
    if (found || line.find(" CHAR ") == std::string_view::npos) return;
    found = true;
    name = unicode::to_upper(unicode::trim(line.substr(line.rfind(' ') + 1)));
  });
  return name;
}

std::string declared_charset(std::string_view bytes) {
  return charset_name(unicode::decode_lossy(bytes.substr(0, HEADER_SCAN)));
}

bool is_ascii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

enum class Set { Utf8, Utf8Mark, Utf16Le, Utf16Be, Ansel, Windows1252, CodePage437 };

std::string_view set_name(Set set) {
  switch (set) {
    case Set::Utf8:
    case Set::Utf8Mark:
      return "UTF-8";
    case Set::Utf16Le:
      return "UTF-16LE";
    case Set::Utf16Be:
      return "UTF-16BE";
    case Set::Ansel:
      return "ANSEL";
    case Set::Windows1252:
      return "Windows-1252";
    case Set::CodePage437:
      return "code page 437";
  }
  return "UTF-8";
}

// UTF-16 without a byte-order mark still begins with "0 HEAD": every other byte of it is zero.
std::optional<Set> unmarked_utf16(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (at(0) != 0 && at(1) == 0 && at(2) != 0 && at(3) == 0) return Set::Utf16Le;
  if (at(0) == 0 && at(1) != 0 && at(2) == 0 && at(3) != 0) return Set::Utf16Be;
  return std::nullopt;
}

struct Choice {
  Set set = Set::Utf8;
  std::string declared;  // empty when the header names none
};

// The set a file is read in: a byte-order mark, then the zero bytes of unmarked UTF-16, then
// the header's CHAR line. A file that declares a single-byte code page is often UTF-8 in
// truth, so the code page is used only for bytes that are no valid UTF-8.
Choice choose(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {Set::Utf8Mark, declared_charset(bytes.substr(3))};
  if (bytes.starts_with("\xFF\xFE")) return {Set::Utf16Le, ""};
  if (bytes.starts_with("\xFE\xFF")) return {Set::Utf16Be, ""};
  if (auto utf16 = unmarked_utf16(bytes)) return {*utf16, ""};
  Choice choice{Set::Utf8, declared_charset(bytes)};
  if (choice.declared == "ANSEL") {
    choice.set = Set::Ansel;
  } else if ((choice.declared == "ANSI" || choice.declared == "IBMPC") &&
             !unicode::is_valid_utf8(bytes)) {
    choice.set = choice.declared == "ANSI" ? Set::Windows1252 : Set::CodePage437;
  }
  return choice;
}

// Whether reading in `used` a file that declares `declared` is what the header asks; an
// unknown or missing name asks nothing, and a file of plain ASCII is every set at once.
bool agrees(std::string_view declared, Set used, std::string_view text) {
  if (declared == "UTF-8" || declared == "UTF8") return used == Set::Utf8 || used == Set::Utf8Mark;
  if (declared == "UNICODE" || declared == "UTF-16") {
    return used == Set::Utf16Le || used == Set::Utf16Be;
  }
  if (declared == "ANSEL") return used == Set::Ansel || is_ascii(text);
  if (declared == "ANSI") return used == Set::Windows1252 || is_ascii(text);
  if (declared == "IBMPC") return used == Set::CodePage437 || is_ascii(text);
  if (declared == "ASCII") return is_ascii(text);
  return true;
}

std::optional<std::string> mismatch(const Choice& choice, std::string_view text) {
  if (choice.declared.empty() || agrees(choice.declared, choice.set, text)) return std::nullopt;
  return fmt::format(
      "The file declares the character set {} but is written in {}; it was read "
      "as {}.",
      choice.declared, set_name(choice.set), set_name(choice.set));
}

// A single-byte code page through ICU's converter.
std::string decode_code_page(std::string_view bytes, const char* converter_name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name, &status);
  if (U_FAILURE(status)) return unicode::decode_lossy(bytes);
  icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), converter, status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return unicode::decode_lossy(bytes);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

namespace {

std::size_t line_at(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Takes every NUL out of the decoded text; the sentence saying how many and the line of the
// first, when there was one.
std::optional<std::string> drop_nul_bytes(std::string& text) {
  const std::size_t first = text.find('\0');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t line = line_at(text, first);
  const std::size_t count = static_cast<std::size_t>(std::erase(text, '\0'));
  return fmt::format("line {}: {} NUL byte{} left out of the file's text", line, count,
                     count == 1 ? "" : "s");
}

}  // namespace

std::expected<DecodedText, GedcomError> decode_text(std::string_view bytes) {
  const Choice choice = choose(bytes);
  DecodedText decoded;
  switch (choice.set) {
    case Set::Utf8Mark:
      decoded.text = unicode::decode_lossy(bytes.substr(3));
      break;
    case Set::Utf16Le:
    case Set::Utf16Be: {
      const bool marked = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
      auto text = decode_utf16(marked ? bytes.substr(2) : bytes, choice.set == Set::Utf16Be);
      if (!text) return std::unexpected(std::move(text.error()));
      decoded.text = std::move(*text);
      const std::string_view head =
          std::string_view(decoded.text).substr(0, std::min(decoded.text.size(), HEADER_SCAN));
      decoded.warning = mismatch({choice.set, charset_name(head)}, decoded.text);
      decoded.nul_warning = drop_nul_bytes(decoded.text);
      return decoded;
    }
    case Set::Ansel:
      decoded.text = ansel_to_unicode(bytes);
      break;
    case Set::Windows1252:
      decoded.text = decode_code_page(bytes, "windows-1252");
      break;
    case Set::CodePage437:
      decoded.text = decode_code_page(bytes, "ibm-437");
      break;
    case Set::Utf8:
      decoded.text = unicode::decode_lossy(bytes);
      break;
  }
  decoded.warning = mismatch(choice, bytes);
  decoded.nul_warning = drop_nul_bytes(decoded.text);
  return decoded;
}

std::expected<std::string, GedcomError> decode(std::string_view bytes) {
  auto decoded = decode_text(bytes);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return std::move(decoded->text);
}

std::optional<std::string> charset_warning(std::string_view bytes) {
  const Choice choice = choose(bytes);
  const bool utf8 = choice.set == Set::Utf8 || choice.set == Set::Utf8Mark;
  return utf8 ? mismatch(choice, bytes) : std::nullopt;
}

std::optional<std::string> replaced_bytes_warning(std::string_view bytes) {
  const Set set = choose(bytes).set;
  if (set != Set::Utf8 && set != Set::Utf8Mark) return std::nullopt;
  const std::string_view text = set == Set::Utf8Mark ? bytes.substr(3) : bytes;
  if (unicode::is_valid_utf8(text)) return std::nullopt;
  std::size_t replaced = 0;
  std::optional<std::size_t> first;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (unicode::next_char(text, pos) != unicode::REPLACEMENT ||
        text.substr(start, pos - start) == "\xEF\xBF\xBD") {
      continue;
    }
    replaced += pos - start;
    if (!first) first = start;
  }
  return fmt::format(
      "line {}: {} byte{} of the file {} not UTF-8, which the file is read as; each "
      "unreadable character was replaced by U+FFFD",
      line_at(text, *first), replaced, replaced == 1 ? "" : "s", replaced == 1 ? "is" : "are");
}

namespace {

// A large text is checked in pieces side by side. Each piece begins at a character's first
// byte, so that the pieces are valid exactly when the whole is.
constexpr std::size_t CHECKED_IN_PIECES = std::size_t{64} << 20;
constexpr std::size_t CHECK_PIECES = 8;

bool valid_without_nul(std::string_view text) {
  auto valid = [](std::string_view piece) {
    return unicode::is_valid_utf8(piece) && piece.find('\0') == std::string_view::npos;
  };
  if (text.size() < CHECKED_IN_PIECES) return valid(text);
  std::array<std::size_t, CHECK_PIECES + 1> bounds{};
  bounds.back() = text.size();
  for (std::size_t i = 1; i < CHECK_PIECES; ++i) {
    std::size_t at = text.size() / CHECK_PIECES * i;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    bounds[i] = at;
  }
  std::array<bool, CHECK_PIECES> valid_pieces{};
  detail::run_side_by_side(CHECK_PIECES, [&](std::size_t i) {
    valid_pieces[i] = valid(text.substr(bounds[i], bounds[i + 1] - bounds[i]));
  });
  return std::ranges::all_of(valid_pieces, [](bool each) { return each; });
}

}  // namespace

std::optional<std::string_view> unchanged_text(std::string_view bytes) {
  const Set set = choose(bytes).set;
  if (set != Set::Utf8 && set != Set::Utf8Mark) return std::nullopt;
  const std::string_view text = set == Set::Utf8Mark ? bytes.substr(3) : bytes;
  if (!valid_without_nul(text)) return std::nullopt;
  return text;
}

std::string ansel_to_unicode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Diacritics stand before their letter in ANSEL and after it in Unicode.
    std::size_t marks = i;
    while (marks < bytes.size() && ansel_combining(static_cast<unsigned char>(bytes[marks]))) {
      ++marks;
    }
    if (marks < bytes.size()) {
      unicode::append_utf8(out, ansel_base(static_cast<unsigned char>(bytes[marks])));
    }
    for (std::size_t m = i; m < marks; ++m) {
      unicode::append_utf8(out, ansel_combining(static_cast<unsigned char>(bytes[m])));
    }
    i = marks + 1;
  }
  return unicode::nfc(out);
}

}  // namespace kvr_gedcom
