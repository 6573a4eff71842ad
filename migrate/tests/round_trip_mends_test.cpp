// Small files through a tree and back out as 5.5.1 and 7.0: what the file said comes back with
// the same meaning, also where the tree holds it differently.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "kvr_store/people/queries.hpp"
#include "kvr_store_testing/connection.hpp"
#include "round_trip.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;
using kvr_gedcom::GedcomData;

// One export in two forms: the text shows which exact lines were written, and the data shows what
// a reader makes of them.
struct Exported {
  std::string text;
  GedcomData data;
};

// A test calls through once and then looks at as5_, as7_ and summary_. The tree stays open in
// tree_, so a test can also change it and export again.
class RoundTrip : public ::testing::Test {
 protected:
  // `body` between a header of `version` and the trailer, imported, then exported in both
  // versions and read again.
  void through(const std::string& body, const char* version = "5.5.1") {
    const fs::path file = dir_.path() / "in.ged";
    std::ofstream(file, std::ios::binary)
        << "0 HEAD\n1 GEDC\n2 VERS " << version << "\n1 CHAR UTF-8\n"
        << body << "0 TRLR\n";
    // The summary is filled only when the import succeeds, and the check after this line stops the
    // helper before it exports from a tree that isn't there.
    tree_ = imported(file, dir_.path() / "tree.kvr", &summary_);
    ASSERT_TRUE(tree_);
    // Written away from the file read, so that paths relative to either show.
    fs::create_directory(dir_.path() / "out");
    // Both exports come from the same open tree, one after the other, so the second also shows
    // whether the first left the tree as it was.
    for (const bool gedcom7 : {false, true}) {
      Exported& out = gedcom7 ? as7_ : as5_;
      out.text = exported(*tree_, dir_.path() / "out" / (gedcom7 ? "7.ged" : "5.ged"), gedcom7);
      auto read = kvr_gedcom::read_gedcom(out.text, false);
      ASSERT_TRUE(read) << read.error().message();
      out.data = std::move(*read);
    }
  }

  // Both exports, each with its name for the failure messages.
  std::vector<std::pair<const char*, const Exported*>> both() const {
    // The pointers lead to the fixture's own members. A test can therefore compare one with &as7_
    // to learn which version it is looking at.
    return {{"as 5.5.1", &as5_}, {"as 7.0", &as7_}};
  }

  // Declared before tree_ and so destroyed after it: the open tree goes away first, then the
  // folder object that its file lies in.
  kvr_test::TempDir dir_;
  std::optional<kvr_store::Store> tree_;
  ImportSummary summary_;
  Exported as5_;
  Exported as7_;
};

// Compares the given part of the first name only, and exactly. The result points into data and is
// null when nobody matches, so the tests assert it before use.
const kvr_gedcom::IndiRecord* person_named(const GedcomData& data, std::string_view given) {
  const auto found = std::ranges::find_if(data.individuals, [&](const auto& person) {
    return !person.names.empty() && person.names.front().given == given;
  });
  return found == data.individuals.end() ? nullptr : &*found;
}

bool has_fams(const kvr_gedcom::IndiRecord& person, const kvr_core::Text& family) {
  return std::ranges::find(person.fams, family) != person.fams.end();
}

// A FAMC entry is a link with more to it than the family, so the search compares its family
// member, where FAMS is a plain list of names.
bool has_famc(const kvr_gedcom::IndiRecord& person, const kvr_core::Text& family) {
  return std::ranges::find(person.famc, family, &kvr_gedcom::FamcLink::family) != person.famc.end();
}

