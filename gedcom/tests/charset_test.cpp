/*
 * Checks how the bytes of a GEDCOM file become UTF-8 text: which character set is chosen, what
 * happens to bytes that do not fit it, and which warning or error comes out. Most tests run a
 * table of byte strings through one function and compare the result with the expected one.
 * unchanged_text and charset_warning are also held against decode and decode_text, so that the two
 * ways cannot drift apart. One test goes through read_gedcom to see that faults reach its warnings
 * and the names.
 */
#include "kvr_gedcom/charset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "kvr_gedcom/reader.hpp"

namespace kvr_gedcom {
namespace {

// `bytes` is a std::string because the UTF-16 cases hold NUL bytes, which a plain character
// pointer would end at.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;
};

TEST(Decode, MarksAndDeclaredCharacterSets) {
  const std::string header = "0 HEAD\n1 CHAR ";
  // The byte E2 shows which decoder ran: before "e" ANSEL reads it as an acute accent and gives
  // U+00E9, while in UTF-8 it starts a character that "e" cannot continue and gives U+FFFD, then
  // "e".
  const std::string bom = "\xEF\xBB\xBF", acute = "\xE2", fffd = "\uFFFD";
  const std::string le = "\xFF\xFE", be = "\xFE\xFF";
  using namespace std::string_literals;
  // A byte order mark outranks the CHAR line and is dropped from the text. The surrogate pair D83D
  // DE00 works out, in hex, as 10000 + 3D * 400 + 200 = 1F600.
  const DecodeCase cases[] = {
      {"empty", "", ""},
      {"utf-8 mark", bom + "0 HEAD", "0 HEAD"},
      {"utf-8 mark wins over an ANSEL header", bom + header + "ANSEL\n" + acute + "e",
       header + "ANSEL\n" + fffd + "e"},
      {"utf-16le", le + "0\0 \0\xE9\0"s, "0 \u00e9"},
      {"utf-16le mark alone", le, ""},
      {"utf-16le odd byte ignored", le + "A\0B"s, "A"},
      {"utf-16be surrogate pair", be + "\xD8\x3D\xDE\x00"s, "\U0001F600"},
      {"ansel", header + "ANSEL\n" + acute + "e", header + "ANSEL\n\u00e9"},
      {"ansel in lower case", header + "ansel\n" + acute + "e", header + "ansel\n\u00e9"},
      {"ansel after two blanks", "0 HEAD\n1 CHAR  ANSEL\r\n\xA1",
       "0 HEAD\n1 CHAR  ANSEL\r\n\u0141"},
      {"blank after ansel reads utf-8", header + "ANSEL \n" + acute + "e",
       header + "ANSEL \n" + fffd + "e"},
      {"ansi with a code-page byte", header + "ANSI\n\xE9\x80", header + "ANSI\n\u00e9\u20ac"},
      {"ansi that is utf-8 in truth", header + "ANSI\n\xC3\xA9", header + "ANSI\n\u00e9"},
      {"ibmpc with a code-page byte", header + "IBMPC\n\x82\x9A", header + "IBMPC\n\u00e9\u00dc"},
      {"utf-8 with a stray byte stays utf-8", header + "UTF-8\n\xE9", header + "UTF-8\n" + fffd},
      {"utf-16le without a mark", "0\0 \0H\0\xE9\0"s, "0 H\u00e9"},
      {"utf-16be without a mark",
       "\0"
       "0\0 \0H\0\xE9"s,
       "0 H\u00e9"},
      {"first line naming CHAR wins", "0 HEAD\n1 NOTE a CHAR UTF-8\n1 CHAR ANSEL\n" + acute + "e",
       "0 HEAD\n1 NOTE a CHAR UTF-8\n1 CHAR ANSEL\n" + fffd + "e"},
      {"CR line ends", "0 HEAD\r1 CHAR ANSEL\r\xB2", "0 HEAD\r1 CHAR ANSEL\r\u00f8"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = decode(c.bytes);
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(*text, c.text);
  }
}

TEST(Decode, CharLineBeyondTheFirstBytesIsNotSeen) {
  // The CHAR line starts at byte 5015, beyond the part searched for it, so the ANSEL declaration
  // has no effect and E2 (octal 342) ends as U+FFFD.
  std::string bytes = "0 HEAD\n1 NOTE " + std::string(5000, 'x') + "\n1 CHAR ANSEL\n\342e";
  auto text = decode(bytes);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->ends_with("\uFFFDe"));
}

// A stray byte in UTF-8 is replaced, but a broken surrogate pair makes the whole decode fail, with
// a message naming the byte order.
TEST(Decode, UnpairedSurrogatesFail) {
  using namespace std::string_literals;
  const std::pair<std::string, const char*> cases[] = {
      {"\xFF\xFE\x00\xD8"s, "invalid UTF-16LE"},          // high surrogate at the end
      {"\xFF\xFE\x00\xDC\x41\x00"s, "invalid UTF-16LE"},  // low surrogate first
      {"\xFE\xFF\xD8\x00\x00\x41"s, "invalid UTF-16BE"},  // high surrogate, then a letter
  };
  for (const auto& [bytes, message] : cases) {
    auto text = decode(bytes);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, GedcomError::Kind::Charset);
    EXPECT_EQ(text.error().message(), message);
  }
}

