/*
 * Checks soundex, which keeps a name's first usable letter and adds three digits, padded with
 * zeros. The second test covers names without such a letter.
 */
#include "kvr_core/phonetic.hpp"

#include <gtest/gtest.h>

namespace kvr_core::phonetic {
namespace {

// In "Ashcraft" the h is skipped, so s and c, both 2, count once; r gives 6 and f gives 1, hence
// A261.
TEST(Soundex, CodesNames) {
  const struct {
    const char* name;
    const char* code;
  } cases[] = {
      // American Soundex, with H and W not separating equal codes.
      {"Robert", "R163"},
      {"Rupert", "R163"},
      {"Ashcraft", "A261"},
      {"Tymczak", "T522"},
      {"Pfister", "P236"},
      {"Lee", "L000"},
      {"Washington", "W252"},
      {"Gutierrez", "G362"},
      {"Jackson", "J250"},
      {"Honeyman", "H555"},
      {"Bbbb", "B000"},
      // Punctuation, spaces and prefixes.
      {"O'Brien", "O165"},
      {"Van Buren", "V516"},
      {"De-la Cruz", "D426"},
      {"smith", "S530"},
      {"SMITH", "S530"},
      {"A", "A000"},
      // Latin-1 folds; other letters are dropped.
      {"Müller", "M460"},
      {"Muller", "M460"},
      {"Strauß", "S362"},
      {"Æsir", "S600"},
      {"ÇÉÑÞ", "C530"},
      {"Łukasz", "U220"},
      {"Œuvre", "U160"},
      {"Ýves", "Y120"},
      {"×÷Bob", "B100"},
      {"ßa", "S000"},
  };
  for (const auto& c : cases) EXPECT_EQ(soundex(c.name), c.code) << c.name;
}

// Letters that are dropped cannot start a code, so "Æ" alone gives nothing, while "Æsir" starts at
// its s.
TEST(Soundex, NoCountingLetterGivesEmptyText) {
  for (const char* name : {"", "123", "---", "  ", "Æ", "Łł", "\xff\xfe"}) {
    EXPECT_EQ(soundex(name), "") << name;
  }
}

}  // namespace
}  // namespace kvr_core::phonetic