TEST_F(RoundTrip, EveryFamilyLinkIsWrittenOnBothSides) {
  // A single mother, a family of two, and a child whose family names no partner.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 SEX F\n1 FAMS @F1@\n"
      "0 @I2@ INDI\n1 NAME Carl /Berg/\n1 FAMC @F1@\n1 FAMS @F2@\n"
      "0 @I3@ INDI\n1 NAME Dora /Lind/\n1 SEX F\n1 FAMS @F2@\n"
      "0 @I4@ INDI\n1 NAME Emil /Lind/\n1 FAMC @F3@\n"
      "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n"
      "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n"
      "0 @F3@ FAM\n1 CHIL @I4@\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(out->data.families.size(), 3u);
    for (const kvr_gedcom::FamRecord& family : out->data.families) {
      for (const auto& partner : {family.husband, family.wife}) {
        // A family may lack either partner, as F1 and F3 do here. Only a partner who is named must
        // point back.
        if (!partner) continue;
        const auto person =
            std::ranges::find(out->data.individuals, *partner, &kvr_gedcom::IndiRecord::xref);
        ASSERT_NE(person, out->data.individuals.end());
        EXPECT_TRUE(has_fams(*person, family.xref)) << person->xref.str();
      }
      for (const auto& child : family.children) {
        const auto person =
            std::ranges::find(out->data.individuals, child, &kvr_gedcom::IndiRecord::xref);
        ASSERT_NE(person, out->data.individuals.end());
        EXPECT_TRUE(has_famc(*person, family.xref)) << person->xref.str();
      }
    }
    const auto* anna = person_named(out->data, "Anna");
    const auto* emil = person_named(out->data, "Emil");
    ASSERT_TRUE(anna && emil);
    // The loop above would also pass if a link were written twice. These counts rule that out.
    EXPECT_EQ(anna->fams.size(), 1u);
    EXPECT_EQ(emil->famc.size(), 1u);
  }
}

// A plain search for a piece of text. With several lines in it, they must follow each other
// directly and in that order. The line break at the end matters too: "1 FAMC\n" doesn't match a
// FAMC line that has a pointer.
bool contains(const std::string& text, std::string_view lines) {
  return text.find(lines) != std::string::npos;
}

TEST_F(RoundTrip, PointersToNothingAreKept) {
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 FAMC @VOID@\n2 PEDI ADOPTED\n"
      "1 BIRT\n2 DATE 1900\n2 SOUR @VOID@\n3 PAGE p. 12\n",
      "7.0");
  // @VOID@ is the 7.0 way to point to nothing on purpose, so the import must not report it as a
  // broken pointer.
  for (const std::string& error : summary_.errors) EXPECT_EQ(error.find("VOID"), std::string::npos);
  EXPECT_TRUE(contains(as7_.text, "1 FAMC @VOID@\n2 PEDI ADOPTED\n")) << as7_.text;
  EXPECT_TRUE(contains(as7_.text, "2 SOUR @VOID@\n3 PAGE p. 12\n")) << as7_.text;
  // 5.5.1 has no pointer to nothing: the structures stay without one.
  EXPECT_TRUE(contains(as5_.text, "1 FAMC\n2 PEDI ADOPTED\n")) << as5_.text;
  // The page number hangs below the citation, so dropping the whole SOUR line for want of a
  // pointer would lose it.
  EXPECT_TRUE(contains(as5_.text, "2 SOUR\n3 PAGE p. 12\n")) << as5_.text;
  EXPECT_FALSE(contains(as5_.text, "VOID")) << as5_.text;
}

