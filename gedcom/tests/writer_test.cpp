/*
 * Checks the GEDCOM text made from a GedcomData, as 5.5.1 and as 7.0, by comparing whole lines.
 * Most tests fill the data or options by hand, call write, split the result and match lines by
 * position, so a line added to the header shifts the indices they use. The streaming tests send a
 * large tree through write_to into a PieceSink, which joins the pieces again or refuses them.
 * Agreement with write shows that both paths give the same text, not that the text is right.
 */
#include "kvr_gedcom/writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::line;
using testing_support::options;
using testing_support::record_lines;
using testing_support::split_lines;

std::string declaration(std::string_view tag) {
  return "2 TAG " + std::string(tag) + " " + std::string(EXTENSION_DOCS) + "#" + std::string(tag);
}

// The header lines from "1 SCHMA" on, up to the submitter record.
std::vector<std::string> schema_lines(const std::string& text) {
  std::vector<std::string> lines = split_lines(text), out;
  bool in = false;
  for (const std::string& l : lines) {
    if (l == "1 SCHMA") in = true;
    // Level 0 counts only once SCHMA was found, since 0 HEAD would otherwise end the loop on the
    // first line. Text without a schema gives an empty result.
    if (in && l.starts_with("0 ")) break;
    if (in) out.push_back(l);
  }
  return out;
}

TEST(Writer, EmptyDataAsGedcom551) {
  EXPECT_THAT(split_lines(write({}, options(false))),
              ElementsAre("0 HEAD", "1 SOUR KIVORA", "2 NAME Kivora", "2 VERS 0.4.2", "1 GEDC",
                          "2 VERS 5.5.1", "2 FORM LINEAGE-LINKED", "1 CHAR UTF-8", "1 SUBM @U1@",
                          "0 @U1@ SUBM", "1 NAME Kivora", "0 TRLR"));
}

TEST(Writer, EmptyDataAsGedcom7DeclaresEveryExtensionTag) {
  std::vector<std::string> expected = {"0 HEAD", "1 SOUR KIVORA", "2 NAME Kivora", "2 VERS 0.4.2",
                                       "1 GEDC", "2 VERS 7.0",    "1 SUBM @U1@",   "1 SCHMA"};
  // ElementsAreArray compares position by position, so the order matters: tags are expected in
  // byte order, with _KVR_CITATION before _KVR_CITATION_GUIDANCE and _WWW last.
  for (std::string_view tag :
       {"_KVR_CITATION", "_KVR_CITATION_GUIDANCE", "_KVR_CITATION_WWW", "_KVR_DESCRIPTION",
        "_KVR_FIELDS", "_KVR_FULL_REFERENCE", "_KVR_INCLUDE_TEXT", "_KVR_INCLUDE_WEB",
        "_KVR_NATIVE_TEMPLATE", "_KVR_PRIVATE", "_KVR_RECORD_NOTE", "_KVR_REFERENCE_NOTE",
        "_KVR_SHORT_REFERENCE", "_KVR_SPOUSE_ORDER", "_KVR_TEMPLATE", "_KVR_TITLE", "_WWW"}) {
    expected.push_back(declaration(tag));
  }
  expected.insert(expected.end(), {"0 @U1@ SUBM", "1 NAME Kivora", "0 TRLR"});
  const std::string text = write({}, options(true));
  EXPECT_THAT(split_lines(text), ElementsAreArray(expected));
  // split_lines gives the same lines with or without a final newline, so the line break after the
  // trailer needs its own check.
  EXPECT_TRUE(text.ends_with("\n0 TRLR\n"));
}

struct SourceCase {
  std::string name;
  std::string source_id;
  std::string name_line;
};