// ANSEL puts a mark before its letter and Unicode puts it after, so a mark has to be held back
// until the letter is known and then composed with it where a single character exists. In the last
// case the held mark goes behind the replacement for an unassigned byte.
TEST(Ansel, DiacriticsFollowTheirLetterAndCompose) {
  // Octal escapes, so that a letter after a byte is not read as more hex digits.
  const std::pair<std::string, std::string> cases[] = {
      {"\342e", "\u00e9"},      // acute, e
      {"\342\262", "\u01ff"},   // acute over o with stroke
      {"\362\343a", "\u1ead"},  // dot below and circumflex: one letter
      {"\350\345u", "\u01d6"},  // diaeresis then macron
      {"\342", "\u0301"},       // a mark at the end stands alone
      {"q\342", "q\u0301"},     // no precomposed letter: the mark follows
      {"\245\265\300\307\310", "\u00c6\u00e6\u00b0\u00df\u20ac"},
      {"\276\277\315\316\317", "\u25a1\u25a0eo\u00df"},            // GEDCOM's own additions
      {"\200\257\273\311\374", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // unassigned
      {"\342\200", "\uFFFD\u0301"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ansel_to_unicode(bytes), text);
}

TEST(Decode, WarnsWhenTheSetUsedIsNotTheDeclaredOne) {
  using namespace std::string_literals;
  // Plain ASCII under an ANSI header gives no warning, as its bytes mean the same in either set,
  // and a file that declares nothing cannot contradict itself. UNICODE counts as a right name for
  // UTF-16.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"0 HEAD\n1 CHAR ANSI\n1 NOTE \xE9", std::nullopt},
      {"0 HEAD\n1 CHAR ANSI\n1 NOTE plain", std::nullopt},
      {"0 HEAD\n1 CHAR UTF-8\n1 NOTE \xC3\xA9", std::nullopt},
      {"0 HEAD\n1 NOTE \xC3\xA9", std::nullopt},
      {"0 HEAD\n1 CHAR ANSI\n1 NOTE \xC3\xA9",
       "The file declares the character set ANSI but is written in UTF-8; it was read as UTF-8."},
      {"\xEF\xBB\xBF"
       "0 HEAD\n1 CHAR ANSEL\n1 NOTE \xC3\xA9",
       "The file declares the character set ANSEL but is written in UTF-8; it was read as UTF-8."},
      {"\xFF\xFE"
       "0\0 \0C\0H\0A\0R\0 \0U\0T\0F\0-\0"
       "8\0"s,
       "The file declares the character set UTF-8 but is written in UTF-16LE; it was read as "
       "UTF-16LE."},
      {"0\0 \0C\0H\0A\0R\0 \0U\0N\0I\0C\0O\0D\0E\0"s, std::nullopt},
  };
  for (const auto& [bytes, warning] : cases) {
    SCOPED_TRACE(bytes);
    auto decoded = decode_text(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->warning, warning);
    // Where the bytes can be used as they are, charset_warning has to give the same answer as
    // decode_text.
    if (unchanged_text(bytes)) {
      EXPECT_EQ(charset_warning(bytes), warning);
    }
  }
}

// A file said to be UTF-8 that holds Latin-1 letters, or NUL bytes: read all the same, with one
// warning each naming the first line and the count, and no NUL left in any text.
TEST(Decode, BytesThatAreNoTextAreReportedOnce) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<std::string> warnings;
    std::string name;
  } cases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ren\xE9 M\xFCller\n0 TRLR\n",
       {"line 4: 2 bytes of the file are not UTF-8, which the file is read as; each unreadable "
        "character was replaced by U+FFFD"},
       "Ren\uFFFD M\uFFFDller"},
      {"0 HEAD\n0 @I1@ INDI\n1 NAME A\0nna\0\n0 @I2@ INDI\n1 NAME \0Bo\n0 TRLR\n"s,
       {"line 3: 3 NUL bytes left out of the file's text"},
       "Anna"},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ren\xC3\xA9 \xEF\xBF\xBD\n0 TRLR\n",
       {},
       "Ren\xC3\xA9 \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto data = read_gedcom(c.bytes, false);
    ASSERT_TRUE(data) << data.error().message();
    EXPECT_EQ(data->warnings, c.warnings);
    ASSERT_FALSE(data->individuals.empty());
    ASSERT_FALSE(data->individuals[0].names.empty());
    EXPECT_EQ(data->individuals[0].names[0].given, c.name);
    // Goes through all individuals because the second one of the NUL case has a NUL in the name
    // too.
    for (const auto& person : data->individuals) {
      for (const auto& name : person.names) {
        EXPECT_EQ(name.given.value_or("").find('\0'), std::string_view::npos);
      }
    }
  }
}