TEST_F(RoundTrip, NameLinesComeBackAsTheFileHadThem) {
  // In these names the pieces and the NAME line don't agree in form: Karl's suffix and Otto's
  // "von" are missing from the line, and some GIVN values have commas that the line lacks. A line
  // rebuilt from the pieces could differ from the file's.
  through(
      "0 @I1@ INDI\n1 NAME Anna /van Berg/\n2 GIVN Anna\n2 SPFX van\n2 SURN Berg\n"
      "0 @I2@ INDI\n1 NAME Karl /Weber/\n2 NSFX [Mayor]\n"
      "0 @I3@ INDI\n1 NAME Jean II /Roy/\n2 GIVN Jean, II\n"
      "0 @I4@ INDI\n1 NAME Caroline Bouvier /Kennedy/\n2 GIVN Caroline, Bouvier\n"
      "0 @I5@ INDI\n1 NAME Otto /Lang/\n2 SPFX von\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    for (const char* line :
         {"1 NAME Anna /van Berg/\n", "1 NAME Karl /Weber/\n", "1 NAME Jean II /Roy/\n",
          "1 NAME Caroline Bouvier /Kennedy/\n", "1 NAME Otto /Lang/\n"}) {
      EXPECT_TRUE(contains(out->text, line)) << line;
    }
    const auto* anna = person_named(out->data, "Anna");
    const auto* caroline = person_named(out->data, "Caroline Bouvier");
    // Finding people as "Jean II" and "Caroline Bouvier" is a check as well: their given names
    // read back without the comma that GIVN has in the file.
    ASSERT_TRUE(anna && caroline && person_named(out->data, "Jean II"));
    EXPECT_EQ(anna->names.front().surname, "Berg");
    EXPECT_EQ(anna->names.front().prefix, "van");
  }
  // A name changed in the tree is written from its pieces.
  ASSERT_TRUE(connection(*tree_).execute("UPDATE person_name SET given='Anne' WHERE given='Anna'"));
  // The update goes straight to the table, past the methods of the store, so the export has to
  // notice by itself that the kept NAME line no longer fits the pieces.
  const std::string text = exported(*tree_, dir_.path() / "edited.ged", false);
  EXPECT_TRUE(contains(text, "1 NAME Anne /Berg/\n")) << text;
}

TEST_F(RoundTrip, KeptRecordsGetPointersOfBothVersions) {
  // The lower-case name lx1 is not allowed as a 7.0 pointer, so the record has to be renamed, and
  // the _LINK line that points to it along with it.
  through("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 _LINK @lx1@\n0 @lx1@ _PLACE\n1 NAME Berg\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(out->data.unknown_records.size(), 1u);
    // The name of an unknown record includes its at signs, unlike the xref of a source, to which a
    // later test adds them.
    const std::string xref = *out->data.unknown_records[0].xref;
    EXPECT_TRUE(std::regex_match(xref, std::regex("@[A-Z0-9_]+@"))) << xref;
    EXPECT_TRUE(contains(out->text, "1 _LINK " + xref + "\n")) << out->text;
  }
}

// The lines of the record with `xref` (at signs and all) up to the next record.
std::string record_text(const std::string& text, const std::string& xref) {
  // The space after the name makes this find the line that opens the record and not a line that
  // merely points to it. An absent record gives an empty text.
  const std::size_t start = text.find("0 " + xref + " ");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find("\n0 ", start);
  // The end lies on the line break before the next record, and the added 1 keeps that break, so
  // that a search for a whole last line still matches. The last record runs to the end of the
  // text.
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

TEST_F(RoundTrip, NoteRecordsComeBackAsRecords) {
  // Three places use N1: Anna, Carl and Carl's birth. N2 has no user, so an export that wrote
  // notes only where they are pointed to would lose it.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 NOTE @N1@\n"
      "0 @I2@ INDI\n1 NAME Carl /Berg/\n1 NOTE @N1@\n1 BIRT\n2 NOTE @N1@\n"
      "0 @N1@ NOTE The Berg family came\n1 CONT from Bergen.\n1 SOUR @S1@\n2 PAGE 4\n"
      "0 @N2@ NOTE Nobody points here.\n"
      "0 @S1@ SOUR\n1 TITL Parish book\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    const GedcomData& data = out->data;
    ASSERT_EQ(data.notes.size(), 2u);
    const auto shared = std::ranges::find(data.notes, "The Berg family came\nfrom Bergen.",
                                          &std::pair<std::string, std::string>::second);
    ASSERT_NE(shared, data.notes.end());
    // There are exactly two notes, so 1 minus the position of one is the position of the other:
    // with the shared note at 0 this looks at 1. The order of the two is left open.
    EXPECT_EQ(data.notes[1 - (shared - data.notes.begin())].second, "Nobody points here.");
    // Its citation stays with it, pointing to the source as exported.
    const std::string record = record_text(out->text, "@" + shared->first + "@");
    ASSERT_EQ(data.sources.size(), 1u);
    EXPECT_TRUE(contains(record, "1 SOUR @" + data.sources[0].xref.str() + "@\n2 PAGE 4\n"))
        << record;
    // Every user points to the one record.
    const auto* anna = person_named(data, "Anna");
    const auto* carl = person_named(data, "Carl");
    ASSERT_TRUE(anna && carl);
    for (const auto* person : {anna, carl}) {
      // One reference and no text of its own: the note must not be copied into the people who use
      // it.
      EXPECT_EQ(person->note_refs, (std::vector<kvr_core::Text>{shared->first}));
      EXPECT_TRUE(person->notes.empty());
    }
    ASSERT_EQ(carl->facts.size(), 1u);
    // A pointer to a note record is written as SNOTE in 7.0 and as NOTE in 5.5.1. Comparing the
    // address with as7_ tells which export this is.
    EXPECT_TRUE(contains(out->text, std::string("2 ") + (out == &as7_ ? "SNOTE" : "NOTE") + " @" +
                                        shared->first + "@\n"));
  }
}

