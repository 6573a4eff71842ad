/*
 * Checks the parser from single lines up to whole trees: splitting a line into its parts, nesting
 * lines by level into records, refusing broken structure with a numbered message, and joining
 * continuation lines into one text. Expected trees are built by hand with a small helper and
 * compared as a whole. Two tests go to the deepest level allowed and take the result on through
 * JSON and the mapping to domain records.
 */
#include "kvr_gedcom/parser.hpp"

#include <gtest/gtest.h>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/reader.hpp"

namespace kvr_gedcom {
namespace {

// Without parts, the line is one that parse_line must refuse.
struct LineCase {
  const char* line;
  std::optional<LineParts> parts;
};

TEST(ParseLine, SplitsLevelXrefTagAndValue) {
  // Extra blanks are skipped after the level but not after an xref: in "1 @X@  NOTE" the second
  // blank ends an empty tag, and NOTE becomes the value. A value of blanks alone counts as none.
  // The level may have a plus sign but needs digits, and one that does not fit in 64 bits is
  // refused.
  const LineCase cases[] = {
      {"0 @I1@ INDI", LineParts{0, "@I1@", "INDI", std::nullopt}},
      {"1 NAME John /Doe/  ", LineParts{1, std::nullopt, "NAME", "John /Doe/"}},
      {"+2 DATE 1900", LineParts{2, std::nullopt, "DATE", "1900"}},
      {" \t3 PLAC Here\r\r", LineParts{3, std::nullopt, "PLAC", "Here"}},
      {"1  NOTE x", LineParts{1, std::nullopt, "NOTE", "x"}},
      {"1 @X@  NOTE", LineParts{1, "@X@", "", "NOTE"}},
      {"1 TAG ", LineParts{1, std::nullopt, "TAG", std::nullopt}},
      {"0 @I1@", std::nullopt},
      {"0", std::nullopt},
      {"-1 NAME x", std::nullopt},
      {"+ NAME x", std::nullopt},
      {"one NAME x", std::nullopt},
      {"99999999999999999999 NAME x", std::nullopt},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_line(c.line, false), c.parts);
  }
  // With whitespace kept, only the one blank between tag and value is taken away.
  EXPECT_EQ(parse_line("1 NOTE  x ", true), (LineParts{1, std::nullopt, "NOTE", " x "}));
}

// Builds an expected node without an xref. The levels of the children are not derived from the
// parent, so the caller must give each one.
Node line(std::uint64_t level, std::string tag, std::optional<std::string> value = {},
          std::vector<Node> children = {}) {
  return Node{level, std::nullopt, std::move(tag), std::move(value), std::move(children)};
}

TEST(Parse, BuildsTheRecordTree) {
  // The byte-order mark is a literal of its own because the 0 after it would otherwise be read as
  // another digit of the hex escape. DATE skips level 2 yet goes below BIRT and keeps its level 3,
  // and PLAC then becomes its sibling. The _OSMR_ prefix turns into _KVR_ only when more of a tag
  // follows it. Lines that do not parse are passed over, and a record after TRLR is still read.
  auto parsed = parse(
      "\xEF\xBB\xBF"
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 BIRT\n3 DATE 1900\n2 PLAC Here\n"
      "not a line\n\n1 _OSMR_PRIVATE Y\n1 _OSMR_ x\n1 _OSMRX y\n0 TRLR\n\n0 @N1@ NOTE a\n",
      false);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->header, line(0, "HEAD", {}, {line(1, "CHAR", "UTF-8")}));
  ASSERT_EQ(parsed->records.size(), 2u);
  Node person =
      line(0, "INDI", {},
           {line(1, "BIRT", {}, {line(3, "DATE", "1900"), line(2, "PLAC", "Here")}),
            line(1, "_KVR_PRIVATE", "Y"), line(1, "_OSMR_", "x"), line(1, "_OSMRX", "y")});
  person.xref = "@I1@";
  EXPECT_EQ(parsed->records[0], person);
  EXPECT_EQ(parsed->records[1].tag, "NOTE");
}

TEST(Parse, LaterHeadWinsAndCrLineEndsCount) {
  // CR, CR LF and the end of the text all end a line. The second HEAD replaces the first with its
  // children, so A is gone.
  auto parsed = parse("0 HEAD\r1 A x\r\n0 HEAD\r1 B y\r0 @I1@ INDI", false);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->header, line(0, "HEAD", {}, {line(1, "B", "y")}));
  EXPECT_EQ(parsed->records.size(), 1u);
}

TEST(Parse, StructuralFaultsAreRefused) {
  // A rise of 66 levels is too large, counted from 0 when no line is open: 66 alone fails that
  // way, as does 67 after 1, while 65 alone passes this check and is then refused as orphaned.
  // TRLR closes the record before it, and blank lines count in the line numbers.
  const std::pair<std::string, const char*> cases[] = {
      {"1 NAME x\n0 HEAD", "line 1: orphaned level-1 line"},
      {"0 HEAD\n0 TRLR\n\n1 NOTE x", "line 4: orphaned level-1 line"},
      {"65 NAME x", "line 1: orphaned level-65 line"},
      {"66 NAME x", "line 1: level jump too large"},
      {"0 HEAD\n1 A\n67 B", "line 3: level jump too large"},
      {"0 @I1@ INDI", "missing HEAD record"},
      {"", "missing HEAD record"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto parsed = parse(text, false);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind, GedcomError::Kind::Parse);
    EXPECT_EQ(parsed.error().message(), message);
  }
}

