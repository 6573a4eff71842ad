/*
 * Decodes, encodes and classifies UTF-8 text, and builds trimming, splitting, case mapping and
 * normalization on top of that. Character-level work goes through next_char, which moves a byte
 * position forward by at least one and turns ill-formed bytes into REPLACEMENT, so loops over it
 * finish on any input. ASCII is mostly answered by plain comparisons and the rest by ICU, with
 * case mapping passing through UTF-16 and back. There is no shared state. Functions that return
 * string_view point into the caller's text, which must outlive the result.
 */
#include "kvr_core/unicode.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kvr_core::unicode {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The output can be longer than the input (ß becomes SS in upper case), so dst starts with 16
// spare units and the conversion runs again if that is too small.
template <typename Convert>
std::string map_case(std::string_view text, Convert convert) {
  std::u16string src = to_utf16(text);
  std::u16string dst(src.size() + 16, u'\0');
  for (;;) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = convert(dst.data(), static_cast<int32_t>(dst.size()), src.data(),
                        static_cast<int32_t>(src.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU still returns the full length it needs, so the second pass fits.
      dst.assign(static_cast<std::size_t>(n), u'\0');
      continue;
    }
    // A result that exactly fills dst gives a warning about the missing terminator, which
    // U_FAILURE does not count as an error.
    if (U_FAILURE(err)) return std::string(text);
    return from_utf16({dst.data(), static_cast<std::size_t>(n)});
  }
}

}  // namespace

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: no UTF-8 byte yields more than one UTF-16 unit, and four-byte characters
  // yield two.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next_char(text, pos);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top ten bits give D83D and low ten
      // bits DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

std::string from_utf16(std::u16string_view units) {
  const char16_t* s = units.data();
  const std::size_t n = units.size();
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    // The bound on i + 1 is tested before s[i + 1] is read, so a high surrogate at the very end
    // falls through to the next branch.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no UTF-8 form.
      c = REPLACEMENT;
    }
    append_utf8(out, c);
  }
  return out;
}

// Needs pos < text.size(), because the first byte is read unchecked. On ill-formed input pos stops
// at the byte that broke the sequence, which is then decoded afresh: E2 82 41 gives one
// REPLACEMENT, then 'A'.
char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  unsigned char b0 = s[pos];
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  // Lead byte determines length and the allowed range of the second byte (Unicode table 3-7).
  int len;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t c;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    // Second bytes below A0 would be overlong here; after ED, those above 9F would encode
    // surrogates.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    // Likewise, F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return REPLACEMENT;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < len; ++k, ++i) {
    if (i >= n) {
      // Text that ends inside a character uses up the remaining bytes as one REPLACEMENT.
      pos = i;
      return REPLACEMENT;
    }
    unsigned char b = s[i];
    bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!ok) {
      pos = i;
      return REPLACEMENT;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  pos = i;
  return c;
}

