// Reading a text straight into records gives exactly what parsing it into lines and mapping
// those gives, faults included.
#include "kvr_gedcom/reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_gedcom {
namespace {

std::expected<GedcomData, GedcomError> through_lines(std::string_view text, bool keep_whitespace) {
  auto parsed = parse(text, keep_whitespace);
  if (!parsed) return std::unexpected(parsed.error());
  return to_domain(std::move(*parsed));
}

void expect_same_reading(std::string_view text, const std::string& what) {
  for (bool keep_whitespace : {false, true}) {
    auto expected = through_lines(text, keep_whitespace);
    auto read = read_records(text, keep_whitespace);
    ASSERT_EQ(read.has_value(), expected.has_value()) << what;
    if (expected) {
      EXPECT_TRUE(*read == *expected) << what;
    } else {
      EXPECT_EQ(read.error().message(), expected.error().message()) << what;
    }
  }
}

TEST(ReadRecords, SameRecordsAsTheLinesForEveryFile) {
  KVR_REQUIRE_TESTDATA(dir);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "gedcom")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ged") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto text = decode(bytes);
    if (!text) continue;
    expect_same_reading(*text, entry.path().string());
    auto from_bytes = read_gedcom(bytes, false);
    auto from_text = read_records(*text, false);
    ASSERT_EQ(from_bytes.has_value(), from_text.has_value()) << entry.path();
    if (from_text) {
      // Reading the bytes adds the warnings of the import.
      from_bytes->warnings.clear();
      EXPECT_TRUE(*from_bytes == *from_text) << entry.path();
    }
    ++files;
  }
  EXPECT_GT(files, 10u);
}

TEST(ReadRecords, SameRecordsAndFaultsForCraftedTexts) {
  const char* texts[] = {
      // faults
      "1 SOUR x\n0 HEAD\n",
      "0 HEAD\n1 SOUR x\n68 DATE y\n",
      "70 HEAD\n",
      "0 HEAD\n0 @I1@ INDI\n1 A\n2 B\n3 C\n100 D\n",
      "0 @I1@ INDI\n1 NAME A /B/\n",
      "0 HEAD\n0 TRLR\n1 NOTE after the end\n",
      "",
      // a fault in a record that holds no note, before one in a note and one after the end
      "0 HEAD\n0 @I1@ INDI\n1 BIRT\n70 DATE x\n0 @N1@ NOTE a\n1 A\n3 B\n0 TRLR\n1 C\n",
      // lines around records
      "junk\n0 HEAD\n1 CHAR UTF-8\n0 TRLR\n0 @I1@ INDI\n1 NAME A /B/\n",
      "\xEF\xBB\xBF"
      "0 HEAD\r1 _OSMR_X y\r0 @I1@ INDI\r1 _OSMR_PRIVATE Y\r0 _OSMR_REC\r1 A b",
      "0 HEAD\n1 SOUR first\n0 @I1@ INDI\n0 HEAD\n1 _EXT second\n",
      // shared notes, private ones, and the individual's own SNOTE lines
      "0 HEAD\n0 @I1@ INDI\n1 SNOTE @N1@\n1 NOTE @N2@\n1 BIRT\n2 NOTE @N1@\n2 SNOTE @N2@\n"
      "3 NOTE @N1@\n2 NOTE @@N1@\n1 NAME A /B/\n2 NOTE @N2@\n"
      "0 @F1@ FAM\n1 MARR\n2 NOTE @N1@\n2 NOTE @N2@\n3 _KVR_PRIVATE Y\n"
      "0 @N1@ NOTE @private text\n1 _KVR_PRIVATE Y\n0 @N2@ SNOTE open\n1 CONT text\n",
      "0 HEAD\n0 @I1@ INDI\n1 SNOTE @N9@\n1 BIRT\n2 NOTE @N9@\n0 @S1@ SOUR\n1 NOTE @N9@\n",
      "0 HEAD\n0 @X1@ _CUSTOM  spaced  \n1 NOTE @N1@\n0 @N1@ NOTE\n1 CONC joined\n",
  };
  for (const char* text : texts) expect_same_reading(text, text);
}

// A source that points 1060 times to a note of 64 KiB. The copies are allowed 64 MiB plus 16
// times the file's 78,301 bytes: 1043 copies. The pointers are inlined from the last, on line
// 1063, so the 1044th is on line 20.
std::string note_referenced_too_often() {
  std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n";
  for (int pointer = 0; pointer < 1060; ++pointer) text += "1 NOTE @N1@\n";
  return text + "0 @N1@ NOTE " + std::string(64 << 10, 'x') + "\n";
}