// A text of `depth` lines, each one level below the one before, under a HEAD.
std::string nested_lines(std::uint64_t depth) {
  std::string text = "0 HEAD\n0 @X@ _DEEP\n";
  for (std::uint64_t level = 1; level < depth; ++level) text += std::to_string(level) + " L\n";
  return text;
}

TEST(Parse, LevelsDeeperThanNinetyNineAreRefused) {
  auto deepest = parse(nested_lines(100), false);
  ASSERT_TRUE(deepest) << deepest.error().message();
  EXPECT_EQ(parse(nested_lines(101), false).error().message(), "line 102: level-100 line too deep");
  // The level number itself is limited, not the nesting: C is only the fourth line down, and its
  // rise of 50 is allowed.
  EXPECT_EQ(parse("0 HEAD\n0 X\n1 A\n50 B\n100 C\n", false).error().message(),
            "line 5: level-100 line too deep");

  // The deepest tree a file can give survives its JSON form.
  const Node& record = deepest->records.at(0);
  std::string text;
  Node::list_to_json(text, {record});
  auto read = Node::list_from_json(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->at(0), record);
}

TEST(Parse, TheDeepestRecordsAreMapped) {
  // Shared notes make the reader walk every level of every record.
  std::string text = nested_lines(100);
  // This second chain starts again at level 1 and so falls under the same _DEEP record, which is
  // why one unknown record is expected. Its odd levels, up to 99, point to the shared note.
  for (std::uint64_t level = 1; level < 100; ++level) {
    text += std::to_string(level) + (level % 2 ? " NOTE @N1@\n" : " OBJE\n");
  }
  text += "0 @N1@ NOTE shared\n";
  auto parsed = parse(text, false);
  ASSERT_TRUE(parsed) << parsed.error().message();
  auto data = to_domain(*parsed);
  ASSERT_TRUE(data) << data.error().message();
  ASSERT_EQ(data->unknown_records.size(), 1u);
  EXPECT_EQ(data->notes.size(), 1u);
}

TEST(TextValue, JoinsContinuationLines) {
  struct Case {
    const char* name;
    Node node;
    std::optional<std::string> text;
  };
  // CONC adds its value directly and CONT adds a line end first, even without a value, so the
  // first case gives "ab", "c" and an empty last line. Other children are passed over. A doubled
  // at sign becomes a single one only where a line begins, so the one after a CONC stays doubled.
  const Case cases[] = {
      {"conc and cont",
       line(1, "NOTE", "a",
            {line(2, "CONC", "b"), line(2, "SOUR", "@S1@"), line(2, "CONT", "c"), line(2, "CONT")}),
       "ab\nc\n"},
      {"only a cont", line(1, "NOTE", {}, {line(2, "CONT", "x")}), "\nx"},
      {"nothing", line(1, "NOTE", {}, {line(2, "CONC")}), std::nullopt},
      {"escaped at signs",
       line(1, "NOTE", "@@me", {line(2, "CONT", "@@@x"), line(2, "CONC", "@@y")}), "@me\n@@x@@y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node.text_value(), c.text);
  }
}

// A CONC joint keeps the blanks on both sides of it, whether or not values are trimmed; other
// lines still lose theirs.
TEST(TextValue, ConcJointsKeepTheirBlanks) {
  struct Case {
    const char* name;
    std::string record;
    std::string text;
  };
  // An empty text marks the cases whose note lies below the record; the loop tells them apart by
  // the number of children. A SOUR line between NOTE and CONC breaks the joint, so "a " loses its
  // blank and the text is "ab".
  const Case cases[] = {
      {"blank before the joint", "0 @N1@ NOTE society, based \n1 CONC on racial\n",
       "society, based on racial"},
      {"blank after the joint", "0 @N1@ NOTE based\n1 CONC  on racial  \n", "based on racial"},
      {"blanks on both sides", "0 @N1@ NOTE word \n1 CONC  more\n", "word  more"},
      {"after a cont line", "0 @N1@ NOTE a\n1 CONT b \n1 CONC c \n1 CONC d\n", "a\nb c d"},
      {"a line that is no piece", "0 @N1@ NOTE a \n1 SOUR @S1@\n2 PAGE 3 \n1 CONC b\n", "ab"},
      {"continuation lines at the level of their line",
       "0 @I1@ INDI\n1 NOTE a \n1 CONC b\n1 CONT c\n1 BIRT\n", ""},
      {"deeper lines", "0 @I1@ INDI\n1 BIRT\n2 NOTE x \n3 CONC  y\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool keep : {false, true}) {
      auto parsed = parse("0 HEAD\n" + c.record, keep);
      ASSERT_TRUE(parsed);
      const Node& record = parsed->records[0];
      // CONC and CONT at the level of their NOTE are taken into it, which leaves only NOTE and
      // BIRT as children.
      if (c.text.empty() && record.children.size() == 2) {
        EXPECT_EQ(record.children[0].text_value(), keep ? "a b\nc" : "a b\nc");
        EXPECT_EQ(record.children[1].tag, "BIRT");
      } else if (c.text.empty()) {
        EXPECT_EQ(record.children[0].children[0].text_value(), "x  y");
      } else if (!keep) {
        // With whitespace kept, blanks at the very end, as after "on racial", stay in the text, so
        // it is compared only for trimmed values.
        EXPECT_EQ(record.text_value(), c.text);
      }
    }
  }
  // A CONT is no joint, so the blanks on both sides of it are trimmed.
  auto trimmed = parse("0 HEAD\n0 @N1@ NOTE a \n1 CONT  b \n", false);
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(trimmed->records[0].text_value(), "a\nb");
}

}  // namespace
}  // namespace kvr_gedcom