TEST(Charset, OnlyUtf8DecodesUnchanged) {
  const std::pair<std::string, bool> cases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n1 NOTE caf\xC3\xA9\n", true},
      {"0 HEAD\n", true},
      {"", true},
      {"\xEF\xBB\xBF"
       "0 HEAD\n",
       true},
      {"\xEF\xBB\xBF"
       "0 HEAD\n1 NOTE caf\xE9\n",
       false},
      {std::string("\xFF\xFE"
                   "0\0",
                   4),
       false},
      {"\xFE\xFF", false},
      {"0 HEAD\n1 CHAR ANSEL\n", false},
      {"0 HEAD\n1 NOTE caf\xE9\n", false},
      {"0 HEAD\n1 CHAR ANSI\n1 NOTE caf\xE9\n", false},
      {"0 HEAD\n1 CHAR ANSI\n1 NOTE caf\xC3\xA9\n", true},
      {std::string("0\0 \0H\0", 6), false},
  };
  for (const auto& [bytes, unchanged] : cases) {
    const auto text = unchanged_text(bytes);
    EXPECT_EQ(text.has_value(), unchanged) << bytes;
    if (text) {
      // Holds for the file with a mark as well, so the text given back has to begin behind the
      // mark.
      EXPECT_EQ(*decode(bytes), *text);
    }
  }
}

// A large text is checked in pieces: a character across the place where a piece begins is
// one character, and a fault or NUL anywhere is found.
TEST(Charset, LargeTextIsCheckedWhole) {
  std::string bytes = "0 HEAD\n1 CHAR UTF-8\n";
  // The size is 64 MiB, so an eighth is 8388608 bytes. The two-byte character at `eighth - 1` has
  // one byte on each side of that boundary; the three-byte one at `3 * eighth - 2` has two before
  // its boundary and one after.
  bytes.resize(std::size_t{64} << 20, 'a');
  bytes.back() = '\n';
  const std::size_t eighth = bytes.size() / 8;
  struct Change {
    std::size_t at;
    std::string_view with;
    bool unchanged;
  };
  const Change changes[] = {
      {0, "0", true},
      {eighth - 1, "\xC3\xA9", true},
      {3 * eighth - 2, "\xE2\x82\xAC", true},
      {eighth - 1,
       "\xC3"
       "a",
       false},
      {5 * eighth, "\xA9", false},
      {7 * eighth + 5, std::string_view("\0", 1), false},
      {bytes.size() - 1, "\xC3", false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.at);
    // A fresh copy keeps the changes apart, and replacing as many bytes as are put in keeps the
    // length, so the computed places stay right.
    std::string changed = bytes;
    changed.replace(change.at, change.with.size(), change.with);
    EXPECT_EQ(unchanged_text(changed).has_value(), change.unchanged);
  }
}

}  // namespace
}  // namespace kvr_gedcom
