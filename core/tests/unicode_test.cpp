/*
 * Pins down the Unicode helpers on UTF-8 strings: trimming and splitting, case mapping, character
 * properties, counting, decoding and composition. Each test feeds literal text and compares the
 * exact result, choosing characters where bytewise or ASCII-only handling would give another
 * answer. The tests share no state and may run in any order.
 */
#include "kvr_core/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace u = kvr_core::unicode;

TEST(Unicode, TrimsByWhiteSpaceProperty) {
  EXPECT_EQ(u::trim("  a b \t\n"), "a b");
  EXPECT_EQ(u::trim("\u00A0\u2003x\u3000"), "x");  // no-break, em and ideographic spaces
  EXPECT_EQ(u::trim("\u200Bx"), "\u200Bx");        // zero-width space is not White_Space
  EXPECT_EQ(u::trim(" \u00A0 "), "");
  EXPECT_EQ(u::trim_start("  x "), "x ");
  EXPECT_EQ(u::trim_end("  x\u2028"), "  x");
}

TEST(Unicode, SplitsAndCollapsesWhiteSpace) {
  // The space, U+00A0 and space between the words form one run, so no empty word appears between
  // them.
  auto words = u::split_white_space(" New \u00A0 York\t, ");
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "New");
  EXPECT_EQ(words[1], "York");
  EXPECT_EQ(words[2], ",");
  EXPECT_EQ(u::collapse_white_space("  a   b  "), "a b");
  EXPECT_EQ(u::collapse_white_space(" \t "), "");
}

TEST(Unicode, FullCaseMappings) {
  EXPECT_EQ(u::to_upper("straße"), "STRASSE");
  EXPECT_EQ(u::to_upper("éire"), "ÉIRE");
  EXPECT_EQ(u::to_lower("ÉIRE"), "éire");
  // The first character may grow into two, and both come out in upper case ("SS", not "Ss"); the
  // rest stays as it was.
  EXPECT_EQ(u::upper_first("ßa"), "SSa");
  EXPECT_EQ(u::upper_first("éire"), "Éire");
  EXPECT_EQ(u::upper_first(""), "");
}

TEST(Unicode, OneCharacterMappingsAreFullAndWithoutContext) {
  struct Case {
    char32_t c;
    const char* upper;
    const char* lower;
  };
  // U+0130 lowers to two code points, and U+03A3 gives U+03C3, not the word-final form, since a
  // single character has no neighbours to consult.
  for (const Case& c :
       {Case{U'a', "A", "a"}, Case{U'\u00DF', "SS", "\u00DF"}, Case{U'\u0130', "\u0130", "i\u0307"},
        Case{U'\u03A3', "\u03A3", "\u03C3"}, Case{U'\u212A', "\u212A", "k"},
        Case{U'\U0001E900', "\U0001E900", "\U0001E922"}, Case{U'7', "7", "7"}}) {
    // The leading "<" shows that the functions append and keep what the string already held.
    std::string upper = "<", lower = "<";
    u::append_upper_char(upper, c.c);
    u::append_lower_char(lower, c.c);
    EXPECT_EQ(upper, std::string("<") + c.upper) << static_cast<std::uint32_t>(c.c);
    EXPECT_EQ(lower, std::string("<") + c.lower) << static_cast<std::uint32_t>(c.c);
  }
}

TEST(Unicode, CharacterProperties) {
  EXPECT_TRUE(u::is_alphabetic(U'Ł'));
  EXPECT_TRUE(u::is_alphabetic(U'ź'));
  EXPECT_FALSE(u::is_alphabetic(U'1'));
  EXPECT_TRUE(u::is_numeric(U'٣'));  // Arabic-Indic digit three
  EXPECT_TRUE(u::is_numeric(U'Ⅻ'));  // letter number
  EXPECT_TRUE(u::is_numeric(U'½'));  // other number
  EXPECT_FALSE(u::is_numeric(U'x'));
  EXPECT_TRUE(u::has_alphabetic("12a"));
  EXPECT_FALSE(u::has_alphabetic("1234"));
}

TEST(Unicode, CountsAndCutsByScalarValue) {
  // Four characters but seven bytes: three of them take two bytes each, so cutting at 2 keeps four
  // bytes.
  EXPECT_EQ(u::char_count("Łódź"), 4u);
  EXPECT_EQ(u::take_chars("Łódź", 2), "Łó");
  EXPECT_EQ(u::take_chars("ab", 5), "ab");
}

TEST(Unicode, LossyDecodingReplacesMaximalSubparts) {
  // The "\xFF" literal is split before "b" because a hex escape would otherwise swallow that
  // letter as another digit. In the F4 90 80 80 row, 90 cannot follow F4, so each of the four
  // bytes earns its own mark.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xE2\x82", "\uFFFD"},  // truncated three-byte sequence: one mark
      {"\xE2\x82"
       "x",
       "\uFFFD"
       "x"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate: each byte is its own subpart
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\uFFFD", "\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(u::decode_lossy(c.in), c.out) << c.in;
  // Faults and valid characters before, among and after long ASCII stretches.
  const std::string ascii(20, 'a');
  // The first row holds a genuine U+FFFD, which is valid input. In the fourth, C3 is followed by
  // "a" instead of a continuation byte.
  const std::vector<std::pair<std::string, bool>> validity = {
      {"Łódź \uFFFD", true},
      {"\xC3", false},
      {"é" + ascii + "ü" + ascii + "\U0001F600" + ascii, true},
      {"é" + ascii + "\xC3" + ascii, false},
      {ascii + "ß" + ascii + "\xFF", false},
      {ascii + "\xED\xA0\x80" + ascii, false},
  };
  for (const auto& [text, valid] : validity) EXPECT_EQ(u::is_valid_utf8(text), valid) << text;
}

// The letter and its combining accent, three bytes, become one two-byte character.
TEST(Unicode, NfcComposes) { EXPECT_EQ(u::nfc("e\u0301"), "\u00E9"); }
