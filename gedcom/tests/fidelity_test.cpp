// Small files of other programs read, written in both versions and read again: what they hold
// must come back the same.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kvr_gedcom/reader.hpp"
#include "kvr_gedcom/writer.hpp"
#include "writer_steps.hpp"
#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

using testing_support::options;

// A refused file fails the test with its message and gives empty data, so callers check a size or
// use `at()` before they index a record.
GedcomData read_file(const std::string& bytes) {
  auto data = read_gedcom(bytes, false);
  EXPECT_TRUE(data) << data.error().message();
  return data ? std::move(*data) : GedcomData{};
}

// The reading of `bytes`, then of its 5.5.1 and its 7.0 output.
struct Readings {
  GedcomData first, gedcom5, gedcom7;
};

Readings round_trip(const std::string& bytes) {
  Readings r;
  r.first = read_file(bytes);
  r.gedcom5 = read_file(write(r.first, options(false)));
  r.gedcom7 = read_file(write(r.first, options(true)));
  return r;
}

// Gives "given|surname|suffix" with an empty part for each one that is absent, as in
// "Wei|Chen|Jr." or "|Chen|Mei". A person or name that does not exist gives "-", so the comparison
// fails with a readable value and nothing is read out of range.
std::string name_of(const GedcomData& data, std::size_t person = 0, std::size_t name = 0) {
  if (person >= data.individuals.size() || name >= data.individuals[person].names.size()) {
    return "-";
  }
  const auto& n = data.individuals[person].names[name];
  return n.given.value_or("") + "|" + n.surname.value_or("") + "|" + n.suffix.value_or("");
}

// The media with each file's form as its sub-type, which each version writes its own way.
std::vector<GMedia> media_of(const GedcomData& data) {
  std::vector<GMedia> media = data.media;
  for (GMedia& object : media) {
    for (GMediaFile& file : object.files) {
      // Works on a copy, and both sides of a comparison go through it, so only a difference that
      // remains after normalising counts. A file without a form stays without one.
      if (file.format) file.format = normalize_form(file.format->str());
    }
  }
  return media;
}

// The kept header lines but the extension list a 7.0 file declares.
std::vector<Node> header_lines(const GedcomData& data) {
  std::vector<Node> lines = data.header_extensions;
  std::erase_if(lines, [](const Node& line) { return line.tag == "SCHMA"; });
  return lines;
}

// Every reading has the same records as the first, warnings aside.
// 7.0 writes a source described in place as a source record of its own.
void expect_same_records(const Readings& r) {
  // `make_source_records` changes the data it is given, so it gets a copy: the 5.5.1 reading must
  // still be compared with the sources as they were first read.
  GedcomData first7 = r.first;
  make_source_records(first7);
  for (const GedcomData* again : {&r.gedcom5, &r.gedcom7}) {
    SCOPED_TRACE(again == &r.gedcom5 ? "5.5.1" : "7.0");
    const GedcomData& first = again == &r.gedcom7 ? first7 : r.first;
    EXPECT_EQ(again->individuals, first.individuals);
    EXPECT_EQ(again->families, first.families);
    EXPECT_EQ(again->sources, first.sources);
    EXPECT_EQ(again->repositories, first.repositories);
    EXPECT_EQ(again->notes, first.notes);
    EXPECT_EQ(again->note_lines, first.note_lines);
    EXPECT_EQ(header_lines(*again), header_lines(first));
    EXPECT_EQ(media_of(*again), media_of(first));
    EXPECT_EQ(again->unknown_records, first.unknown_records);
  }
}