TEST_F(RoundTrip, MediaPathsAreWrittenAsTheFileHadThem) {
  // M1 has a Windows path, which is absolute although it doesn't start with a slash. M2 has a
  // relative path and its FORM beside FILE instead of below it.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE @M1@\n1 OBJE @M2@\n"
      "0 @M1@ OBJE\n1 FILE C:\\Photos\\a.jpg\n2 FORM jpg\n"
      "0 @M2@ OBJE\n1 FORM jpg\n1 FILE photos/b.jpg\n");
  // The tree holds the file where the import found it.
  auto resolved = connection(*tree_).query_text(
      "SELECT file_name FROM media_item WHERE file_name LIKE '%b.jpg'", {});
  ASSERT_TRUE(resolved) << resolved.error().message();
  // The import joins a relative path with the folder of the GEDCOM file, which imported hands to
  // write_records.
  EXPECT_EQ(*resolved, (dir_.path() / "photos/b.jpg").string());
  const std::string folder = dir_.path().string();
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    // The folder is temporary and belongs to this machine, so its appearance in an export would
    // mean that the joined path was written in place of the file's own.
    EXPECT_FALSE(contains(out->text, folder)) << out->text;
    // The FORM line that stood beside FILE in M2 has to move below it, to level 2, in both
    // versions.
    EXPECT_FALSE(contains(out->text, "\n1 FORM")) << out->text;
    EXPECT_TRUE(contains(out->text, "1 FILE photos/b.jpg\n2 FORM ")) << out->text;
  }
  EXPECT_TRUE(contains(as5_.text, "1 FILE C:\\Photos\\a.jpg\n2 FORM jpg\n")) << as5_.text;
  // 7.0 names a file by a URI, which reads back as the path.
  EXPECT_TRUE(contains(as7_.text, "1 FILE file:///C:/Photos/a.jpg\n2 FORM image/jpeg\n"))
      << as7_.text;
  EXPECT_EQ(as7_.data.media.at(0).files.at(0).file, "C:\\Photos\\a.jpg");
  // A file the user moved in the tree is written where it is now.
  ASSERT_TRUE(connection(*tree_).execute(
      "UPDATE media_item SET file_name='/pictures/b.jpg' WHERE file_name LIKE '%b.jpg'"));
  EXPECT_TRUE(
      contains(exported(*tree_, dir_.path() / "moved.ged", false), "1 FILE /pictures/b.jpg\n"));
}

