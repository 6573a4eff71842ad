/*
 * Tests the lines the writer produces for each kind of record: their order, their levels and the
 * values it derives. Each test fills one record, adds the records it points to, since pointers to
 * missing records are dropped, and compares the output in 5.5.1 and often in 7.0 as well. The last
 * test calls media_form directly, which picks the FORM value that media records carry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "writer_steps.hpp"
#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

using kvr_core::model::PersonName;
using kvr_core::model::Sex;
using testing::ElementsAre;
using testing_support::record_lines;

// An absent part stays nullopt, which differs from an empty string: the writer omits the first and
// writes a bare line for the second.
PersonName name(std::optional<std::string> given, std::optional<std::string> surname) {
  PersonName n;
  n.given = std::move(given);
  n.surname = std::move(surname);
  return n;
}

GedcomData with_person(IndiRecord person) {
  GedcomData data;
  data.individuals.push_back(std::move(person));
  return data;
}

TEST(WriterIndividual, LinesInOrder) {
  IndiRecord p;
  p.xref = "I1";
  PersonName full = name("Ann Mary", "Lee");
  full.suffix = "Jr.";
  // An empty prefix still gives a bare "2 SPFX" line but adds nothing to the NAME value. The empty
  // PersonName below likewise gives a bare "1 NAME".
  full.prefix = "";
  full.nickname = "Nan";
  p.names = {full, PersonName{}};
  p.sex = Sex::Female;
  p.media.emplace_back().xref = "M1";
  p.media.emplace_back();  // described in place, without files: nothing to point to
  p.citations.emplace_back().source = "S1";
  p.facts.emplace_back().tag = "BIRT";
  p.notes = {"first", "second", "third"};
  // Two flags for three notes: the third has none and is written without a privacy line.
  p.notes_private = {false, true};
  p.note_refs = {"N1"};
  p.note_refs_private = {true};
  p.fams = {"F1", "F2"};
  // The entries run parallel to fams. The first has no order and gets no line; the second holds
  // the largest 32-bit value, which must come out in full as 4294967295.
  p.spouse_order = {std::nullopt, std::numeric_limits<std::uint32_t>::max()};
  p.famc.push_back({"F3", "adopted"});
  p.famc.push_back({"F4", std::nullopt});
  GedcomData data = with_person(p);
  // These records exist so that the person's pointers lead somewhere and are not dropped.
  for (const char* xref : {"F1", "F2", "F3", "F4"}) data.families.emplace_back().xref = xref;
  data.sources.emplace_back().xref = "S1";
  data.notes.emplace_back("N1", "shared");
  data.media.emplace_back().xref = "M1";
  data.media[0].files.emplace_back().file = "x.gif";
  const auto lines = record_lines(data);
  const auto first = std::find(lines.begin(), lines.end(), "0 @I1@ INDI");
  ASSERT_NE(first, lines.end());
  // The person takes 24 lines. The 25th, the start of the first family, proves that nothing
  // follows the last FAMC line.
  EXPECT_THAT(std::vector(first, first + 25),
              ElementsAre("0 @I1@ INDI", "1 NAME Ann Mary /Lee/ Jr.", "2 GIVN Ann Mary",
                          "2 SURN Lee", "2 NSFX Jr.", "2 SPFX", "2 NICK Nan", "1 NAME", "1 SEX F",
                          "1 OBJE @M1@", "1 SOUR @S1@", "1 BIRT", "1 NOTE first", "1 NOTE second",
                          "2 _KVR_PRIVATE Y", "1 NOTE third", "1 NOTE @N1@", "2 _KVR_PRIVATE Y",
                          "1 FAMS @F1@", "1 FAMS @F2@", "2 _KVR_SPOUSE_ORDER 4294967295",
                          "1 FAMC @F3@", "2 PEDI adopted", "1 FAMC @F4@", "0 @F1@ FAM"));
  // GEDCOM 7.0 differs only in the tag of the shared-note pointer (and the note record) and
  // in its enumeration of pedigrees.
  const auto seven = record_lines(data, true);
  const auto at7 = std::find(seven.begin(), seven.end(), "0 @I1@ INDI");
  // The 7.0 lines are the 5.5.1 lines with two replaced, at index 16 and 22, so a difference in
  // any other line fails the test.
  std::vector<std::string> expected(first, first + 25);
  expected[16] = "1 SNOTE @N1@";
  expected[22] = "2 PEDI ADOPTED";
  EXPECT_EQ(std::vector(at7, at7 + 25), expected);
}

// Other is the one value whose letter depends on the version, O in 5.5.1 and X in 7.0. Unknown
// writes no SEX line in either.
TEST(WriterIndividual, SexLetters) {
  struct Case {
    Sex sex;
    std::vector<std::string> gedcom5, gedcom7;
  };
  for (const Case& c :
       std::vector<Case>{{Sex::Male, {"0 @I1@ INDI", "1 SEX M"}, {"0 @I1@ INDI", "1 SEX M"}},
                         {Sex::Other, {"0 @I1@ INDI", "1 SEX O"}, {"0 @I1@ INDI", "1 SEX X"}},
                         {Sex::Unknown, {"0 @I1@ INDI"}, {"0 @I1@ INDI"}}}) {
    IndiRecord p;
    p.xref = "I1";
    p.sex = c.sex;
    EXPECT_EQ(record_lines(with_person(p)), c.gedcom5);
    EXPECT_EQ(record_lines(with_person(p), true), c.gedcom7);
  }
}

// Names, types and addresses are the user's own texts: a line break continues on a CONT line
// and a leading "@" is escaped, so neither splits the file nor reads as a pointer.
TEST(WriterIndividual, UserTextsAreContinuedAndEscaped) {
  IndiRecord p;
  p.xref = "I1";
  // The break falls inside the surname, so the closing slash lands on the CONT line, which must
  // come before the GIVN line. A continuation stands one level below its own line: level 2 under
  // NAME, level 3 under SURN.
  p.names = {name("@nn", "Lee\nSmith")};
  EXPECT_THAT(record_lines(with_person(p)),
              ElementsAre("0 @I1@ INDI", "1 NAME @@nn /Lee", "2 CONT Smith/", "2 GIVN @@nn",
                          "2 SURN Lee", "3 CONT Smith"));
}

TEST(WriterFamily, LinesInOrderAndFamilyReference) {
  FamRecord f;
  f.xref = "F1";
  f.husband = "I1";
  f.wife = "I2";
  f.children = {"I3"};
  f.media.emplace_back().xref = "M1";
  f.citations.emplace_back().source = "S1";
  GFact refn;
  // The same fact is written as REFN in a family but keeps REFNU in a person, which the last check
  // confirms.
  refn.tag = "REFNU";
  refn.value = "17";
  f.facts = {refn};
  f.notes = {"n"};
  f.notes_private = {true};
  f.extras->web_links.push_back({"", "https://a.org"});
  GedcomData data;
  data.families.push_back(f);
  for (const char* xref : {"I1", "I2", "I3"}) data.individuals.emplace_back().xref = xref;
  data.individuals[0].facts = {refn};
  data.sources.emplace_back().xref = "S1";
  data.media.emplace_back().xref = "M1";
  const auto lines = record_lines(data);
  // Families come after the other records here, so the last ten lines are the whole family record.
  EXPECT_THAT(std::vector(lines.end() - 10, lines.end()),
              ElementsAre("0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 CHIL @I3@", "1 OBJE @M1@",
                          "1 SOUR @S1@", "1 REFN 17", "1 NOTE n", "2 _KVR_PRIVATE Y",
                          "1 _WWW https://a.org"));
  EXPECT_THAT(lines, testing::Contains("1 REFNU 17"));
}

TEST(WriterRecords, RepositorySourceAndNoteRecord) {
  GedcomData data;
  RepoRecord& r = data.repositories.emplace_back();
  r.xref = "R1";
  r.name = "City Archive";
  r.address = "1 Road\nTown";
  // The blanks around the number are kept, hence two spaces after PHON in the expected line.
  r.phone = " 555 ";
  r.email = "a@b.org";
  r.extras->record_note = "Closed Mondays";
  r.extras->note_private = true;
  r.extras->web_links.push_back({"Home", "https://archive.org"});
  SourRecord& s = data.sources.emplace_back();
  s.xref = "S1";
  s.title = "Parish\nregister";
  s.author = "Clerk";
  s.repository = "R1";
  s.call_number = "B-12";
  s.notes = {"one", "two"};
  // A source has one flag for all its notes, so both get a privacy line.
  s.extras->note_private = true;
  SourRecord& lone = data.sources.emplace_back();
  lone.xref = "S2";
  // CALN stands below the REPO line, so without a repository the call number is not written.
  lone.call_number = "lost without repository";
  data.notes.emplace_back("N1", "");
  EXPECT_THAT(record_lines(data),
              ElementsAre("0 @R1@ REPO", "1 NAME City Archive", "1 ADDR 1 Road", "2 CONT Town",
                          "1 PHON  555 ", "1 EMAIL a@b.org", "1 NOTE Closed Mondays",
                          "2 _KVR_PRIVATE Y", "1 WWW https://archive.org", "2 _KVR_TITLE Home",
                          "0 @S1@ SOUR", "1 TITL Parish", "2 CONT register", "1 AUTH Clerk",
                          "1 REPO @R1@", "2 CALN B-12", "1 NOTE one", "2 _KVR_PRIVATE Y",
                          "1 NOTE two", "2 _KVR_PRIVATE Y", "0 @S2@ SOUR", "0 @N1@ NOTE"));
  EXPECT_THAT(record_lines(data, true), testing::Contains("0 @N1@ SNOTE"));
}

// The medium goes on a TYPE line in 5.5.1 and on a MEDI line in 7.0, both below FORM. The privacy
// flag belongs to the record note alone; the description, written as NOTE, gets no privacy line.
TEST(WriterRecords, MediaObject) {
  GedcomData data;
  GMedia& m = data.media.emplace_back();
  m.xref = "M1";
  GMediaFile file;
  file.file = "scan.png";
  file.medium = "photo";
  file.title = "Wedding";
  m.files = {file};
  m.description = "On the steps";
  m.extras->record_note = "private";
  m.extras->note_private = true;
  data.media.emplace_back().files = {file};  // no identifier: not a record
  EXPECT_THAT(
      record_lines(data),
      ElementsAre("0 @M1@ OBJE", "1 FILE scan.png", "2 FORM png", "3 TYPE photo", "2 TITL Wedding",
                  "1 NOTE On the steps", "1 _KVR_RECORD_NOTE private", "2 _KVR_PRIVATE Y"));
  EXPECT_THAT(record_lines(data, true),
              ElementsAre("0 @M1@ OBJE", "1 FILE scan.png", "2 FORM image/png", "3 MEDI photo",
                          "2 TITL Wedding", "1 NOTE On the steps", "1 _KVR_RECORD_NOTE private",
                          "2 _KVR_PRIVATE Y"));
}

// A format of nullopt means the form comes from the file name, while an empty string is a stored
// format that happens to be empty.
struct FormCase {
  std::string file;
  std::optional<std::string> format;
  std::string gedcom551;
  std::string gedcom7;
};

// A stored format wins over the extension: "x.pdf" with image/png gives png and image/png.
// Otherwise the extension is looked up without regard to case, so "photo.JPG" gives jpeg. An
// extension that is not known, such as TIFF, or a dot that belongs to a folder, as in "a.b/c",
// gives octet-stream. In 5.5.1 a stored format without "/" is written unchanged, even when empty,
// whereas 7.0 needs a full media type and falls back to application/octet-stream.
TEST(WriterRecords, MediaForm) {
  for (const FormCase& c : std::vector<FormCase>{
           {"scan.TIFF", std::nullopt, "octet-stream", "application/octet-stream"},
           {"letter.txt", std::nullopt, "plain", "text/plain"},
           {"photo.JPG", std::nullopt, "jpeg", "image/jpeg"},
           {"README", std::nullopt, "octet-stream", "application/octet-stream"},
           {"a.b/c", std::nullopt, "octet-stream", "application/octet-stream"},
           {"x.pdf", "image/png", "png", "image/png"},
           {"x", "", "", "application/octet-stream"},
           // A stored format without "/" is looked up, lower-cased, as an extension.
           {"x", "gif", "gif", "image/gif"},
           {"x", "JPG", "JPG", "image/jpeg"},
           {"x", "txt", "txt", "text/plain"},
           {"x", "tiff", "tiff", "application/octet-stream"}}) {
    GMediaFile file;
    file.file = c.file;
    file.format = c.format;
    EXPECT_EQ(media_form(file, false), c.gedcom551) << c.file << " " << c.format.value_or("-");
    EXPECT_EQ(media_form(file, true), c.gedcom7) << c.file << " " << c.format.value_or("-");
  }
}

}  // namespace
}  // namespace kvr_gedcom