TEST(Fidelity, CodePagesAreReadAsTheHeaderSays) {
  // In the ANSI code page each accented letter is one byte: E9 is é, F1 is ñ and E7 is ç. None of
  // these names is valid UTF-8, so the declared character set has to be used.
  const Readings r = round_trip(
      "0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Jos\xE9 /Mu\xF1oz/\n0 @I2@ INDI\n1 NAME "
      "Fran\xE7ois /L\xE9vesque/\n0 TRLR\n");
  EXPECT_EQ(name_of(r.first), "Jos\u00e9|Mu\u00f1oz|");
  EXPECT_EQ(name_of(r.first, 1), "Fran\u00e7ois|L\u00e9vesque|");
  EXPECT_TRUE(r.first.warnings.empty());
  expect_same_records(r);

  // The same letter has another byte here: 81 is ü in the IBM PC code page.
  const Readings ibm =
      round_trip("0 HEAD\n1 CHAR IBMPC\n0 @I1@ INDI\n1 NAME J\x81rgen /M\x81ller/\n");
  EXPECT_EQ(name_of(ibm.first), "J\u00fcrgen|M\u00fcller|");
  expect_same_records(ibm);

  // C3 A9 is é in UTF-8 but would be two characters in the ANSI code page. Bytes that are valid
  // UTF-8 win over the header, and the warning says so.
  const GedcomData utf8 = read_file("0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Jos\xC3\xA9 //\n");
  EXPECT_EQ(name_of(utf8), "Jos\u00e9||");
  EXPECT_EQ(utf8.warnings, std::vector<std::string>{"The file declares the character set ANSI "
                                                    "but is written in UTF-8; it was read as "
                                                    "UTF-8."});
}

TEST(Fidelity, AnselBoxesMidlineLettersAndEszett) {
  // The literal is split after `\xCF` because a hex escape takes in every hex digit that follows,
  // and the `e` of the name would become part of it. CD and CE are the midline e and o, so `m\xCDt
  // m\xCEt` reads as "met mot".
  const Readings r = round_trip(
      "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME \xBE\xBF /Stra\xCF"
      "e/\n1 NOTE m\xCDt m\xCEt\n");
  EXPECT_EQ(name_of(r.first), "\u25a1\u25a0|Stra\u00dfe|");
  ASSERT_EQ(r.first.individuals[0].notes.size(), 1u);
  EXPECT_EQ(r.first.individuals[0].notes[0], "met mot");
  expect_same_records(r);
}

TEST(Fidelity, ConcJointsKeepTheirBlanks) {
  // The whole note has 32 + 230 + 8 = 270 characters, more than the 255 that GEDCOM 5.5.1 allows a
  // line, so the written text needs joints of its own as well.
  const std::string long_word(230, 'x');
  const Readings r =
      round_trip("0 HEAD\n0 @I1@ INDI\n1 NOTE society, based \n2 CONC on racial\n2 CONC  lines, " +
                 long_word + "\n2 CONC and more\n");
  ASSERT_EQ(r.first.individuals[0].notes.size(), 1u);
  // The first joint has its blank at the end of the NOTE line, the second at the start of the CONC
  // value, after the one blank that only separates tag and value. The last joint has none, so "and
  // more" follows the long word directly. Trimming either kind would run words together.
  EXPECT_EQ(r.first.individuals[0].notes[0],
            "society, based on racial lines, " + long_word + "and more");
  expect_same_records(r);
}

// Only "@X@" is a pointer: other values that begin with "@" are text, and a plain text that
// equals a note record's identifier is not that note.
TEST(Fidelity, ValuesThatLookLikePointersStayText) {
  // Four values to tell apart: text that starts with a pointer, a plain "N12" that equals a note's
  // identifier, a citation that starts with a pointer, and a true pointer to the note N12.
  const Readings r = round_trip(
      "0 HEAD\n0 @I1@ INDI\n1 NOTE @N1@ is how the clerk wrote it\n1 BIRT\n2 NOTE N12\n"
      "2 SOUR @S1@ page 4\n1 DEAT\n2 NOTE @N12@\n0 @N12@ NOTE the shared one\n");
  const IndiRecord& person = r.first.individuals.at(0);
  EXPECT_EQ(person.notes, std::vector<Text>{"@N1@ is how the clerk wrote it"});
  EXPECT_TRUE(person.note_refs.empty());
  ASSERT_EQ(person.facts.size(), 2u);
  EXPECT_EQ(person.facts[0].notes, std::vector<Text>{"N12"});
  ASSERT_EQ(person.facts[0].citations.size(), 1u);
  EXPECT_EQ(person.facts[0].citations[0].text, "@S1@ page 4");
  EXPECT_FALSE(person.facts[0].citations[0].source);
  // The fact's true pointer has been replaced by the text of the note it points to.
  EXPECT_EQ(person.facts[1].notes, std::vector<Text>{"the shared one"});
  expect_same_records(r);
}