TEST_F(RoundTrip, SevenFileUrisAreThePathsTheyName) {
  // A file URI with three slashes names an absolute path, while the second one is relative. In
  // both, %20 stands for a space that belongs in the stored path.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE @M1@\n1 OBJE @M2@\n"
      "0 @M1@ OBJE\n1 FILE file:///pictures/a%20b.jpg\n2 FORM image/jpeg\n"
      "0 @M2@ OBJE\n1 FILE photos/c%20d.jpg\n2 FORM image/jpeg\n",
      "7.0");
  // The inner query puts the rows in order before they are joined, so one comparison covers both
  // names.
  auto files = connection(*tree_).query_text(
      "SELECT group_concat(file_name, '|') FROM (SELECT file_name FROM media_item ORDER BY id)",
      {});
  ASSERT_TRUE(files) << files.error().message();
  EXPECT_EQ(*files, "/pictures/a b.jpg|" + (dir_.path() / "photos/c d.jpg").string());
  // 5.5.1 gets the plain path with its space, and 7.0 gets the encoded form back, in each case
  // still absolute or relative as it was.
  EXPECT_TRUE(contains(as5_.text, "1 FILE /pictures/a b.jpg\n")) << as5_.text;
  EXPECT_TRUE(contains(as5_.text, "1 FILE photos/c d.jpg\n")) << as5_.text;
  EXPECT_TRUE(contains(as7_.text, "1 FILE file:///pictures/a%20b.jpg\n")) << as7_.text;
  EXPECT_TRUE(contains(as7_.text, "1 FILE photos/c%20d.jpg\n")) << as7_.text;
}

TEST_F(RoundTrip, CertaintyZeroComesBack) {
  // Three citations of one source: with certainty 0, with none, and with 2. A zero is a statement
  // in its own right and must not be taken for an absent value.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 SOUR @S1@\n2 PAGE 1\n2 QUAY 0\n"
      "1 SOUR @S1@\n2 PAGE 2\n1 SOUR @S1@\n2 PAGE 3\n2 QUAY 2\n"
      "0 @S1@ SOUR\n1 TITL Parish book\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    const auto* anna = person_named(out->data, "Anna");
    ASSERT_TRUE(anna);
    std::vector<std::optional<std::uint32_t>> qualities;
    for (const auto& citation : anna->citations) qualities.push_back(citation.quality);
    // The middle entry must stay empty. If a missing certainty were stored as 0, the first two
    // would look alike.
    EXPECT_EQ(qualities, (std::vector<std::optional<std::uint32_t>>{0u, std::nullopt, 2u}));
    // The certainty must be written once and under its standard tag, neither doubled nor moved to
    // a private one.
    EXPECT_FALSE(contains(out->text, "QUAY 0\n2 QUAY") || contains(out->text, "_QUAY"));
  }
  // A certainty set in the tree replaces the kept one.
  ASSERT_TRUE(
      connection(*tree_).execute("UPDATE citation_link SET certainty=3 WHERE citation_id="
                                 "(SELECT id FROM citation WHERE page_number='1')"));
  const std::string text = exported(*tree_, dir_.path() / "changed.ged", false);
  EXPECT_TRUE(contains(text, "2 PAGE 1\n2 QUAY 3\n")) << text;
  // The kept 0 must be gone, or the citation would state two certainties.
  EXPECT_FALSE(contains(text, "QUAY 0")) << text;
}

TEST_F(RoundTrip, EventsWithATypeStayEvents) {
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 EVEN\n2 TYPE Arrival\n2 DATE 1901\n"
      "1 EVEN\n2 TYPE Departure\n1 EVEN\n2 TYPE Graduation\n1 EVEN\n2 TYPE Sailing\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    const auto* anna = person_named(out->data, "Anna");
    ASSERT_TRUE(anna);
    std::vector<std::string> facts;
    for (const auto& fact : anna->facts) {
      // Joins tag and type for one comparison. A fact without a type leaves just the space, hence
      // "GRAD " in the expected list.
      facts.push_back(fact.tag.str() + " " + (fact.fact_type ? fact.fact_type->str() : ""));
    }
    // Graduation has a tag of its own in GEDCOM; Arrival and Departure have none.
    EXPECT_EQ(facts, (std::vector<std::string>{"EVEN Arrival", "EVEN Departure", "GRAD ",
                                               "EVEN Sailing"}));
  }
}

