/*
 * Checks the basic steps that the other writing functions rest on, each appending to the output of
 * a Writer. They differ in how much they do to a value: write_line puts it on one line,
 * write_value also escapes a leading at sign and continues line breaks with CONT, and write_text
 * in addition cuts long lines with CONC in 5.5.1. write_node writes a kept node with its children
 * and renumbers their levels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer_steps.hpp"

namespace kvr_gedcom {
namespace {

// Takes a string as its unit because a character such as é is more than one byte, which the fill
// constructor of std::string cannot repeat.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

std::string text_lines(std::string_view text, bool gedcom7, std::uint64_t level = 1,
                       std::string_view tag = "NOTE") {
  Writer w{.out = {}, .gedcom7 = gedcom7};
  write_text(w, level, tag, text);
  return w.out;
}

// An empty value counts as none, but one made of blanks is kept: after NAME come the separating
// blank and the three of the value.
TEST(WriterLines, LineWithAndWithoutValue) {
  Writer w;
  write_line(w, 1, "VERS");
  write_line(w, 1, "VERS", "");
  write_line(w, 2, "NAME", "   ");
  write_line(w, 0, "@I1@ INDI");
  write_line(w, 12, "X", " padded ");
  EXPECT_EQ(w.out, "1 VERS\n1 VERS\n2 NAME    \n0 @I1@ INDI\n12 X  padded \n");
}

// Codes and pointers never hold a raw line break: each break becomes one blank.
TEST(WriterLines, LineBreaksInSingleLineValuesBecomeBlanks) {
  // A carriage return followed by a line feed is one break and gives one blank, not two.
  Writer w;
  write_line(w, 2, "PEDI", "birth\nadopted\r\nfoster\rsealing");
  EXPECT_EQ(w.out, "2 PEDI birth adopted foster sealing\n");
}

struct TextCase {
  // Also becomes the name of the generated test, so it must be unique and made of letters and
  // digits.
  std::string name;
  std::string text;
  bool gedcom7;
  std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class WriterText : public testing::TestWithParam<TextCase> {};

TEST_P(WriterText, WritesContinuationLines) {
  EXPECT_EQ(text_lines(GetParam().text, GetParam().gedcom7), GetParam().expected);
}

// The longest line value that 5.5.1 writes without a cut.
const std::string LONGEST_VALUE = repeat("a", 200);

// In 5.5.1 450 letters give pieces of 200, 200 and 50. With 199 letters, a blank and a "c", a cut
// at 200 would end the first piece with the blank and one at 199 would start the next with it, so
// the cut moves back to 198. If there are only blanks, no such place exists and the cut stays at
// 200. A line feed at the very end gives an empty CONT line, and a carriage return splits the text
// only when no line feed follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterText,
    testing::Values(
        TextCase{"Empty", "", false, "1 NOTE\n"},
        TextCase{"TwoLinesAndTrailingFeed", "one\ntwo\n", false,
                 "1 NOTE one\n2 CONT two\n2 CONT\n"},
        TextCase{"EmptyMiddleLine", "a\n\nb", true, "1 NOTE a\n2 CONT\n2 CONT b\n"},
        TextCase{"CarriageReturnsStayWithTheirPiece", "a\r\nb\r\n", false,
                 "1 NOTE a\r\n2 CONT b\r\n2 CONT\n"},
        TextCase{"LoneCarriageReturnIsALineBreak", "a\rb", true, "1 NOTE a\n2 CONT b\n"},
        TextCase{"Exactly200", LONGEST_VALUE, false, "1 NOTE " + LONGEST_VALUE + "\n"},
        TextCase{"450LettersCutAt200", repeat("x", 450), false,
                 "1 NOTE " + repeat("x", 200) + "\n2 CONC " + repeat("x", 200) + "\n2 CONC " +
                     repeat("x", 50) + "\n"},
        TextCase{"CutAvoidsBlankAtEitherSide", repeat("b", 199) + " c", false,
                 "1 NOTE " + repeat("b", 198) + "\n2 CONC b c\n"},
        TextCase{"BlanksOnlyCutAt200", repeat(" ", 300), false,
                 "1 NOTE " + repeat(" ", 200) + "\n2 CONC " + repeat(" ", 100) + "\n"},
        TextCase{"CountsCharactersNotBytes", repeat("é", 250), false,
                 "1 NOTE " + repeat("é", 200) + "\n2 CONC " + repeat("é", 50) + "\n"},
        TextCase{"SecondLineIsCutToo", "x\n" + repeat("y", 201), false,
                 "1 NOTE x\n2 CONT " + repeat("y", 200) + "\n2 CONC y\n"},
        TextCase{"Gedcom7NeverCuts", repeat("x", 450), true, "1 NOTE " + repeat("x", 450) + "\n"},
        TextCase{"Gedcom7KeepsBlanksWhole", repeat(" ", 300), true,
                 "1 NOTE " + repeat(" ", 300) + "\n"},
        // A text beginning with "@" is escaped so it reads back as text, on every line that
        // starts a line of the text; a CONC piece continues a line and stays as it is.
        TextCase{"LeadingAtIsDoubled", "@home@", true, "1 NOTE @@home@\n"},
        TextCase{"LeadingAtOfEachLine", "x\n@N1@", false, "1 NOTE x\n2 CONT @@N1@\n"},
        TextCase{"AtInsideStays", "mail a@b.org", false, "1 NOTE mail a@b.org\n"},
        TextCase{"ConcPieceNotEscaped", repeat("z", 200) + "@x@", false,
                 "1 NOTE " + repeat("z", 200) + "\n2 CONC @x@\n"}),
    [](const auto& test) { return test.param.name; });

// The 250 letters stay on one line although this Writer is not set to 7.0, which is what sets
// write_value apart from write_text.
TEST(WriterLines, ValueContinuesLineBreaksButNeverCuts) {
  Writer w;
  write_value(w, 1, "ADDR", "1 Long Road\n" + repeat("t", 250));
  write_value(w, 2, "PAGE", "@12@");
  EXPECT_EQ(w.out, "1 ADDR 1 Long Road\n2 CONT " + repeat("t", 250) + "\n2 PAGE @@12@\n");
}

// The levels stored in the nodes, 3 and 7, are ignored: the node takes the level passed in and its
// child the next one. The identifier is stored with its at signs and written as it is.
TEST(WriterLines, NodeLevelsComeFromTheCall) {
  Node child{.level = 7, .xref = {}, .tag = "DATE", .value = "1 JAN 1900", .children = {}};
  Node node{.level = 3, .xref = "@X1@", .tag = "_EVT", .value = "v", .children = {child}};
  Writer w;
  write_node(w, 0, node);
  EXPECT_EQ(w.out, "0 @X1@ _EVT v\n1 DATE 1 JAN 1900\n");
}

// A kept value holding line breaks (a shared note's text put in place of its pointer) goes
// on with CONT lines before the node's own children.
TEST(WriterLines, KeptValueWithLineBreaks) {
  // Here the carriage return before the line feed is dropped, unlike in write_text, where it stays
  // with its piece. The leading at sign of a continued line is doubled as usual.
  Node child{.level = 3, .xref = {}, .tag = "PAGE", .value = "1", .children = {}};
  Node node{
      .level = 2, .xref = {}, .tag = "NOTE", .value = "one\r\n@two\nthree", .children = {child}};
  Writer w;
  write_node(w, 1, node);
  EXPECT_EQ(w.out, "1 NOTE one\n2 CONT @@two\n2 CONT three\n2 PAGE 1\n");
}

TEST(WriterLines, KeptConcLinesAreJoinedInGedcom7) {
  auto kept = [](std::string tag, std::optional<std::string> value) {
    return Node{
        .level = 2, .xref = {}, .tag = std::move(tag), .value = std::move(value), .children = {}};
  };
  Node node = kept("_NOTE", "ab");
  // A CONC line after another sub-line still continues the text, as the reader joins it.
  node.children = {kept("CONC", "cd"), kept("CONT", "ef"), kept("CONC", "gh"),
                   kept("_X", "1"),    kept("CONC", {}),   kept("CONC", "ij")};
  Writer seven{.out = {}, .gedcom7 = true};
  write_node(seven, 1, node);
  EXPECT_EQ(seven.out, "1 _NOTE abcd\n2 CONT efghij\n2 _X 1\n");
  Writer five;
  write_node(five, 1, node);
  EXPECT_EQ(five.out, "1 _NOTE ab\n2 CONC cd\n2 CONT ef\n2 CONC gh\n2 _X 1\n2 CONC\n2 CONC ij\n");
}

// The level passed in is that of the mark itself, one more than that of the line it marks.
TEST(WriterLines, PrivateMark) {
  Writer w;
  write_private_mark(w, 3);
  EXPECT_EQ(w.out, "3 _KVR_PRIVATE Y\n");
}

}  // namespace
}  // namespace kvr_gedcom