TEST(Fidelity, TextsBeginningWithAnAtSignAfterBlanksAreEscaped) {
  // Built in memory and not read, because a reading without white space kept would take the
  // leading blanks away before the writer saw them.
  GedcomData data;
  IndiRecord& person = data.individuals.emplace_back();
  person.xref = "I1";
  person.notes = std::vector<Text>{"  @N1@"};
  // The note N1 exists, so a text misread as a pointer would find a record and show up in
  // `note_refs`.
  data.notes = {{"N1", "another record's note"}};
  for (bool gedcom7 : {false, true}) {
    const GedcomData again = read_file(write(data, options(gedcom7)));
    ASSERT_EQ(again.individuals.size(), 1u);
    // The blanks are lost in reading, which leaves "@N1@". Without an escape the reader would take
    // that for a pointer, so the writer must look past the blanks to the first character.
    EXPECT_EQ(again.individuals[0].notes, std::vector<Text>{"@N1@"});
    EXPECT_TRUE(again.individuals[0].note_refs.empty());
  }
}

TEST(Fidelity, AliasRestrictionAndRecordFileNumberAreKept) {
  const Readings r = round_trip(
      "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 RESN privacy\n1 ALIA @I2@\n1 RFN 1234\n"
      "1 CHAN\n2 DATE 1 JAN 2000\n0 @I2@ INDI\n1 NAME Annie /Lee/\n");
  const std::vector<Node>& kept = r.first.individuals.at(0).extras->unknown;
  // RESN, ALIA and RFN are kept in the order of the file. CHAN is not among them, and neither
  // output has one, as the search at the end checks.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].tag, "RESN");
  EXPECT_EQ(kept[1].value, "@I2@");
  EXPECT_EQ(kept[2].tag, "RFN");
  expect_same_records(r);
  for (bool gedcom7 : {false, true}) {
    EXPECT_EQ(write(r.first, options(gedcom7)).find("CHAN"), std::string::npos);
  }
}

TEST(Fidelity, NamesWrittenSurnameFirst) {
  const Readings r = round_trip(
      "0 HEAD\n0 @I1@ INDI\n1 NAME /Chen/ Mei\n2 GIVN Mei\n2 SURN Chen\n0 @I2@ INDI\n"
      "1 NAME /Chen/ Jr.\n2 GIVN Wei\n0 @I3@ INDI\n1 NAME /Chen/ Mei\n");
  // What follows the surname is the given name when GIVN says the same. For the second person GIVN
  // is "Wei", so "Jr." is the suffix. The third has no GIVN, and "Mei" is taken as a suffix too.
  EXPECT_EQ(name_of(r.first, 0), "Mei|Chen|");
  EXPECT_EQ(name_of(r.first, 1), "Wei|Chen|Jr.");
  EXPECT_EQ(name_of(r.first, 2), "|Chen|Mei");
  expect_same_records(r);
}