TEST_F(RoundTrip, CitationsOfOneSourceAndPageStayApart) {
  // The citations in each pair agree in source and page and differ only in the quoted text.
  // Matching them by source and page alone would join "born" with "baptised" and lose one. The
  // same is tried on a fact and on the person.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 BIRT\n2 SOUR @S1@\n3 PAGE 12\n3 DATA\n4 TEXT born\n"
      "2 SOUR @S1@\n3 PAGE 12\n3 DATA\n4 TEXT baptised\n"
      "1 SOUR @S1@\n2 PAGE 12\n2 DATA\n3 TEXT her name\n"
      "1 SOUR @S1@\n2 PAGE 12\n2 DATA\n3 TEXT her age\n"
      "0 @S1@ SOUR\n1 TITL Parish book\n");
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    const auto* anna = person_named(out->data, "Anna");
    ASSERT_TRUE(anna);
    ASSERT_EQ(anna->facts.size(), 1u);
    std::vector<std::string> texts;
    for (const auto& citation : anna->facts[0].citations) {
      texts.push_back(citation.page.value_or("") + " " + citation.data_text.value_or(""));
    }
    // The order is checked too: citations come back in the order of the file.
    EXPECT_EQ(texts, (std::vector<std::string>{"12 born", "12 baptised"}));
    texts.clear();
    for (const auto& citation : anna->citations) {
      texts.push_back(citation.page.value_or("") + " " + citation.data_text.value_or(""));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"12 her name", "12 her age"}));
  }
}

TEST_F(RoundTrip, SevenGetsItsOwnFormsOfOlderStructures) {
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 RIN 17\n1 AFN 9X1-2\n"
      "1 BIRT\n2 DATE about the war\n0 @F1@ FAM\n1 WIFE @I1@\n1 RIN 4\n");
  // 5.5.1 has both tags, so these lines are written unchanged.
  EXPECT_TRUE(contains(as5_.text, "1 RIN 17\n")) << as5_.text;
  EXPECT_TRUE(contains(as5_.text, "1 AFN 9X1-2\n")) << as5_.text;
  const std::string& seven = as7_.text;
  // 7.0 gets both identifiers under tags with an underscore, and each such tag is declared in the
  // header by a TAG line. A date that is only words becomes an empty DATE with the words in a
  // PHRASE below.
  for (const char* line : {"1 _RIN 17\n", "1 _AFN 9X1-2\n", "1 _RIN 4\n",
                           "2 DATE\n3 PHRASE about the war\n", "2 TAG _RIN ", "2 TAG _AFN "}) {
    EXPECT_TRUE(contains(seven, line)) << line << seven;
  }
  // The underscore keeps "1 _RIN" from matching "1 RIN", so this finds just the old form.
  for (const char* line : {"1 RIN", "1 AFN"}) {
    EXPECT_FALSE(contains(seven, line)) << line << seven;
  }
  // Read back, the identifiers are what they were.
  const auto* anna = person_named(as7_.data, "Anna");
  ASSERT_TRUE(anna);
  std::vector<std::string> tags;
  for (const auto& fact : anna->facts) tags.push_back(fact.tag.str());
  // The reader has to turn the underscore forms back, so that a second round starts from the same
  // facts as the first.
  EXPECT_EQ(tags, (std::vector<std::string>{"RIN", "AFN", "BIRT"}));
}

