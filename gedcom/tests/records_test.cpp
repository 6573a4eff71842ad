// The frame of the reader: header extensions, shared notes, the dispatch of records, and
// families, sources and repositories.
#include <gtest/gtest.h>

#include "reader_test_util.hpp"

namespace kvr_gedcom {
namespace {

using testing::line;
using testing::read;

// Known kinds of record go to their own lists, SUBM is passed over without a warning, and a record
// no kind claims is kept whole in unknown_records.
TEST(Records, DispatchOnTheRecordTag) {
  auto parsed = parse(
      "0 HEAD\n1 SOUR X\n1 _EXT a\n2 _SUB b\n1 SCHMA\n2 TAG _X http://x\n1 SUBM @U1@\n"
      "0 @U1@ SUBM\n1 NAME me\n0 @M1@ OBJE\n1 FILE a.jpg\n0 @N1@ NOTE text\n0 @N2@ SNOTE\n"
      "0 NOTE loose\n0 _KVR_CITATION\n1 SOUR @S1@\n1 SOUR words\n0 @L1@ _LOC\n1 NAME x\n"
      "0 @X@\n0 @Y@  \n",
      false);
  ASSERT_TRUE(parsed);
  GedcomData data = *to_domain(*parsed);
  EXPECT_EQ(data.header_extensions,
            (std::vector<Node>{line(1, "_EXT", "a", {line(2, "_SUB", "b")}),
                               line(1, "SCHMA", {}, {line(2, "TAG", "_X http://x")})}));
  ASSERT_EQ(data.media.size(), 1u);
  EXPECT_EQ(data.media[0].xref, "M1");
  using Note = std::pair<std::string, std::string>;
  // The SNOTE record has a name but no text and adds no note; the loose NOTE has text but no name
  // and is kept under an empty one.
  EXPECT_EQ(data.notes, (std::vector<Note>{{"N1", "text"}, {"", "loose"}}));
  // One _KVR_CITATION record gives a citation for each of its two SOUR lines: a pointer fills
  // source, plain words fill text.
  ASSERT_EQ(data.citations.size(), 2u);
  EXPECT_EQ(data.citations[0].source, "S1");
  EXPECT_EQ(data.citations[1].text, "words");
  EXPECT_EQ(data.unknown_record_tags, (std::vector<std::string>{"_LOC", ""}));
  ASSERT_EQ(data.unknown_records.size(), 2u);
  // The header is not among the records, so SUBM is at 0 and _LOC at 6.
  EXPECT_EQ(data.unknown_records[0], parsed->records[6]);
  EXPECT_TRUE(data.individuals.empty() && data.warnings.empty());
}

TEST(Records, SharedNotesAreInlinedBelowRecords) {
  GedcomData data = read(
      "0 @F1@ FAM\n1 NOTE @N1@\n1 NOTE @N9@\n1 MARR\n2 NOTE N2\n2 SOUR @S1@\n3 NOTE @N2@\n"
      "0 @S1@ SOUR\n1 NOTE @N2@\n0 @I1@ INDI\n1 NOTE @N1@\n1 BIRT\n2 NOTE @N1@\n"
      "0 @N1@ NOTE secret\n1 _KVR_PRIVATE Y\n0 @N2@ SNOTE @open\n0 @N2@ SNOTE open\n");
  const FamRecord& family = data.families.at(0);
  // The pointer to N1 brings the note's text and its private mark. No note is called N9, so that
  // pointer stays as written and is not private.
  EXPECT_EQ(family.notes, (std::vector<Text>{"secret", "@N9@"}));
  EXPECT_EQ(family.notes_private, (std::vector<bool>{true, false}));
  const GFact& marriage = family.facts.at(0);
  // A plain text that equals a note's identifier is a note of its own.
  EXPECT_EQ(marriage.notes, std::vector<Text>{"N2"});
  // N2 is given twice, with the texts @open and open; pointers to it read open, here and on the
  // source below.
  EXPECT_EQ(marriage.citations.at(0).note, "open");
  EXPECT_EQ(data.sources.at(0).notes, std::vector<Text>{"open"});
  const IndiRecord& person = data.individuals.at(0);
  // The individual's own pointer is kept as the bare name, while the one on the birth is replaced
  // by the text.
  EXPECT_EQ(person.note_refs, std::vector<Text>{"N1"});
  EXPECT_EQ(person.facts.at(0).notes, std::vector<Text>{"secret"});
  EXPECT_EQ(person.facts.at(0).notes_private, std::vector<bool>{true});
}

TEST(Records, SharedNoteTextBeginningWithAnAtSignStaysText) {
  GedcomData data = read("0 @F1@ FAM\n1 NOTE @N1@\n0 @N1@ NOTE @@home@@\n");
  // The leading pair of at signs is reduced to one and the closing pair stays. The result begins
  // with @ but is not taken for a pointer again.
  EXPECT_EQ(data.families.at(0).notes, std::vector<Text>{"@home@@"});
}

TEST(Records, InliningLeavesTheParsedTreeAlone) {
  auto parsed = parse("0 HEAD\n0 @F1@ FAM\n1 NOTE @N1@\n0 @N1@ NOTE x\n", false);
  ASSERT_TRUE(parsed);
  const ParsedGedcom before = *parsed;
  // Given an lvalue, to_domain must leave the tree as it was; the first test relies on this when
  // it reads records[6] afterwards.
  EXPECT_TRUE(to_domain(*parsed));
  EXPECT_EQ(*parsed, before);
}

TEST(Families, MembersFactsAndKeptLines) {
  GedcomData data = read(
      "0 @F1@ FAM\n1 HUSB\n1 HUSB @I9@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL\n1 CHIL @I4@\n"
      "2 _PREF Y\n1 MARR\n2 DATE 1900\n1 SLGS\n2 TEMP SLAKE\n1 REFN 7\n1 EVEN x\n2 TYPE Party\n"
      "1 CENS\n2 DATE 1910\n1 RESI\n1 _STAT married\n1 NOTE a\n1 NOTE\n1 NOTE b\n"
      "2 _KVR_PRIVATE Y\n1 OBJE\n2 FILE p.jpg\n1 SOUR @S1@\n");
  const FamRecord& f = data.families.at(0);
  EXPECT_EQ(f.xref, "F1");
  // The first HUSB line settles the husband though it is empty: @I9@ on the second does not fill
  // the gap.
  EXPECT_FALSE(f.husband);
  EXPECT_EQ(f.wife, "I2");
  EXPECT_EQ(f.children, (std::vector<Text>{"I3", "I4"}));
  std::vector<std::string> tags;
  for (const GFact& fact : f.facts) tags.emplace_back(fact.tag);
  // Facts keep the order of the file, and REFN is stored under the tag REFNU.
  EXPECT_EQ(tags, (std::vector<std::string>{"MARR", "SLGS", "REFNU", "EVEN"}));
  EXPECT_EQ(f.facts[3].fact_type, "Party");
  EXPECT_EQ(f.facts[1].extras->unknown, std::vector<Node>{line(2, "TEMP", "SLAKE")});
  // Each line lands in exactly one place: SLGS only as a fact, CENS and RESI kept whole.
  EXPECT_EQ(f.extras->unknown, (std::vector<Node>{line(1, "CENS", {}, {line(2, "DATE", "1910")}),
                                                  line(1, "RESI"), line(1, "_STAT", "married")}));
  ASSERT_EQ(f.extras->nested_unknown.size(), 1u);
  EXPECT_EQ(f.extras->nested_unknown[0].tag, "CHIL");
  // Occurrences count from 0 and include the empty line: @I3@ is 0, the CHIL without a value 1,
  // @I4@ 2.
  EXPECT_EQ(f.extras->nested_unknown[0].occurrence, 2u);
  EXPECT_EQ(f.extras->nested_unknown[0].value, "@I4@");
  EXPECT_EQ(f.notes, (std::vector<Text>{"a", "b"}));
  EXPECT_EQ(f.notes_private, (std::vector<bool>{false, true}));
  // Positions count the empty NOTE too, so b is at 2, although notes and notes_private hold two
  // entries in step.
  EXPECT_EQ(f.extras->note_positions, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(f.media_files, std::vector<Text>{"p.jpg"});
  EXPECT_EQ(f.citations.at(0).source, "S1");
}

TEST(Sources, FieldsAndKeptLines) {
  GedcomData data = read(
      "0 @S1@ SOUR\n1 TITL Parish\n2 CONT register\n1 AUTH Clerk\n1 PUBL Press\n1 TEXT Body\n"
      "1 REPO @R1@\n2 CALN 12/3\n2 _X y\n1 REPO @R2@\n1 ABBR PR\n1 DATA\n2 EVEN BIRT\n"
      "1 NOTE n1\n1 NOTE n2\n1 OBJE @M1@\n");
  const SourRecord& s = data.sources.at(0);
  EXPECT_EQ(s.title, "Parish\nregister");
  EXPECT_EQ(s.author, "Clerk");
  EXPECT_EQ(s.publication, "Press");
  EXPECT_EQ(s.text, "Body");
  EXPECT_EQ(s.repository, "R1");
  EXPECT_EQ(s.call_number, "12/3");
  EXPECT_EQ(s.notes, (std::vector<Text>{"n1", "n2"}));
  EXPECT_EQ(s.media.at(0).xref, "M1");
  // A second repository is kept as it stands, after the lines no field holds.
  EXPECT_EQ(s.extras->unknown, (std::vector<Node>{line(1, "ABBR", "PR"),
                                                  line(1, "DATA", {}, {line(2, "EVEN", "BIRT")}),
                                                  line(1, "REPO", "@R2@")}));
  ASSERT_EQ(s.extras->nested_unknown.size(), 1u);
  // CALN below the same REPO went into call_number, so _X alone is kept.
  EXPECT_EQ(s.extras->nested_unknown[0].children, std::vector<Node>{line(2, "_X", "y")});
  // A REPO line without a pointer names no repository, even with a call number below it.
  EXPECT_FALSE(read("0 @S2@ SOUR\n1 REPO\n2 CALN 1\n").sources.at(0).repository);
}

TEST(Repositories, NotesBecomeTheRecordNote) {
  GedcomData data = read(
      "0 @R1@ REPO\n1 NAME Archive\n1 ADDR 1 Road\n2 CONT Town\n1 PHON 123\n1 EMAIL a@b\n"
      "1 NOTE one\n1 NOTE two\n1 _KVR_RECORD_NOTE kept?\n0 @R2@ REPO\n1 _KVR_RECORD_NOTE x\n");
  const RepoRecord& r = data.repositories.at(0);
  EXPECT_EQ(r.name, "Archive");
  EXPECT_EQ(r.address, "1 Road\nTown");
  EXPECT_EQ(r.phone, "123");
  EXPECT_EQ(r.email, "a@b");
  // The notes are joined with a blank line between them. The _KVR_RECORD_NOTE line neither joins
  // them nor stays in unknown; standing alone, as in R2, it leaves the record note absent.
  EXPECT_EQ(r.extras->record_note, "one\n\ntwo");
  EXPECT_TRUE(r.extras->unknown.empty());
  EXPECT_FALSE(data.repositories.at(1).extras->record_note);
}

}  // namespace
}  // namespace kvr_gedcom
