// Unicode text helpers shared by every layer. Text is UTF-8 in std::string; "white space" is
// the White_Space property, "letter" the Alphabetic property, and case changes use the full,
// locale-independent case mappings (so one character may become several: "ß" -> "SS").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvr_core::unicode {

inline constexpr char32_t REPLACEMENT = U'\uFFFD';

// Decodes the scalar value at `pos` and advances `pos` past it. An ill-formed sequence gives
// U+FFFD and advances past its maximal subpart, the same rule as decode_lossy.
char32_t next_char(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `c` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

// The UTF-16 form, ill-formed UTF-8 replaced as by decode_lossy; and back, an unpaired
// surrogate becoming U+FFFD.
std::u16string to_utf16(std::string_view text);
std::string from_utf16(std::u16string_view units);

// Decodes bytes that may not be UTF-8, replacing each maximal ill-formed subpart by U+FFFD.
std::string decode_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Character properties.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);  // general category Nd, Nl or No
bool is_alphanumeric(char32_t c);

// White space trimming and splitting.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::vector<std::string_view> split_white_space(std::string_view text);
// Splits at runs of white space and joins the words with single spaces.
std::string collapse_white_space(std::string_view text);
bool is_blank(std::string_view text);

// Full Unicode case mappings.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
// The first character upper-cased (full mapping), the rest unchanged.
std::string upper_first(std::string_view text);
// The full mapping of one character taken on its own, appended as UTF-8: at most three
// characters, and without context, so a capital sigma always becomes σ.
void append_upper_char(std::string& out, char32_t c);
void append_lower_char(std::string& out, char32_t c);

// Counting and cutting by scalar values.
std::size_t char_count(std::string_view text);
// The first `n` scalar values of `text`.
std::string_view take_chars(std::string_view text, std::size_t n);
bool has_alphabetic(std::string_view text);

// NFC normalisation.
std::string nfc(std::string_view text);

// ASCII-only helpers.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool is_ascii_digits(std::string_view text);  // non-empty and all 0-9
bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace kvr_core::unicode