TEST_F(RoundTrip, NoNulByteReachesAnExport) {
  // The length is given because a string made from the bare literal would end at the first NUL.
  // The 43 bytes are 12 for the INDI line, 20 for the name and 11 for the note, with each NUL
  // counted as one.
  through(std::string("0 @I1@ INDI\n1 NAME An\0na /Berg/\n1 NOTE a\0b\n", 43));
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(out->text.find('\0'), std::string::npos);
    // The NUL is dropped and the letters on both sides close up: "An" and "na" become "Anna", as
    // the note becomes "ab".
    ASSERT_TRUE(person_named(out->data, "Anna"));
    EXPECT_EQ(person_named(out->data, "Anna")->notes, (std::vector<kvr_core::Text>{"ab"}));
  }
}

TEST_F(RoundTrip, PlacesTakeTheFilesCoordinates) {
  // Bergen appears twice, with a map at the birth and without one at the death. Lima lies south
  // and west, which must become negative numbers: S12.05 is -12.05.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 BIRT\n2 PLAC Bergen\n3 MAP\n4 LATI N60.39\n"
      "4 LONG E5.32\n1 DEAT\n2 PLAC Bergen\n1 BURI\n2 PLAC Lima\n3 MAP\n4 LATI S12.05\n"
      "4 LONG W77.04\n1 RESI\n2 PLAC Oslo\n3 MAP\n4 LATI north\n4 LONG E10.7\n");
  auto found = kvr_store::queries::search_places(*tree_, "", 10);
  ASSERT_TRUE(found) << found.error().message();
  std::vector<std::string> places;
  for (const auto& place : *found) {
    // Shows a missing coordinate as a dash, so that it can't be mistaken for 0, which is a real
    // latitude and longitude.
    const auto shown = [](std::optional<double> value) {
      return value ? fmt::format("{}", *value) : std::string("-");
    };
    places.push_back(place.name + " " + shown(place.latitude) + " " + shown(place.longitude));
  }
  // A coordinate that is no number gives the place none.
  EXPECT_EQ(places,
            (std::vector<std::string>{"Bergen 60.39 5.32", "Lima -12.05 -77.04", "Oslo - -"}));
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    for (const char* lines : {"2 PLAC Bergen\n3 MAP\n4 LATI N60.39\n4 LONG E5.32\n",
                              "2 PLAC Lima\n3 MAP\n4 LATI S12.05\n4 LONG W77.04\n"}) {
      EXPECT_TRUE(contains(out->text, lines)) << lines << out->text;
    }
    // Written once, with the fact that had them.
    std::size_t maps = 0;
    // Goes on one character past each match, so the same line isn't counted again and the search
    // comes to an end.
    for (std::size_t at = out->text.find("3 MAP\n"); at != std::string::npos;
         at = out->text.find("3 MAP\n", at + 1)) {
      ++maps;
    }
    // One each for the birth, the burial and the residence. The death in Bergen had no map in the
    // file and must not gain one from the place, and the unreadable map of Oslo is still written.
    EXPECT_EQ(maps, 3u) << out->text;
  }
}

TEST_F(RoundTrip, FamiliesOfOneCoupleAreCountedAsOne) {
  // Married, divorced, married again: two family records of one pair.
  through(
      "0 @I1@ INDI\n1 NAME Carl /Berg/\n1 FAMS @F1@\n1 FAMS @F2@\n"
      "0 @I2@ INDI\n1 NAME Dora /Lind/\n1 FAMS @F1@\n1 FAMS @F2@\n"
      "0 @I3@ INDI\n1 NAME Emil /Berg/\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Frida /Berg/\n1 FAMC "
      "@F2@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 MARR\n2 DATE 1900\n1 DIV\n2 DATE 1905\n"
      "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I4@\n1 MARR\n2 DATE 1910\n");
  // Both records count as one family, because the store holds a single couple for them. The
  // warning checked next is how the user learns of it.
  EXPECT_EQ(summary_.families, 1u);
  EXPECT_EQ(summary_.errors,
            (std::vector<std::string>{"families @F1@ and @F2@ have the same partners and were "
                                      "joined into one family; the events and children of "
                                      "both are kept"}));
  for (const auto& [name, out] : both()) {
    SCOPED_TRACE(name);
    ASSERT_EQ(out->data.families.size(), 1u);
    const kvr_gedcom::FamRecord& family = out->data.families[0];
    std::vector<std::string> events;
    for (const auto& fact : family.facts)
      events.push_back(fact.tag.str() + " " + fact.date.value_or(""));
    // The joined family keeps both marriages. Dropping the second MARR as a repeat would leave a
    // divorced couple with no sign of the wedding in 1910.
    EXPECT_EQ(events, (std::vector<std::string>{"MARR 1900", "DIV 1905", "MARR 1910"}));
    EXPECT_EQ(family.children.size(), 2u);
    for (const char* given : {"Emil", "Frida"}) {
      const auto* child = person_named(out->data, given);
      ASSERT_TRUE(child) << given;
      // Frida pointed to @F2@, which no longer exists as a family of its own, so her link must now
      // lead to the joined one.
      EXPECT_TRUE(has_famc(*child, family.xref)) << given;
    }
  }
}

