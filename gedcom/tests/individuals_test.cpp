/*
 * Checks how the reader turns the lines of an INDI record into an IndiRecord. Each test writes a
 * few GEDCOM lines, reads them from memory through the shared read helper, and compares names,
 * sex, notes, family links and facts field by field. Lines the reader has no field for are looked
 * up in the record's extras, so a test shows both what is mapped and what is merely kept.
 */
#include <gtest/gtest.h>

#include "reader_test_util.hpp"

namespace kvr_gedcom {
namespace {

using kvr_core::model::NameKind;
using kvr_core::model::Sex;
using testing::line;
using testing::read;

// Puts the lines under a record @I1@, so they must start at level 1. A wrong count of persons is
// reported without ending the test, and an empty record stands in when there is none to index.
IndiRecord person(const std::string& lines) {
  GedcomData data = read("0 @I1@ INDI\n" + lines);
  EXPECT_EQ(data.individuals.size(), 1u);
  return data.individuals.empty() ? IndiRecord{} : data.individuals[0];
}

// A part that is nullopt must be absent from the name, which is not the same as an empty text.
struct NameCase {
  const char* lines;
  std::optional<std::string> given, surname, suffix;
};

TEST(Individuals, NamePartsFromTheValueOrTheirLines) {
  using std::nullopt;
  // A pair of slashes marks the surname: "John Q /Public/ Jr." gives "John Q", "Public" and "Jr.".
  // GIVN and SURN lines replace the parts from the value, while the suffix still comes from the
  // value. A single slash marks nothing, so "John/Public" is all given name, and the blank inside
  // "/van der Berg /" stays.
  const NameCase cases[] = {
      {"1 NAME John Q /Public/ Jr.", "John Q", "Public", "Jr."},
      {"1 NAME John /Public/ Jr.\n2 GIVN Jack\n2 SURN Doe", "Jack", "Doe", "Jr."},
      {"1 NAME John/Public", "John/Public", nullopt, nullopt},
      {"1 NAME /van der Berg /", nullopt, "van der Berg ", nullopt},
      {"1 NAME", nullopt, nullopt, nullopt},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.lines);
    IndiRecord p = person(c.lines);
    // Even a bare NAME line makes a name, one with no parts.
    ASSERT_EQ(p.names.size(), 1u);
    EXPECT_EQ(p.names[0].given, c.given);
    EXPECT_EQ(p.names[0].surname, c.surname);
    EXPECT_EQ(p.names[0].suffix, c.suffix);
  }
}

TEST(Individuals, FirstNameIsPrimaryAndPreferred) {
  IndiRecord p = person("1 NAME A /B/\n2 SPFX de\n2 NICK Al\n2 NPFX Dr.\n1 NAME C /D/");
  ASSERT_EQ(p.names.size(), 2u);
  EXPECT_EQ(p.names[0].kind, NameKind::Primary);
  EXPECT_TRUE(p.names[0].preferred);
  // The prefix comes from SPFX, not from the NPFX line of the same name.
  EXPECT_EQ(p.names[0].prefix, "de");
  EXPECT_EQ(p.names[0].nickname, "Al");
  EXPECT_FALSE(p.names[0].id);
  EXPECT_EQ(p.names[1].kind, NameKind::Alternate);
  EXPECT_FALSE(p.names[1].preferred);
  // NPFX is not read; it is kept below its NAME line.
  ASSERT_EQ(p.extras->nested_unknown.size(), 1u);
  EXPECT_EQ(p.extras->nested_unknown[0].tag, "NAME");
  EXPECT_EQ(p.extras->nested_unknown[0].occurrence, 0u);
  EXPECT_EQ(p.extras->nested_unknown[0].children, std::vector<Node>{line(2, "NPFX", "Dr.")});
}

TEST(Individuals, OnlyTheFirstSexLineCounts) {
  // An empty first SEX line still counts as the first, so the M after it is not used.
  const std::pair<const char*, Sex> cases[] = {
      {"", Sex::Unknown},
      {"1 SEX", Sex::Unknown},
      {"1 SEX F\n1 SEX M", Sex::Female},
      {"1 SEX\n1 SEX M", Sex::Unknown},
      {"1 SEX X", Sex::Other},
  };
  for (const auto& [lines, sex] : cases) EXPECT_EQ(person(lines).sex, sex) << lines;
}

TEST(Individuals, NotesReferencesAndTheirPlaces) {
  // The seven note lines hold places 0 to 6, counted over texts and pointers together. The empty
  // NOTE at place 2 gives neither a note nor a reference but still uses up its place, which is why
  // 2 is in neither list of positions below.
  GedcomData data = read(
      "0 @I1@ INDI\n1 NOTE first\n1 NOTE @N1@\n1 NOTE\n1 SNOTE @N2@\n1 NOTE second\n"
      "2 _KVR_PRIVATE Y\n1 NOTE @N3@\n2 _KVR_PRIVATE Y\n1 NOTE @@ handle\n"
      "0 @N1@ NOTE shared\n1 _KVR_PRIVATE Y\n0 @N2@ SNOTE public\n");
  const IndiRecord& p = data.individuals.at(0);
  EXPECT_EQ(p.notes, (std::vector<Text>{"first", "second", "@ handle"}));
  EXPECT_EQ(p.notes_private, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(p.note_refs, (std::vector<Text>{"N1", "N2", "N3"}));
  // N1 is private by a line in its own record, N3 by the line under the pointer to it.
  EXPECT_EQ(p.note_refs_private, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(p.extras->note_positions, (std::vector<std::size_t>{0, 4, 6}));
  EXPECT_EQ(p.extras->note_ref_positions, (std::vector<std::size_t>{1, 3, 5}));

  // Without any note record an SNOTE pointer is still a reference, never a fact.
  const IndiRecord lone = person("1 SNOTE @N9@");
  EXPECT_EQ(lone.note_refs, std::vector<Text>{"N9"});
  EXPECT_TRUE(lone.facts.empty());
  EXPECT_FALSE(lone.custom_facts);
}

TEST(Individuals, FamilyLinksAndSpouseOrder) {
  IndiRecord p = person(
      "1 FAMC @F1@\n2 PEDI adopted\n1 FAMC\n1 FAMS @F2@\n1 FAMS @F3@\n2 _KVR_SPOUSE_ORDER +2\n"
      "1 FAMS\n2 _KVR_SPOUSE_ORDER x\n");
  ASSERT_EQ(p.famc.size(), 2u);
  EXPECT_EQ(p.famc[0].family, "F1");
  EXPECT_EQ(p.famc[0].pedi, "adopted");
  // A FAMC or FAMS line without a pointer still makes a link, with an empty family.
  EXPECT_EQ(p.famc[1].family, "");
  EXPECT_EQ(p.fams, (std::vector<Text>{"F2", "F3", ""}));
  // The orders run parallel to fams: F2 has none, "+2" reads as 2 for F3, and "x" is no number and
  // so gives none.
  EXPECT_EQ(p.spouse_order,
            (std::vector<std::optional<std::uint32_t>>{std::nullopt, 2u, std::nullopt}));
  EXPECT_TRUE(p.extras->nested_unknown.empty());
  // When no FAMS line has an order the list is empty, not filled with nullopt, so its size must be
  // checked before it is indexed like fams.
  EXPECT_TRUE(person("1 FAMS @F1@\n1 FAMS @F2@").spouse_order.empty());
}

TEST(Individuals, FactsIdentifiersAndDroppedLines) {
  IndiRecord p = person(
      "1 BIRT Y\n1 CHAN\n2 DATE 1 JAN 2000\n1 ALIA @I2@\n1 RESN locked\n1 RFN 12\n"
      "1 REFN 42\n2 TYPE user\n1 _KVR_TITLE Dr\n1 OCCU Smith\n1 _HOBBY Navy\n1 _HOBBY Army\n"
      "1 occu lower\n1 birt lower\n1 SOUR @S1@\n1 OBJE @M1@\n1 _KVR_INCLUDE_WEB Y\n");
  std::vector<std::string> tags;
  for (const GFact& fact : p.facts) tags.emplace_back(fact.tag);
  // Facts keep the order of their lines and the case of their tags, and a repeated tag gives a
  // fact each time. SOUR, OBJE and _KVR_INCLUDE_WEB have fields of their own and make no facts.
  EXPECT_EQ(tags, (std::vector<std::string>{"BIRT", "REFN", "_KVR_TITLE", "OCCU", "_HOBBY",
                                            "_HOBBY", "occu", "birt"}));
  EXPECT_EQ(p.facts[0].value, "Y");
  const GFact& refn = p.facts[1];
  EXPECT_EQ(refn.value, "42");
  // The TYPE under a REFN is not taken as the type of the fact but kept among its unknown lines.
  EXPECT_FALSE(refn.fact_type);
  EXPECT_EQ(refn.extras->unknown, std::vector<Node>{line(2, "TYPE", "user")});
  // Custom tags: no built-in type has them; "occu" is the attribute OCCU in another case.
  EXPECT_EQ(p.custom_facts,
            R"([["_KVR_TITLE","Dr"],["_HOBBY","Navy"],["_HOBBY","Army"],["occu","lower"]])");
  // CHAN is dropped; the alias, restriction and record file number are kept as they stand.
  EXPECT_EQ(p.extras->unknown,
            (std::vector<Node>{line(1, "ALIA", "@I2@"), line(1, "RESN", "locked"),
                               line(1, "RFN", "12")}));
  EXPECT_TRUE(p.extras->include_web);
  ASSERT_EQ(p.citations.size(), 1u);
  EXPECT_EQ(p.citations[0].source, "S1");
  ASSERT_EQ(p.media.size(), 1u);
  EXPECT_EQ(p.media[0].xref, "M1");
  EXPECT_TRUE(p.media_files.empty());
  // With built-in facts alone there is no custom list at all, rather than an empty JSON array.
  EXPECT_FALSE(person("1 BIRT").custom_facts);
}

TEST(Individuals, LinesPointingToRecordsAreKeptAsTheyStand) {
  IndiRecord p = person(
      "1 _CREATOR @U1@\n1 ASSO @I2@\n2 ROLE GODP\n1 _CREATOR her aunt\n1 ASSO @VOID@\n"
      "2 PHRASE a neighbour\n1 _PARTY @@P1@\n");
  EXPECT_EQ(p.extras->unknown,
            (std::vector<Node>{line(1, "_CREATOR", "@U1@"),
                               line(1, "ASSO", "@I2@", {line(2, "ROLE", "GODP")})}));
  // Words, a pointer to nowhere and an escaped at sign are texts of facts.
  std::vector<std::string> facts;
  // The value is read without a check, which holds because each fact in this text has one; a bare
  // tag would not.
  for (const GFact& fact : p.facts) facts.push_back(fact.tag.str() + " " + fact.value->str());
  EXPECT_EQ(facts, (std::vector<std::string>{"_CREATOR her aunt", "ASSO @VOID@", "_PARTY @P1@"}));
  // ASSO @VOID@ is a fact but no custom one, so it is missing here.
  EXPECT_EQ(p.custom_facts, R"([["_CREATOR","her aunt"],["_PARTY","@P1@"]])");
}

TEST(Individuals, RecordWithoutXrefAndReadingInvariants) {
  GedcomData data = read("0 INDI\n1 NOTE a\n1 NOTE @N1@\n0 @@I2@@ INDI\n");
  ASSERT_EQ(data.individuals.size(), 2u);
  // A record without an xref is still read, and doubled at signs around an xref are stripped like
  // single ones. Neither these nor the pointer to the absent note N1 gives a warning.
  EXPECT_EQ(data.individuals[0].xref, "");
  EXPECT_EQ(data.individuals[1].xref, "I2");
  EXPECT_TRUE(data.warnings.empty());
  for (const IndiRecord& p : data.individuals) {
    // Each note and each reference needs its own privacy flag at the same index, so the lists must
    // stay equally long.
    EXPECT_EQ(p.notes.size(), p.notes_private.size());
    EXPECT_EQ(p.note_refs.size(), p.note_refs_private.size());
    EXPECT_TRUE(p.extras->identities.empty());
  }
}

}  // namespace
}  // namespace kvr_gedcom
