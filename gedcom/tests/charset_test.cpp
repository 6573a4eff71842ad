#include "kvr_gedcom/charset.hpp"

#include <gtest/gtest.h>

namespace kvr_gedcom {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;
};

TEST(Decode, MarksAndDeclaredCharacterSets) {
  const std::string header = "0 HEAD\n1 CHAR ";
  const DecodeCase cases[] = {
      {"empty", "", ""},
      {"utf-8 mark", "\xEF\xBB\xBF" "0 HEAD", "0 HEAD"},
      {"utf-8 mark wins over an ANSEL header", "\xEF\xBB\xBF" + header + "ANSEL\n\xE2" "e",
       header + "ANSEL\n\xEF\xBF\xBD" "e"},
      {"utf-16le", std::string("\xFF\xFE" "0\0 \0\xE9\0", 8), "0 \u00e9"},
      {"utf-16le mark alone", "\xFF\xFE", ""},
      {"utf-16le odd byte ignored", std::string("\xFF\xFE" "A\0B", 5), "A"},
      {"utf-16be surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\U0001F600"},
      {"ansel", header + "ANSEL\n\xE2" "e", header + "ANSEL\n\u00e9"},
      {"ansel in lower case", header + "ansel\n\xE2" "e", header + "ansel\n\u00e9"},
      {"ansel after two blanks", "0 HEAD\n1 CHAR  ANSEL\r\n\xA1",
       "0 HEAD\n1 CHAR  ANSEL\r\n\u0141"},
      {"blank after ansel reads utf-8", header + "ANSEL \n\xE2" "e",
       header + "ANSEL \n\xEF\xBF\xBD" "e"},
      {"ansi with a code-page byte", header + "ANSI\n\xE9", header + "ANSI\n\xEF\xBF\xBD"},
      {"first line naming CHAR wins", "0 HEAD\n1 NOTE a CHAR UTF-8\n1 CHAR ANSEL\n\xE2" "e",
       "0 HEAD\n1 NOTE a CHAR UTF-8\n1 CHAR ANSEL\n\xEF\xBF\xBD" "e"},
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
  std::string bytes = "0 HEAD\n1 NOTE " + std::string(5000, 'x') + "\n1 CHAR ANSEL\n\xE2" "e";
  auto text = decode(bytes);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->ends_with("\xEF\xBF\xBD" "e"));
}

TEST(Decode, UnpairedSurrogatesFail) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\xFF\xFE\x00\xD8", 4), "invalid UTF-16LE"},
      {std::string("\xFF\xFE\x00\xDC" "A\0", 6), "invalid UTF-16LE"},
      {std::string("\xFE\xFF\xD8\x00\x00" "A", 6), "invalid UTF-16BE"},
  };
  for (const auto& [bytes, message] : cases) {
    auto text = decode(bytes);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, GedcomError::Kind::Charset);
    EXPECT_EQ(text.error().message(), message);
  }
}

TEST(Ansel, DiacriticsFollowTheirLetterAndCompose) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xE2" "e", "\u00e9"},
      {"\xE2\xB2", "\u01ff"},                  // acute over o with stroke
      {"\xF2\xE3" "a", "\u1ead"},              // dot below and circumflex: one letter
      {"\xE8\xE5" "u", "\u01d6"},              // diaeresis then macron
      {"\xE2", "\u0301"},                      // a mark at the end stands alone
      {"q\xE2", "q\u0301"},                    // no precomposed letter: the mark follows
      {"\xA5\xB5\xC0\xC7\xC8", "\u00c6\u00e6\u00b0\u00df\u20ac"},
      {"\x80\xAF\xBB\xCF\xFC", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // unassigned
      {"\xE2\x80", "\uFFFD\u0301"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ansel_to_unicode(bytes), text);
}

}  // namespace
}  // namespace kvr_gedcom