// The writer builds each NAME value anew; the lines below a name follow it all the same.
TEST(Fidelity, LinesBelowANameAreKept) {
  const Readings r = round_trip(
      "0 HEAD\n0 @I1@ INDI\n1 NAME Dr. John  /Smith/ Jr.\n2 NPFX Dr.\n2 GIVN John\n"
      "2 NSFX Jr.\n2 SOUR @S1@\n3 PAGE 12\n2 NOTE spelled so in the register\n2 _AKA Jack\n"
      "1 NAME Mary /Jones/\n2 _MARNM Smith\n0 @S1@ SOUR\n1 TITL Register\n");
  const auto& nested = r.first.individuals.at(0).extras->nested_unknown;
  ASSERT_EQ(nested.size(), 2u);
  std::vector<std::string> tags;
  for (const Node& line : nested[0].children) tags.push_back(line.tag);
  // GIVN and NSFX are absent because their words, "John" and "Jr.", already stand in the NAME
  // value. The other lines stay in file order, and `PAGE` goes along below its SOUR.
  EXPECT_EQ(tags, (std::vector<std::string>{"NPFX", "SOUR", "NOTE", "_AKA"}));
  // Occurrences count from 0, so 1 is the second NAME. The number ties the kept lines to their
  // name again when the file is written.
  EXPECT_EQ(nested[1].occurrence, 1u);
  EXPECT_EQ(nested[1].children.at(0).tag, "_MARNM");
  for (bool gedcom7 : {false, true}) {
    const std::string text = write(r.first, options(gedcom7));
    EXPECT_NE(text.find("2 NPFX Dr.\n"), std::string::npos);
    EXPECT_NE(text.find("3 PAGE 12\n"), std::string::npos);
    EXPECT_NE(text.find("2 _MARNM Smith\n"), std::string::npos);
  }
  // Read again, the kept lines are the same, the NAME values only as the writer builds them.
  for (const GedcomData* again : {&r.gedcom5, &r.gedcom7}) {
    ASSERT_EQ(again->individuals.size(), 1u);
    const auto& kept = again->individuals[0].extras->nested_unknown;
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].children, nested[0].children);
    EXPECT_EQ(kept[1].children, nested[1].children);
    EXPECT_EQ(again->individuals[0].names, r.first.individuals[0].names);
  }
}

TEST(Fidelity, MediaDescriptionIsTheFirstNote) {
  const Readings r = round_trip(
      "0 HEAD\n0 @M1@ OBJE\n1 FILE photo.jpg\n2 FORM jpeg\n1 NOTE Wedding, 1921\n"
      "0 @M2@ OBJE\n1 FILE old.jpg\n2 FORM jpeg\n1 _KVR_DESCRIPTION From an older export\n1 NOTE "
      "private\n"
      "2 _KVR_PRIVATE Y\n");
  ASSERT_EQ(r.first.media.size(), 2u);
  // Without a `_KVR_DESCRIPTION` the NOTE becomes the description. The second object has both, so
  // there the extension line gives the description and the NOTE becomes the record's note, with
  // its privacy mark.
  EXPECT_EQ(r.first.media[0].description, "Wedding, 1921");
  EXPECT_EQ(r.first.media[1].description, "From an older export");
  EXPECT_EQ(r.first.media[1].extras->record_note, "private");
  expect_same_records(r);
  for (bool gedcom7 : {false, true}) {
    const std::string text = write(r.first, options(gedcom7));
    EXPECT_NE(text.find("1 NOTE Wedding, 1921\n"), std::string::npos);
    // The extension tag is read but not written: both descriptions go out as NOTE lines, which
    // must still give the same two fields when read again.
    EXPECT_EQ(text.find("1 _KVR_DESCRIPTION"), std::string::npos);
  }
}

