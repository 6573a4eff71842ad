/*
 * Tests what the writer does to the data before and after it writes the records. Most tests build
 * a small GedcomData, pass it through record_lines, which writes it as 5.5.1 unless its second
 * argument is true, and compare the resulting lines. The media tests check how objects described
 * in place become records, the identifier tests how kept records get new identifiers, and the
 * final-pass tests how notes, pointers and line breaks end up in the text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer_steps.hpp"
#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing_support::line;
using testing_support::record_lines;

// Without an xref the result is an object described in place, which the writer must lift into a
// record. With one it stands for a media record, or for an owner's copy of such a record.
GMedia inline_media(std::string file, std::optional<std::string> xref = {}) {
  GMedia m;
  m.xref = std::move(xref);
  m.files.emplace_back().file = std::move(file);
  return m;
}

IndiRecord person(std::string xref) {
  IndiRecord p;
  p.xref = std::move(xref);
  return p;
}

TEST(WriterMedia, EqualInlineObjectsShareOneRecord) {
  GedcomData data;
  data.individuals = {person("I1"), person("I2")};
  data.individuals[0].media = {inline_media("a.jpg")};
  data.individuals[1].media = {inline_media("a.jpg")};
  EXPECT_THAT(record_lines(data),
              ElementsAre("0 @LM1@ OBJE", "1 FILE a.jpg", "2 FORM jpeg", "0 @I1@ INDI",
                          "1 OBJE @LM1@", "0 @I2@ INDI", "1 OBJE @LM1@"));
}

// The data needs both kinds of preparation, an object to lift into a record and a kept record
// whose identifier collides with the person's. Neither change may show in the caller's data after
// write, while empty data needs no preparation at all.
TEST(WriterMedia, CallersDataIsNotChanged) {
  GedcomData data;
  data.individuals = {person("I1")};
  data.individuals[0].media = {inline_media("a.jpg")};
  Node kept = line("_X");
  kept.xref = "@I1@";
  data.unknown_records = {kept};
  const GedcomData before = data;
  EXPECT_TRUE(needs_preparation(data));
  write(data, testing_support::options(false));
  EXPECT_EQ(data, before);
  EXPECT_FALSE(needs_preparation(GedcomData{}));
}

TEST(WriterMedia, FreshIdentifiersCountFromTheWorkingList) {
  GedcomData data;
  // LM4 is already taken in the list, so the object lifted from the person has to become LM5 and
  // not a second LM4.
  data.media = {inline_media("1.png", "M1"), inline_media("2.png", "LM4"),
                inline_media("3.png", "M3")};
  data.individuals = {person("I1")};
  data.individuals[0].media = {inline_media("new.png")};
  GMedia pointer;
  pointer.xref = "M3";  // a pointer without files stays a pointer
  data.individuals[0].media.push_back(pointer);
  data.individuals[0].media.push_back(inline_media("1.png", "M1"));  // equal to a record
  const auto lines = record_lines(data);
  EXPECT_THAT(lines, Contains("0 @LM5@ OBJE"));
  const auto at = std::find(lines.begin(), lines.end(), "0 @I1@ INDI");
  EXPECT_THAT(std::vector(at, lines.end()),
              ElementsAre("0 @I1@ INDI", "1 OBJE @LM5@", "1 OBJE @M3@", "1 OBJE @M1@"));
  // The owner's full copy of M1 turns into a pointer and must not add a second record under the
  // same identifier.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0 @M1@ OBJE"), 1);
}

TEST(WriterMedia, MediaFilesBecomeRecordsWhenThereIsNoMediaList) {
  GedcomData data;
  data.individuals = {person("I1")};
  // "b" has no extension to derive a form from, so it falls back to application/octet-stream.
  data.individuals[0].media_files = {"a.pdf", "b"};
  EXPECT_THAT(record_lines(data, true),
              ElementsAre("0 @LM1@ OBJE", "1 FILE a.pdf", "2 FORM application/pdf", "0 @LM2@ OBJE",
                          "1 FILE b", "2 FORM application/octet-stream", "0 @I1@ INDI",
                          "1 OBJE @LM1@", "1 OBJE @LM2@"));
}

// Each object has a file name of its own, so none are merged and the order of the FILE lines shows
// the order in which owners are visited. The family is set up first but expected last, which shows
// that the order does not come from this setup.
TEST(WriterMedia, CollectionOrderOfOwners) {
  GedcomData data;
  data.families.emplace_back().xref = "F1";
  data.families[0].media = {inline_media("family.png")};
  data.individuals = {person("I1")};
  GFact birth;
  birth.tag = "BIRT";
  birth.media = {inline_media("fact.png")};
  birth.citations.emplace_back().source = "S1";
  birth.citations[0].media = {inline_media("fact-cite.png")};
  data.individuals[0].facts = {birth};
  data.individuals[0].citations.emplace_back().source = "S1";
  data.individuals[0].citations[0].media = {inline_media("cite.png")};
  data.individuals[0].media = {inline_media("own.png")};
  data.citations.emplace_back().text = "loose";
  data.citations[0].media = {inline_media("loose.png")};
  data.sources.emplace_back().xref = "S1";
  data.sources[0].media = {inline_media("source.png")};
  std::vector<std::string> files;
  for (const std::string& l : record_lines(data)) {
    if (l.starts_with("1 FILE ")) files.push_back(l.substr(7));
  }
  EXPECT_THAT(files, ElementsAre("source.png", "loose.png", "own.png", "cite.png", "fact.png",
                                 "fact-cite.png", "family.png"));
}

TEST(WriterIdentifiers, KeptRecordsThatCollideAreRenamed) {
  GedcomData data;
  data.individuals = {person("I1"), person("U1")};
  data.individuals[0].fams = {"F1"};
  data.families.emplace_back().xref = "F1";
  // This kept pointer reads @I1@, which both the person and a kept record claim. It is expected to
  // follow the kept record to @LX1@.
  data.individuals[0].extras->unknown = {line("_ASSO", "@I1@")};
  Node first = line("_EVENT", "@I1@");
  first.xref = "@I1@";
  // Two kept records share @X5@. The first keeps it, the second becomes @LX2@, and the pointer
  // below the second follows its own record's new name.
  Node a = line("_X", "a");
  a.xref = "@X5@";
  Node b = line("_X", "b", {line("_REF", "@X5@")});
  b.xref = "@X5@";
  data.unknown_records = {first, a, b};
  const auto lines = record_lines(data);
  EXPECT_THAT(lines, Contains("0 @LX1@ _EVENT @LX1@"));
  EXPECT_THAT(lines, Contains("0 @X5@ _X a"));
  EXPECT_THAT(lines, Contains("0 @LX2@ _X b"));
  EXPECT_THAT(lines, Contains("1 _REF @LX2@"));
  EXPECT_THAT(lines, Contains("1 _ASSO @LX1@"));
  EXPECT_THAT(lines, Contains("1 FAMS @F1@"));
  EXPECT_THAT(lines, Contains("0 @I1@ INDI"));
  // U1 belongs to a person here, so the submitter moves on to U2.
  EXPECT_EQ(submitter_xref(data), "U2");
}

// Trees of earlier imports keep records as "@LX" and lower-case hexadecimal digits, which 7.0
// does not allow; 5.5.1 takes them as they are.
TEST(WriterIdentifiers, KeptRecordsGetSevenFormIdentifiersIn7) {
  GedcomData data;
  data.individuals = {person("I1")};
  // The person's kept pointer must change together with the record's identifier, or it would lead
  // nowhere in 7.0.
  data.individuals[0].extras->unknown = {line("_PLACE", "@LX3fa9@")};
  Node kept = line("_PLACE", "Berg");
  kept.xref = "@LX3fa9@";
  data.unknown_records = {kept};
  EXPECT_THAT(record_lines(data, false), Contains("0 @LX3fa9@ _PLACE Berg"));
  const auto lines = record_lines(data, true);
  EXPECT_THAT(lines, Contains("0 @LX1@ _PLACE Berg"));
  EXPECT_THAT(lines, Contains("1 _PLACE @LX1@"));
}

TEST(WriterFinalPass, InlineNotesPointToAnEqualNoteRecord) {
  GedcomData data;
  // Two records hold the same text. The inline note points to the first, N1, and N2 is still
  // written.
  data.notes = {{"N1", "Same\ntext"}, {"N2", "Same\ntext"}};
  data.individuals = {person("I1")};
  data.individuals[0].notes = {"Same\ntext", "Other"};
  // The flag list is shorter than the notes; a note without a flag is written as public.
  data.individuals[0].notes_private = {true};
  EXPECT_THAT(record_lines(data),
              ElementsAre("0 @N1@ NOTE Same", "1 CONT text", "0 @N2@ NOTE Same", "1 CONT text",
                          "0 @I1@ INDI", "1 NOTE @N1@", "2 _KVR_PRIVATE Y", "1 NOTE Other"));
  EXPECT_THAT(record_lines(data, true), Contains("1 SNOTE @N1@"));
}

TEST(WriterFinalPass, DanglingPointersAreDroppedButEscapedTextStays) {
  GedcomData data;
  data.individuals = {person("I1")};
  IndiRecord& p = data.individuals[0];
  // No family F404 exists, so the FAMS line is left out.
  p.fams = {"F404"};
  GFact f;
  f.tag = "DSCR";
  // A fact's value is text, not a pointer, so it is escaped to "@@home@" and stays.
  f.value = "@home@";
  // Of these kept lines just "@gone@" has pointer form, and it goes together with its _SUB line.
  // The others double the first "@" or do not begin with one, so they stay as they are.
  f.extras->unknown = {line("_LINK", "@gone@", {line("_SUB", "x")}), line("_MAIL", "a@@b"),
                       line("_KEEP", "@@x@"), line("_IN", "a@b@")};
  p.facts = {f};
  p.notes = {"@N9@"};
  p.extras->unknown = {line("_SEE", "@I1@")};
  EXPECT_THAT(record_lines(data),
              ElementsAre("0 @I1@ INDI", "1 DSCR @@home@", "2 _MAIL a@@b", "2 _KEEP @@x@",
                          "2 _IN a@b@", "1 NOTE @@N9@", "1 _SEE @I1@"));
}

TEST(WriterFinalPass, CarriageReturnsAreGone) {
  GedcomData data;
  // The line break at the end counts: the text splits into "one", "two" and an empty piece, which
  // gives the bare CONT line.
  data.notes = {{"N1", "one\r\ntwo\r\n"}};
  EXPECT_THAT(record_lines(data), ElementsAre("0 @N1@ NOTE one", "1 CONT two", "1 CONT"));
}

// Without note records each record is read back on its own when it needs to be; the result is
// the parser's view all the same.
TEST(WriterFinalPass, RecordsReadBackOnTheirOwn) {
  GedcomData data;
  data.individuals = {person("I1"), person("I2")};
  // Each person has its own reason to change: a carriage return in the first, an older tag and a
  // pointer to a missing family in the second.
  data.individuals[0].notes = {"one\r\ntwo"};
  GFact legacy;
  legacy.tag = "_OSMR_MILITARY";
  legacy.value = "Navy";
  data.individuals[1].facts = {legacy};
  data.individuals[1].fams = {"F9"};
  EXPECT_THAT(record_lines(data), ElementsAre("0 @I1@ INDI", "1 NOTE one", "2 CONT two",
                                              "0 @I2@ INDI", "1 _KVR_MILITARY Navy"));
}

// A pointer has one "@" at each end, something between them and no further "@". This looks at form
// alone, so the calendar escape "@#DJULIAN@" passes too, and whether a record exists is checked
// elsewhere.
TEST(WriterFinalPass, PointerForm) {
  for (const auto& [value, pointer] :
       std::vector<std::pair<std::string, bool>>{{"@I1@", true},
                                                 {"@@", false},
                                                 {"@", false},
                                                 {"@@I1@", false},
                                                 {"@I@1@", false},
                                                 {"I1@", false},
                                                 {"@#DJULIAN@", true},
                                                 {"@a b@", true}}) {
    EXPECT_EQ(is_pointer(value), pointer) << value;
  }
}

}  // namespace
}  // namespace kvr_gedcom
