#include "kvr_core/notes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace n = kvr_core::notes;

namespace {

struct MarkupCase {
  std::string text;
  std::string plain;
  std::string spell;
};

// Both forms of one line, and the invariant that the spell form keeps every length.
void expect_forms(const MarkupCase& c) {
  SCOPED_TRACE(c.text);
  EXPECT_EQ(n::note_plain_text(c.text, "markup"), c.plain);
  const std::string spell = n::note_spell_text(c.text, "markup");
  EXPECT_EQ(spell, c.spell);
  const auto end = n::text_position(spell, n::PositionUnit::Bytes, spell.size());
  EXPECT_EQ(end, n::text_position(c.text, n::PositionUnit::Bytes, c.text.size()));
}

}  // namespace

TEST(NoteMarkup, PlainAndSpellForms) {
  const MarkupCase cases[] = {
      {"**bold** and *it* and __u__", "bold and it and u", "  bold   and  it  and   u  "},
      {"a*b*c", "abc", "a b c"},
      {"2 * 3 * 4", "2 * 3 * 4", "2 * 3 * 4"},
      {"* not italic*", "* not italic*", "* not italic*"},
      {"__ a__", "__ a__", "__ a__"},
      {"__a __", "__a __", "__a __"},
      {"***x***", "x", "   x   "},
      {"**a**b**", "ab**", "  a  b**"},
      {"**a***", "a*", "  a*  "},  // a longer closing run leaves its first star inside
      {"****x****", "x", "    x    "},
      {"**a*", "*a", " *a "},  // no bold closer: italic from the same place
      {"*", "*", "*"},
      {"x*", "x*", "x*"},
      {"\\*lit\\*", "*lit*", " *lit *"},
      {"\\\\*x*", "\\x", " \\ x "},  // an escaped backslash does not escape the star after it
      {"\\a", "\\a", "\\a"},
      {"_a_", "_a_", "_a_"},
      {"*a\\*b*", "a*b", " a *b "},  // an escaped star inside cannot close
      {"- item *x*", "- item x", "  item  x "},
      {"-item", "-item", "-item"},
      {"-", "-", "-"},
      {"- ", "- ", "  "},
      {"1. first", "1. first", "1. first"},
      {"**ünï *çödé***", "ünï çödé", "  ünï  çödé   "},
      {"*😀*", "😀", " 😀 "},
      {"a *b\u00A0*", "a *b\u00A0*", "a *b\u00A0*"},  // no-break space is white space
      {"\xFF*x*\xC3", "\xFFx\xC3", "\xFF x \xC3"},    // ill-formed bytes kept as they are
  };
  for (const auto& c : cases) expect_forms(c);
}

TEST(NoteMarkup, DeepNestingOnOneLineDoesNotExhaustTheStack) {
  // A long closing run lets most stars of the opening run start a span inside the last one:
  // this line nests some 75,000 spans deep.
  const std::size_t stars = 100000;
  const std::string line = std::string(stars, '*') + "x" + std::string(3 * stars, '*');
  EXPECT_EQ(n::note_plain_text(line, "markup"), "****x****");
  std::string spell = n::note_spell_text(line, "markup");
  EXPECT_EQ(spell.size(), line.size());
  std::erase(spell, ' ');
  EXPECT_EQ(spell, "****x****");
}

TEST(NoteMarkup, OnlyTheExactFormatAppliesMarkup) {
  for (const char* format : {"plain", "Markup", "markup ", ""}) {
    EXPECT_EQ(n::note_plain_text("**x**", format), "**x**") << format;
    EXPECT_EQ(n::note_spell_text("**x**", format), "**x**") << format;
  }
}

TEST(NoteMarkup, LinesAndTheirEndingsStay) {
  const std::string note = "line1\nline2 *x*\r\n\n*a*\r";
  EXPECT_EQ(n::note_plain_text(note, "markup"), "line1\nline2 x\r\n\na\r");
  EXPECT_EQ(n::note_spell_text(note, "markup"), "line1\nline2  x \r\n\n a \r");
  EXPECT_EQ(n::note_plain_text("*a\nb*", "markup"), "*a\nb*");  // markup never spans lines
  EXPECT_EQ(n::note_plain_text("", "markup"), "");
  EXPECT_EQ(n::note_spell_text("\n", "markup"), "\n");
}