TEST(Writer, SourceIdentifierFromTheSourceName) {
  // The identifier is upper case with a run of white space turned into one hyphen, while the name
  // line keeps the name as given. Three spaces leave nothing for an identifier, so KIVORA stands
  // in, and NAME is followed by four spaces: the separator and the three from the name.
  for (const SourceCase& c : std::vector<SourceCase>{
           {"Kivora Tree  Builder", "1 SOUR KIVORA-TREE-BUILDER", "2 NAME Kivora Tree  Builder"},
           {"   ", "1 SOUR KIVORA", "2 NAME    "},
           {"straße\tapp", "1 SOUR STRASSE-APP", "2 NAME straße\tapp"},
           {"", "1 SOUR KIVORA", "2 NAME"}}) {
    WriteOptions o = options(false);
    o.source_name = c.name;
    o.source_version = "";
    const auto lines = split_lines(write({}, o));
    EXPECT_EQ(lines[1], c.source_id) << c.name;
    EXPECT_EQ(lines[2], c.name_line) << c.name;
    EXPECT_EQ(lines[3], "2 VERS") << c.name;
  }
}

TEST(Writer, SubmitterRecord) {
  WriteOptions o = options(false);
  // Outer spaces, carriage returns and the blank address line are dropped, and the second address
  // line becomes CONT. The last field holds just a tab and yields no line.
  o.submitter = {"  Ann Lee ", "  12 Main St  \r\n\r\n Springfield\r\n", " 555 ", "\t"};
  const auto lines = split_lines(write({}, o));
  EXPECT_THAT(std::vector(lines.begin() + 9, lines.end()),
              ElementsAre("0 @U1@ SUBM", "1 NAME Ann Lee", "1 ADDR 12 Main St",
                          "2 CONT Springfield", "1 PHON 555", "0 TRLR"));
}

TEST(Writer, KeptHeaderLinesAndDeclarations) {
  GedcomData data;
  // The imported address of _KVR_TITLE replaces the writer's own, the first of the two _ABC lines
  // wins, and the _OSMR_ tag and the tag without a leading underscore are dropped.
  data.header_extensions = {
      line("_ROOTS", "x", {line("_SUB", "y")}),
      line("SCHMA", {},
           {line("TAG", "_KVR_TITLE https://example.org/title"),
            line("TAG", "_OSMR_OLD https://example.org/old"), line("TAG", "_ABC https://a.org"),
            line("TAG", "NOUNDERSCORE https://b.org"), line("TAG", "_ABC https://second.org")}),
  };
  const std::string seven = write(data, options(true));
  const auto lines = split_lines(seven);
  EXPECT_THAT(std::vector(lines.begin() + 6, lines.begin() + 10),
              ElementsAre("1 SUBM @U1@", "1 _ROOTS x", "2 _SUB y", "1 SCHMA"));
  const auto schema = schema_lines(seven);
  // One SCHMA line, the writer's own 17 tags and _ABC make 19. ASSERT stops the test before a
  // shorter list is indexed below.
  ASSERT_EQ(schema.size(), 19u);
  EXPECT_EQ(schema[1], "2 TAG _ABC https://a.org");
  EXPECT_EQ(schema[2], declaration("_KVR_CITATION"));
  EXPECT_THAT(schema, testing::Contains("2 TAG _KVR_TITLE https://example.org/title"));
  EXPECT_THAT(schema, testing::Not(testing::Contains(declaration("_KVR_TITLE"))));
  EXPECT_EQ(seven.find("_OSMR_"), std::string::npos);

  // GEDCOM 5.5.1 writes the other kept lines but has no place for the declarations.
  const std::string five = write(data, options(false));
  EXPECT_NE(five.find("\n1 _ROOTS x\n2 _SUB y\n0 @U1@ SUBM\n"), std::string::npos);
  EXPECT_EQ(five.find("SCHMA"), std::string::npos);
  EXPECT_EQ(five.find("https://"), std::string::npos);
}

