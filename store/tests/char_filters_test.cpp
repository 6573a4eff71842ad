/*
 * Checks three helpers that need no store: two that strip characters from a text and one that
 * filters a list of replace matches. The text tests walk a table of inputs and print the input of
 * a failing case. The filter test compares whole vectors, so the order of the result counts as
 * much as its content.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kvr_store/tools/tools.hpp"
#include "people/queries_db.hpp"

namespace kvr_store::test {
namespace {

using tools::ReplaceField;
using tools::ReplaceKey;
using tools::ReplaceMatch;

TEST(TagCharsTest, KeepsAsciiLettersAndDigitsUpperCased) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string kept;
  };
  // The count limits the characters kept, not those read. "Military Service (Navy)" gives the 8
  // letters of the first word and 4 of the second, as the space between them costs nothing.
  const std::vector<Case> cases = {
      {"Military Service (Navy)", 12, "MILITARYSERV"},
      {"Été 1944", 12, "T1944"},  // both accented letters are dropped
      {"---", 12, ""},
      {"Straße 7", 12, "STRAE7"},  // not transliterated
      {"abc", 0, ""},
      {"ab", 5, "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::tag_chars(c.text, c.count), c.kept) << c.text;
}

TEST(SearchCharsTest, KeepsLettersDigitsAndTheApostrophe) {
  struct Case {
    std::string word;
    std::string kept;
  };
  // In the last case the byte stands in a string of its own, because in one literal the hex escape
  // would also take the a and b after it as digits.
  const std::vector<Case> cases = {
      {"O'Brien,", "O'Brien"},
      {"Neil-Sméth", "NeilSméth"},  // accents and case stay
      {"1850s!", "1850s"},
      {"\"quoted\"", "quoted"},
      {"Иван.", "Иван"},
      {"—,;", ""},
      {std::string("\xFF") + "ab", "ab"},  // a stray byte is no character of the word
  };
  for (const auto& c : cases) EXPECT_EQ(queries::search_chars(c.word), c.kept) << c.word;
}

// The differing after texts are what tells two matches of the same field and row apart when
// results are compared.
ReplaceMatch match(ReplaceField field, std::int64_t id, std::string after) {
  ReplaceMatch m;
  m.field = field;
  m.id = id;
  m.after = std::move(after);
  return m;
}

TEST(SelectMatchesTest, KeepsWhatTheKeysChoose) {
  const std::vector<ReplaceMatch> matches = {
      match(ReplaceField::Note, 7, "a"), match(ReplaceField::Given, 7, "b"),
      match(ReplaceField::Note, 7, "c"), match(ReplaceField::Note, 8, "d")};

  // No key list at all means no filtering, while an empty list chooses nothing.
  EXPECT_EQ(tools::select_matches(matches, std::nullopt), matches);
  EXPECT_TRUE(tools::select_matches(matches, std::vector<ReplaceKey>{}).empty());

  // Both the field and the row id must agree; every match of a chosen row stays, in order.
  const auto in_note_7 =
      tools::select_matches(matches, std::vector<ReplaceKey>{{ReplaceField::Note, 7}});
  EXPECT_EQ(in_note_7, (std::vector<ReplaceMatch>{matches[0], matches[2]}));

  // The keys name row 8 first, yet the result follows the order of the matches: index 1, then 3.
  const auto two = tools::select_matches(
      matches, std::vector<ReplaceKey>{{ReplaceField::Note, 8}, {ReplaceField::Given, 7}});
  EXPECT_EQ(two, (std::vector<ReplaceMatch>{matches[1], matches[3]}));
}

}  // namespace
}  // namespace kvr_store::test