TEST(NoteMarkup, ParseGivesPositionsInCharacters) {
  const auto parsed = n::parse_line("é **a \\*b** c");
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(std::get<n::TextRun>(parsed[0].node), (n::TextRun{"é ", {}}));
  const auto& span = std::get<n::StyledSpan>(parsed[1].node);
  EXPECT_EQ(span.style, n::InlineStyle::Bold);
  EXPECT_EQ(span.open, 2u);
  EXPECT_EQ(span.close, 9u);
  EXPECT_EQ(span.marker_len, 2u);
  ASSERT_EQ(span.children.size(), 1u);
  EXPECT_EQ(std::get<n::TextRun>(span.children[0].node), (n::TextRun{"a *b", {6}}));
  EXPECT_EQ(std::get<n::TextRun>(parsed[2].node), (n::TextRun{" c", {}}));

  const auto nested = n::parse_line("__*x*__");
  ASSERT_EQ(nested.size(), 1u);
  const auto& outer = std::get<n::StyledSpan>(nested[0].node);
  EXPECT_EQ(outer.style, n::InlineStyle::Underline);
  ASSERT_EQ(outer.children.size(), 1u);
  const auto& inner = std::get<n::StyledSpan>(outer.children[0].node);
  EXPECT_EQ(inner.style, n::InlineStyle::Italic);
  EXPECT_EQ(inner.open, 2u);
  EXPECT_EQ(inner.close, 4u);

  EXPECT_TRUE(n::parse_line("").empty());
  // An escape alone still makes a run; an empty span makes none.
  const auto escape_only = n::parse_line("\\_");
  ASSERT_EQ(escape_only.size(), 1u);
  EXPECT_EQ(std::get<n::TextRun>(escape_only[0].node), (n::TextRun{"_", {0}}));
}

TEST(NoteMarkup, ResearchCategory) {
  for (const char* yes : {"research", "Research", " RESEARCH ", "\u3000reSEarch\t"}) {
    EXPECT_TRUE(n::is_research_category(yes)) << yes;
  }
  for (const char* no : {"Research notes", "research.", "", "ŕesearch", "re search"}) {
    EXPECT_FALSE(n::is_research_category(no)) << no;
  }
}

TEST(TextPosition, ConvertsBetweenUnits) {
  // a (1 byte, 1 unit), é (2 bytes, 1 unit), 😀 (4 bytes, 2 units), b.
  const std::string text = "aé😀b";
  struct Case {
    n::PositionUnit unit;
    std::size_t count;
    n::TextPosition want;
  };
  const Case cases[] = {
      {n::PositionUnit::Chars, 0, {0, 0, 0}},
      {n::PositionUnit::Chars, 2, {2, 3, 2}},
      {n::PositionUnit::Chars, 3, {3, 7, 4}},
      {n::PositionUnit::Chars, 4, {4, 8, 5}},
      {n::PositionUnit::Chars, 99, {4, 8, 5}},
      {n::PositionUnit::Bytes, 3, {2, 3, 2}},
      {n::PositionUnit::Bytes, 2, {1, 1, 1}},  // inside é: its start
      {n::PositionUnit::Bytes, 6, {2, 3, 2}},  // inside 😀
      {n::PositionUnit::Utf16, 4, {3, 7, 4}},
      {n::PositionUnit::Utf16, 3, {2, 3, 2}},  // between the halves of the surrogate pair
      {n::PositionUnit::Utf16, 5, {4, 8, 5}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n::text_position(text, c.unit, c.count), c.want)
        << static_cast<int>(c.unit) << " " << c.count;
  }
  // A maximal ill-formed part counts as one character and one UTF-16 unit.
  EXPECT_EQ(n::text_position("\xE2\x82x", n::PositionUnit::Bytes, 3), (n::TextPosition{2, 3, 2}));
  EXPECT_EQ(n::text_position("", n::PositionUnit::Chars, 1), (n::TextPosition{}));
}