TEST_F(RoundTrip, SevenGetsNamesForAliasesAndCitationsForCertainty) {
  // Anna has an alias in words and one that points to a person. Her birth has a certainty of its
  // own and two citations, one of them without any; her death has a certainty and no citation.
  through(
      "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 ALIA Annie Berg\n1 ALIA @I2@\n"
      "1 BIRT\n2 DATE 1900\n2 QUAY 2\n2 SOUR @S1@\n3 PAGE 4\n2 SOUR @S1@\n3 PAGE 5\n3 QUAY 1\n"
      "1 DEAT\n2 DATE 1950\n2 QUAY 3\n"
      "0 @I2@ INDI\n1 NAME Hanna /Berg/\n0 @S1@ SOUR\n1 TITL Parish book\n");
  // 5.5.1 keeps what the file had.
  for (const char* lines :
       {"1 ALIA Annie Berg\n", "3 QUAY 1\n2 QUAY 2\n", "2 DATE 1950\n2 QUAY 3\n"}) {
    EXPECT_TRUE(contains(as5_.text, lines)) << lines << as5_.text;
  }
  const std::string& seven = as7_.text;
  // An alias in words becomes a second name of type AKA, because ALIA in 7.0 takes a pointer. The
  // two checks after this one show that the pointer stays an ALIA and that no alias in words is
  // left.
  EXPECT_TRUE(contains(seven, "1 NAME Annie Berg\n2 GIVN Annie Berg\n2 TYPE AKA\n")) << seven;
  EXPECT_TRUE(std::regex_search(seven, std::regex("\n1 ALIA @I[0-9]+@\n"))) << seven;
  EXPECT_FALSE(std::regex_search(seven, std::regex("\n1 ALIA [^@]"))) << seven;
  EXPECT_FALSE(std::regex_search(seven, std::regex("\n2 QUAY"))) << seven;
  // The death has no citation that could take the certainty, so one that points to nothing is
  // added to hold it.
  EXPECT_TRUE(contains(seven, "2 DATE 1950\n2 SOUR @VOID@\n3 QUAY 3\n")) << seven;
  // Read back, the alias is a name and the birth's citations carry the certainty.
  const auto* anna = person_named(as7_.data, "Anna");
  ASSERT_TRUE(anna);
  ASSERT_EQ(anna->names.size(), 2u);
  EXPECT_EQ(anna->names[1].display(), "Annie Berg");
  ASSERT_EQ(anna->facts.size(), 2u);
  std::vector<std::optional<std::uint32_t>> qualities;
  for (const auto& citation : anna->facts[0].citations) qualities.push_back(citation.quality);
  // The birth's certainty of 2 goes to the citation of page 4, which had none. Page 5 keeps its
  // own 1.
  EXPECT_EQ(qualities, (std::vector<std::optional<std::uint32_t>>{2u, 1u}));
}

}  // namespace
}  // namespace kvr_migrate::gedcom