// Expects a Unicode scalar value and does not check it; next_char never returns a surrogate, and
// from_utf16 replaces lone ones before calling.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string decode_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // A single bad byte grows to three, so the spare room covers four of them before the string must
  // reallocate.
  out.reserve(bytes.size() + 8);
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, next_char(bytes, pos));
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Most text is nearly all ASCII, even beside its accented names: pass over it eight bytes
    // at a time, and return to that after each other character.
    for (std::uint64_t word = 0; pos + 8 <= bytes.size(); pos += 8) {
      std::memcpy(&word, bytes.data() + pos, 8);
      // Tests the top bit of all eight bytes at once, which works in either byte order. pos stays
      // at the start of the block, so the code below walks up to the non-ASCII byte.
      if (word & 0x8080808080808080u) break;
    }
    if (pos == bytes.size()) break;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t char_start = pos;
    // Three bytes consumed is not proof enough, since a truncated four-byte character can also use
    // three; hence the comparison of the bytes themselves.
    if (next_char(bytes, pos) == REPLACEMENT) {
      // A real U+FFFD is three bytes EF BF BD; anything else that decodes to it is ill-formed.
      if (pos - char_start != 3 || bytes.substr(char_start, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds upper case onto lower: 'Q' (0x51) becomes 'q' (0x71), while '@' and '['
  // land just outside the range.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Wider than decimal digits: Roman numeral characters and fractions such as ½ count too.
bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Decoding moves a copy, so pos still marks the first character that is not white space.
    std::size_t next = pos;
    if (!is_white_space(next_char(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t pos = start;
    char32_t c = next_char(text, pos);
    // If decoding stops short of end, the tail is not one whole character. A space followed by a
    // stray 80 byte is therefore kept.
    if (pos != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  // npos means that no word is open.
  std::size_t pos = 0, word_start = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t start = pos;
    bool ws = is_white_space(next_char(text, pos));
    if (ws && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, start - word_start));
      word_start = std::string_view::npos;
    } else if (!ws && word_start == std::string_view::npos) {
      word_start = start;
    }
  }
  // A word that runs to the end has no white space after it to close it.
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

// Leading and trailing white space vanishes because the split yields no empty words: "  a \t b "
// becomes "a b".
std::string collapse_white_space(std::string_view text) {
  std::string out;
  for (std::string_view w : split_white_space(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(w);
  }
  return out;
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::string to_upper(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    return ascii_upper(text);
  return map_case(text, [](UChar* d, int32_t dn, const UChar* s, int32_t sn, UErrorCode* e) {
    return u_strToUpper(d, dn, s, sn, "", e);
  });
}

std::string to_lower(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    return ascii_lower(text);
  return map_case(text, [](UChar* d, int32_t dn, const UChar* s, int32_t sn, UErrorCode* e) {
    return u_strToLower(d, dn, s, sn, "", e);
  });
}

// The first character may span several bytes and may grow, as "ßa" becomes "SSa". The remaining
// bytes are copied unchanged.
std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t pos = 0;
  next_char(text, pos);
  return to_upper(text.substr(0, pos)) + std::string(text.substr(pos));
}

namespace {

// One character through an ICU case mapping, without heap work: the longest full mapping of a
// single character is three UTF-16 units.
template <typename Convert>
void append_char_mapping(std::string& out, char32_t c, Convert convert) {
  // Two units hold any code point; the append macro checks nothing, so c must not exceed U+10FFFF.
  UChar src[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(src, n, static_cast<UChar32>(c));
  UChar dst[8];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t m = convert(dst, 8, src, n, &err);
  if (U_FAILURE(err) || m > 8) {
    // If the mapping fails, the character is kept as it was rather than dropped.
    append_utf8(out, c);
    return;
  }
  out += from_utf16({reinterpret_cast<const char16_t*>(dst), static_cast<std::size_t>(m)});
}

}  // namespace

void append_upper_char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    return;
  }
  append_char_mapping(out, c, [](UChar* d, int32_t dn, const UChar* s, int32_t sn, UErrorCode* e) {
    return u_strToUpper(d, dn, s, sn, "", e);
  });
}

// The character is mapped without its neighbours, so a capital sigma gives σ here, where to_lower
// can give the word-final ς.
void append_lower_char(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return;
  }
  append_char_mapping(out, c, [](UChar* d, int32_t dn, const UChar* s, int32_t sn, UErrorCode* e) {
    return u_strToLower(d, dn, s, sn, "", e);
  });
}

// Counts decoding steps, so an ill-formed run counts as one character.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_char(text, pos);
  return count;
}

// Cuts only between characters; an n beyond the length returns the whole text.
std::string_view take_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < text.size(); ++i) next_char(text, pos);
  return text.substr(0, pos);
}

bool has_alphabetic(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (is_alphabetic(next_char(text, pos))) return true;
  return false;
}

// Composes sequences such as e plus U+0301 into é. If ICU reports an error, the text comes back
// unchanged.
std::string nfc(std::string_view text) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* norm = icu::Normalizer2::getNFCInstance(err);
  if (U_FAILURE(err)) return std::string(text);
  icu::UnicodeString src = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString dst = norm->normalize(src, err);
  if (U_FAILURE(err)) return std::string(text);
  std::string out;
  dst.toUTF8String(out);
  return out;
}

// Bytes of multi-byte characters lie outside 'A' to 'Z', so UTF-8 sequences stay intact.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool is_ascii_digits(std::string_view text) {
  // all_of is true for an empty range, so empty text has to be refused separately.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only ASCII letters are folded: "É" and "é" differ. Equal lengths are required first, so b[i]
// stays in bounds.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// An empty prefix matches any text.
bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace kvr_core::unicode
