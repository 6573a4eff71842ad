#include "kvr_gedcom/charset.hpp"

#include <array>
#include <cstdint>

#include "kvr_core/unicode.hpp"
#include "lines.hpp"

namespace kvr_gedcom {

namespace unicode = kvr_core::unicode;

namespace {

constexpr std::size_t kHeaderScan = 4096;

// ANSEL 0xA1 to 0xC8, spacing characters; 0 where the standard assigns none.
constexpr std::array<char32_t, 0xC8 - 0xA1 + 1> kAnselSpacing = {
    U'\u0141', U'\u00D8', U'\u0110', U'\u00DE', U'\u00C6', U'\u0152', U'\u02B9',  // A1-A7
    U'\u00B7', U'\u266D', U'\u00AE', U'\u00B1', U'\u01A0', U'\u01AF', U'\u02BC',  // A8-AE
    0,         U'\u02BB', U'\u0142', U'\u00F8', U'\u0111', U'\u00FE', U'\u00E6',  // AF-B5
    U'\u0153', U'\u02BA', U'\u0131', U'\u00A3', U'\u00F0', 0,         U'\u01A1',  // B6-BC
    U'\u01B0', 0,         0,         U'\u00B0', U'\u2113', U'\u2117', U'\u00A9',  // BD-C3
    U'\u266F', U'\u00BF', U'\u00A1', U'\u00DF', U'\u20AC',                        // C4-C8
};

// ANSEL 0xE0 to 0xFE, combining diacritics; 0 where the standard assigns none.
constexpr std::array<char32_t, 0xFE - 0xE0 + 1> kAnselCombining = {
    U'\u0309', U'\u0300', U'\u0301', U'\u0302', U'\u0303', U'\u0304', U'\u0306',  // E0-E6
    U'\u0307', U'\u0308', U'\u030C', U'\u030A', U'\uFE20', U'\uFE21', U'\u0315',  // E7-ED
    U'\u030B', U'\u0310', U'\u0327', U'\u0328', U'\u0323', U'\u0324', U'\u0325',  // EE-F4
    U'\u0333', U'\u0332', U'\u0326', U'\u031C', U'\u032E', U'\uFE22', U'\uFE23',  // F5-FB
    0,         0,         U'\u0313',                                              // FC-FE
};

char32_t ansel_combining(unsigned char byte) {
  return byte >= 0xE0 && byte <= 0xFE ? kAnselCombining[byte - 0xE0] : 0;
}

char32_t ansel_base(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xA1 && byte <= 0xC8 && kAnselSpacing[byte - 0xA1] != 0) {
    return kAnselSpacing[byte - 0xA1];
  }
  return unicode::kReplacement;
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

// The character-set name of the first line within the first bytes that contains " CHAR ".
std::string declared_charset(std::string_view bytes) {
  const std::string head = unicode::decode_lossy(bytes.substr(0, kHeaderScan));
  std::string name = "UTF-8";
  bool found = false;
  detail::for_each_line(head, [&](std::string_view line) {
    if (found || line.find(" CHAR ") == std::string_view::npos) return;
    found = true;
    name = unicode::to_upper(unicode::trim(line.substr(line.rfind(' ') + 1)));
  });
  return name;
}

}  // namespace

std::expected<std::string, GedcomError> decode(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return unicode::decode_lossy(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), true);
  if (declared_charset(bytes) == "ANSEL") return ansel_to_unicode(bytes);
  return unicode::decode_lossy(bytes);
}

bool decodes_unchanged(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
      bytes.starts_with("\xFE\xFF")) {
    return false;
  }
  return declared_charset(bytes) != "ANSEL" && unicode::is_valid_utf8(bytes);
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