TEST(Fidelity, StructuresBeyondTheFirst) {
  const Readings r = round_trip(
      "0 HEAD\n1 PLAC\n2 FORM City, County, State, Country\n"
      "0 @S1@ SOUR\n1 TITL Census\n1 REPO @R1@\n2 CALN A-1\n1 REPO @R2@\n2 CALN B-2\n"
      "0 @R1@ REPO\n1 NAME Archive\n1 PHON 555-1\n1 PHON 555-2\n1 EMAIL a@b.org\n"
      "1 EMAIL c@d.org\n1 ADDR 1 Road\n1 ADDR 2 Lane\n0 @R2@ REPO\n1 NAME Library\n"
      "0 @N1@ NOTE A shared note\n1 SOUR @S1@\n2 PAGE 7\n0 @N2@ NOTE Another\n"
      "0 @I1@ INDI\n1 NOTE @N1@\n1 NOTE @N2@\n");
  const SourRecord& source = r.first.sources.at(0);
  // The first REPO fills the record's own fields. The second is kept as an unknown line with its
  // CALN below it, so that B-2 stays with R2 and is not mistaken for the first one's call number.
  EXPECT_EQ(source.repository, "R1");
  EXPECT_EQ(source.call_number, "A-1");
  ASSERT_EQ(source.extras->unknown.size(), 1u);
  EXPECT_EQ(source.extras->unknown[0].value, "@R2@");
  EXPECT_EQ(source.extras->unknown[0].children.at(0).value, "B-2");
  const RepoRecord& archive = r.first.repositories.at(0);
  EXPECT_EQ(archive.phone, "555-1");
  // The second PHON, the second EMAIL and the second ADDR, in file order; the first of each went
  // into a field.
  ASSERT_EQ(archive.extras->unknown.size(), 3u);
  EXPECT_EQ(archive.extras->unknown[0].value, "555-2");
  EXPECT_EQ(archive.extras->unknown[2].value, "2 Lane");
  // `note_lines` runs parallel to the notes: entry 0 has the SOUR below N1, and entry 1 is there
  // but empty because N2 has no lines. Leaving it out would shift the lines of any later note.
  ASSERT_EQ(r.first.note_lines.size(), 2u);
  EXPECT_EQ(r.first.note_lines[0].at(0).tag, "SOUR");
  EXPECT_TRUE(r.first.note_lines[1].empty());
  ASSERT_EQ(r.first.header_extensions.size(), 1u);
  EXPECT_EQ(r.first.header_extensions[0].tag, "PLAC");
  expect_same_records(r);
  for (bool gedcom7 : {false, true}) {
    const std::string text = write(r.first, options(gedcom7));
    const std::size_t form = text.find("1 PLAC\n2 FORM City, County, State, Country\n");
    // "0 @U" begins a record, so the place form has to stand before it, in the header. A form that
    // was not found is `npos`, which is less than no position, so this fails then too.
    EXPECT_LT(form, text.find("0 @U"));
    // Searching from one past the first hit shows that the line is not written a second time.
    EXPECT_EQ(text.find("1 PLAC", form + 1), std::string::npos);
  }
}

TEST(Fidelity, VoidPointersKeepTheirLinesIn7) {
  const std::string file =
      "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 NAME Ann //\n1 FAMC @VOID@\n2 PEDI ADOPTED\n"
      "1 BIRT\n2 SOUR @VOID@\n3 PAGE Entry 12\n";
  const GedcomData first = read_file(file);
  // Not `round_trip`, since the 5.5.1 output is meant to lose these lines and could not compare
  // equal.
  const GedcomData again = read_file(write(first, options(true)));
  ASSERT_EQ(again.individuals.size(), 1u);
  EXPECT_EQ(again.individuals[0], first.individuals[0]);
  const std::string text = write(first, options(true));
  EXPECT_NE(text.find("1 FAMC @VOID@\n2 PEDI ADOPTED\n"), std::string::npos);
  EXPECT_NE(text.find("2 SOUR @VOID@\n3 PAGE Entry 12\n"), std::string::npos);
  // GEDCOM 5.5.1 has no such pointer: the lines go as every pointer to no record does.
  EXPECT_EQ(write(first, options(false)).find("@VOID@"), std::string::npos);
}

TEST(Fidelity, OtherSexIsXIn7) {
  const Readings r = round_trip("0 HEAD\n0 @I1@ INDI\n1 SEX X\n0 @I2@ INDI\n1 SEX O\n");
  EXPECT_EQ(r.first.individuals.at(0).sex, kvr_core::model::Sex::Other);
  expect_same_records(r);
  // GEDCOM 7.0 has X for this and no O, so both people, read from X and from O, must be written
  // with X.
  const std::string text = write(r.first, options(true));
  EXPECT_NE(text.find("1 SEX X\n"), std::string::npos);
  EXPECT_EQ(text.find("1 SEX O\n"), std::string::npos);
}