TEST(Writer, RecordOrderAndKeptRecords) {
  GedcomData data;
  data.repositories.emplace_back().xref = "R1";
  data.repositories[0].name = "Archive";
  data.sources.emplace_back().xref = "S1";
  data.sources[0].title = "Census";
  data.citations.emplace_back().text = "Family Bible";
  data.notes.emplace_back("N1", "A note");
  data.media.emplace_back().xref = "M1";
  data.media[0].files.emplace_back().file = "a.png";
  data.individuals.emplace_back().xref = "I1";
  data.families.emplace_back().xref = "F1";
  // Both nodes carry level 1 from the helper yet are expected at levels 0 and 1, because the
  // written level follows the nesting. A kept node's xref includes its @ signs, unlike the bare
  // identifiers above.
  Node kept = line("_PLAC", "Leeds", {line("MAP")});
  kept.xref = "@P1@";
  // A kept submitter record is not written again, so @U9@ is missing from the expected lines.
  Node submitter = line("SUBM", {}, {line("NAME", "Old")});
  submitter.xref = "@U9@";
  data.unknown_records = {kept, submitter};
  EXPECT_THAT(record_lines(data),
              ElementsAre("0 @R1@ REPO", "1 NAME Archive", "0 @S1@ SOUR", "1 TITL Census",
                          "0 _KVR_CITATION", "1 SOUR Family Bible", "0 @N1@ NOTE A note",
                          "0 @M1@ OBJE", "1 FILE a.png", "2 FORM png", "0 @I1@ INDI", "0 @F1@ FAM",
                          "0 @P1@ _PLAC Leeds", "1 MAP"));
}

// Takes the pieces of a streamed text, up to `limit` of them.
class PieceSink final : public TextSink {
 public:
  explicit PieceSink(std::size_t limit = SIZE_MAX) : limit_(limit) {}
  bool put(std::string_view piece) override {
    // The limit counts pieces, not bytes, and a refused piece is neither counted nor stored.
    if (pieces == limit_) return false;
    ++pieces;
    text += piece;
    return true;
  }
  std::optional<std::string> take_back() override {
    ++taken_back;
    // Hands over all text gathered so far and leaves text empty for what is put next; pieces is
    // not reset.
    return std::exchange(text, {});
  }
  std::string text;
  std::size_t pieces = 0;
  std::size_t taken_back = 0;

 private:
  std::size_t limit_;
};

// Enough people for several pieces of the streamed text.
GedcomData many_people() {
  GedcomData data;
  for (int i = 0; i < 30000; ++i) {
    IndiRecord& person = data.individuals.emplace_back();
    person.xref = "I" + std::to_string(i);
    GFact& birth = person.facts.emplace_back();
    birth.tag = "BIRT";
    birth.date = "4 Dec " + std::to_string(1700 + i % 300);
    birth.place = "Leeds, Yorkshire, England";
  }
  return data;
}

// The streamed text is the written text byte for byte, with or without the final pass (here
// for an inline note that repeats a note record, which becomes a pointer to it).
TEST(Writer, StreamedInPiecesAsWritten) {
  const GedcomData plain = many_people();
  GedcomData with_note = plain;
  // A second name for with_note, so it sees the note and the reference added below, and its
  // address identifies that data in the loop.
  const GedcomData& needs_pass = with_note;
  with_note.notes.emplace_back("N1", "Seen in the census");
  with_note.individuals.back().notes.push_back("Seen in the census");
  for (const GedcomData* data : {&plain, &needs_pass}) {
    for (bool gedcom7 : {false, true}) {
      const std::string whole = write(*data, options(gedcom7));
      PieceSink sink;
      ASSERT_TRUE(write_to(*data, options(gedcom7), sink));
      EXPECT_GT(sink.pieces, 1u);
      EXPECT_EQ(sink.taken_back, data == &needs_pass ? 1u : 0u);
      EXPECT_TRUE(sink.text == whole) << "the streamed text differs";
    }
  }
  // Without this check the comparisons above could succeed even if the inline note stayed inline
  // in both texts.
  EXPECT_NE(write(needs_pass, options(false)).find("1 NOTE @N1@"), std::string::npos);
}

TEST(Writer, StreamStopsWhenTheSinkDoes) {
  // Takes the first piece and refuses the second, so write_to has to return false before the
  // trailer arrives.
  PieceSink sink(1);
  EXPECT_FALSE(write_to(many_people(), options(false), sink));
  EXPECT_EQ(sink.pieces, 1u);
  EXPECT_FALSE(sink.text.ends_with("0 TRLR\n"));
}

}  // namespace
}  // namespace kvr_gedcom