TEST(ReadRecords, RefusesSharedNotesCopiedPastTheirAllowance) {
  const std::string text = note_referenced_too_often();
  ASSERT_EQ(text.size(), 78301u);
  const GedcomError refused =
      GedcomError::parse("line 20: shared notes are referenced too often to read this file");
  EXPECT_EQ(read_gedcom(text, false), std::unexpected(refused));
  auto parsed = parse(text, false);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(to_domain(*parsed), std::unexpected(refused));
  expect_same_reading(text, "over the allowance");
  // A structural fault later in the file is its first fault, on every path.
  const std::string faulty = text + "0 @I1@ INDI\n1 BIRT\n70 DATE x\n";
  EXPECT_EQ(read_records(faulty, false),
            std::unexpected(GedcomError::parse("line 1067: level jump too large")));
  expect_same_reading(faulty, "fault after the allowance");
  // Fewer pointers stay within it.
  const std::string within = "0 HEAD\n0 @S1@ SOUR\n1 NOTE @N1@\n1 NOTE @N1@\n0 @N1@ NOTE " +
                             std::string(64 << 10, 'x') + "\n";
  auto read = read_gedcom(within, false);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->sources.at(0).notes.size(), 2u);
  // Every copy is one block of text.
  EXPECT_EQ(read->sources[0].notes[0].data(), read->sources[0].notes[1].data());
}

// Real files point to one note from many places: a 5 KB note that serves 13,400 events of a
// 1.3 MB file is read. An individual's own pointers, each a note row of the import, count too.
TEST(ReadRecords, SharedNoteAllowanceGrowsWithTheFile) {
  const std::string note = "0 @N1@ NOTE " + std::string(5000, 'n') + "\n";
  std::string text = "0 HEAD\n0 @I1@ INDI\n";
  for (int event = 0; event < 13400; ++event) text += "1 BIRT\n2 DATE 1 JAN 1900\n2 NOTE @N1@\n";
  text += "1 EVEN " + std::string(800000, 'e') + "\n" + note;
  auto read = read_gedcom(text, false);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->individuals.at(0).facts.size(), 13401u);

  std::string own = "0 HEAD\n0 @I1@ INDI\n";
  for (int pointer = 0; pointer < 400; ++pointer) own += "1 NOTE @N1@\n";
  own += "0 @N1@ NOTE " + std::string(200000, 'n') + "\n";
  EXPECT_EQ(read_gedcom(own, false),
            std::unexpected(GedcomError::parse(
                "line 354: shared notes are referenced too often to read this file")));
}

// A name given to two records is noted with the lines both begin on, whatever their kinds;
// lines that are not records of their own (a submitter, a note without text) share no name.
TEST(ReadRecords, NamesGivenTwiceKeepTheirLines) {
  const struct {
    const char* records;
    std::vector<RepeatedXref> repeated;
  } cases[] = {
      {"0 @I1@ INDI\n1 NAME A /B/\n0 @F1@ FAM\n0 @I1@ FAM\n0 @I1@ INDI\n0 @F1@ _X\n",
       {{"I1", 2, 5}, {"F1", 4, 7}}},
      {"0 @O1@ OBJE\n1 FILE a.jpg\n0 @S1@ SOUR\n0 @O1@ REPO\n0 @S1@ NOTE text\n",
       {{"O1", 2, 5}, {"S1", 4, 6}}},
      {"0 @U1@ SUBM\n0 @U1@ INDI\n0 @N1@ NOTE\n0 @N1@ INDI\n0 INDI\n0 INDI\n", {}},
      // A name too long to be held in place outlives the record it was read from.
      {"0 @PERSON_OF_A_LONG_NAME@ INDI\n0 @PERSON_OF_A_LONG_NAME@ FAM\n",
       {{"PERSON_OF_A_LONG_NAME", 2, 3}}},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("0 HEAD\n") + c.records + "0 TRLR\n";
    auto read = read_records(text, false);
    ASSERT_TRUE(read) << c.records;
    EXPECT_EQ(read->repeated_xrefs, c.repeated) << c.records;
    expect_same_reading(text, c.records);
  }
  // The lines are the file's own, blank and foreign ones counted.
  auto read = read_records("0 HEAD\n\n0 @I1@ INDI\nnot a line\n0 @I1@ INDI\n", false);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->repeated_xrefs, (std::vector<RepeatedXref>{{"I1", 3, 5}}));
}

}  // namespace
}  // namespace kvr_gedcom