// A 7.0 DATE's PHRASE is the date text when the DATE is empty or the phrase reads as the same
// date; any other stays a kept line.
TEST(Fidelity, DatePhrasesOf7) {
  const GedcomData data = read_file(
      "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 BIRT\n2 DATE\n3 PHRASE Spring 1850\n"
      "1 CHR\n2 DATE 12 MAR 1843\n3 PHRASE 12 March 1843\n1 DEAT\n2 DATE FROM 1701 TO 1800\n"
      "3 PHRASE 18th century\n");
  const auto& facts = data.individuals.at(0).facts;
  ASSERT_EQ(facts.size(), 3u);
  // The three cases in turn: an empty DATE takes its phrase as the text; "12 March 1843" is the
  // same date as 12 MAR 1843, so the words replace it and no line is kept; "18th century" does not
  // read as FROM 1701 TO 1800, so the DATE stays and the phrase is kept below it.
  EXPECT_EQ(facts[0].date, "Spring 1850");
  EXPECT_TRUE(facts[0].extras->nested_unknown.empty());
  EXPECT_EQ(facts[1].date, "12 March 1843");
  EXPECT_TRUE(facts[1].extras->nested_unknown.empty());
  EXPECT_EQ(facts[2].date, "FROM 1701 TO 1800");
  ASSERT_EQ(facts[2].extras->nested_unknown.size(), 1u);
  EXPECT_EQ(facts[2].extras->nested_unknown[0].children.at(0).value, "18th century");
  // Written again, the phrase date is 5.5.1's interpreted date and the normalised date its form.
  const std::string text = write(data, options(false));
  // "Spring 1850" is no date in GEDCOM's form, so the year found in it is written and the words
  // follow in parentheses.
  EXPECT_NE(text.find("2 DATE INT 1850 (Spring 1850)\n"), std::string::npos);
  EXPECT_NE(text.find("2 DATE 12 MAR 1843\n"), std::string::npos);
  EXPECT_NE(text.find("2 DATE FROM 1701 TO 1800\n3 PHRASE 18th century\n"), std::string::npos);
}

// GEDCOM 7.0's pedigree is an enumeration: any other is OTHER with a PHRASE, which reads back
// as the words.
TEST(Fidelity, PedigreesOf7) {
  const Readings r = round_trip(
      "0 HEAD\n0 @I1@ INDI\n1 FAMC @F1@\n2 PEDI Birth\n1 FAMC @F2@\n2 PEDI step\n"
      "1 FAMC @F3@\n2 PEDI OTHER\n3 PHRASE guardian\n0 @F1@ FAM\n0 @F2@ FAM\n0 @F3@ FAM\n");
  const auto& famc = r.first.individuals.at(0).famc;
  ASSERT_EQ(famc.size(), 3u);
  // OTHER and its PHRASE become the one value "guardian". The PHRASE is then used up and must not
  // be kept as a nested line, or it would be written twice.
  EXPECT_EQ(famc[2].pedi, "guardian");
  EXPECT_TRUE(r.first.individuals[0].extras->nested_unknown.empty());
  // The 5.5.1 output keeps each word as it was read, "Birth" with its capital included.
  EXPECT_EQ(r.gedcom5.individuals.at(0).famc, famc);
  const std::string text = write(r.first, options(true));
  EXPECT_NE(text.find("2 PEDI BIRTH\n"), std::string::npos);
  EXPECT_NE(text.find("2 PEDI OTHER\n3 PHRASE step\n"), std::string::npos);
  EXPECT_NE(text.find("2 PEDI OTHER\n3 PHRASE guardian\n"), std::string::npos);
  const auto& again = r.gedcom7.individuals.at(0).famc;
  ASSERT_EQ(again.size(), 3u);
  // "Birth" comes back in the enumeration's spelling, so the 7.0 reading is not equal to the first
  // one. That is why the values are compared singly here and not with `expect_same_records`.
  EXPECT_EQ(again[0].pedi, "BIRTH");
  EXPECT_EQ(again[1].pedi, "step");
  EXPECT_EQ(again[2].pedi, "guardian");
}

}  // namespace
}  // namespace kvr_gedcom
