/*
 * Checks the lines written for facts and citations in GEDCOM 5.5.1 and 7.0, and the date grammar
 * that decides which date texts may be kept. Small helpers run write_fact or write_citation on a
 * fresh Writer and split its output into lines. Tests that depend on the whole file, such as new
 * source records shared by several citations, build a GedcomData and go through record_lines
 * instead. The two date tables belong together: the first shows what the writer makes of a stored
 * text, the second which texts each version accepts unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date_grammar.hpp"
#include "writer_steps.hpp"
#include "writer_test_support.hpp"

namespace kvr_gedcom {
namespace {

using testing::ElementsAre;
using testing_support::split_lines;

// The fact's own line comes first, at level 1, and its parts follow at level 2; the date test
// relies on this when it skips the first line.
std::vector<std::string> fact_lines(const GFact& fact, bool gedcom7 = false) {
  Writer w{.out = {}, .gedcom7 = gedcom7};
  write_fact(w, fact);
  return split_lines(w.out);
}

std::vector<std::string> citation_lines(const SourceRef& citation, std::uint64_t level = 1) {
  Writer w;
  write_citation(w, level, {citation});
  return split_lines(w.out);
}

GFact fact(std::string tag, std::optional<std::string> value = {}) {
  GFact f;
  f.tag = std::move(tag);
  f.value = std::move(value);
  return f;
}

// The list fixes the order of a fact's parts, which differs from the order in which the fields are
// set here.
TEST(WriterFact, AllPartsInOrder) {
  GFact f = fact("EVEN", "Moved");
  f.fact_type = "Emigration";
  f.date = "abt 1 jan 1850";
  f.place = "Leeds, England";
  f.notes = {"By ship", "With family"};
  // Runs parallel to the notes: the mark goes below the first note only, one level deeper than the
  // note itself.
  f.notes_private = {true, false};
  f.media.emplace_back().xref = "M1";
  // A media object without an identifier has nothing to point at and gives no OBJE line, so only
  // M1 appears.
  f.media.emplace_back();
  f.citations.emplace_back().source = "S1";
  f.extras->web_links.push_back({"", "https://a.org"});
  EXPECT_THAT(fact_lines(f), ElementsAre("1 EVEN Moved", "2 TYPE Emigration",
                                         "2 DATE ABT 1 JAN 1850", "2 PLAC Leeds, England",
                                         "2 NOTE By ship", "3 _KVR_PRIVATE Y", "2 NOTE With family",
                                         "2 OBJE @M1@", "2 SOUR @S1@", "2 WWW https://a.org"));
}

// Up to 200 characters stay on the fact's line. At 201 the whole value moves to a note and the tag
// stands alone: 5.5.1 cuts that note after 200 characters and goes on with CONC, while 7.0 writes
// it in one piece.
TEST(WriterFact, ValueLength) {
  const std::string v200(200, 'v');
  // These 200 characters take 400 bytes in UTF-8, so the limit must count characters and not
  // bytes.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "ü";
  EXPECT_THAT(fact_lines(fact("OCCU", v200)), ElementsAre("1 OCCU " + v200));
  EXPECT_THAT(fact_lines(fact("OCCU", wide)), ElementsAre("1 OCCU " + wide));
  EXPECT_THAT(fact_lines(fact("OCCU", v200 + "w")),
              ElementsAre("1 OCCU", "2 NOTE " + v200, "3 CONC w"));
  EXPECT_THAT(fact_lines(fact("OCCU", v200 + "w"), true),
              ElementsAre("1 OCCU", "2 NOTE " + v200 + "w"));
  // An empty value is written like a missing one, without a blank after the tag.
  EXPECT_THAT(fact_lines(fact("BIRT", "")), ElementsAre("1 BIRT"));
}

// A description that looks like a pointer is the user's text: it is escaped and kept, and a
// line break continues on a CONT line instead of splitting the file.
TEST(WriterFact, UserValuesAreEscapedAndContinued) {
  GFact f = fact("DSCR", "@home@");
  // The continuation stands one level below the line it continues: TYPE is at 2, so its CONT is at
  // 3.
  f.fact_type = "two\nlines";
  f.place = "@X@";
  EXPECT_THAT(fact_lines(f),
              ElementsAre("1 DSCR @@home@", "2 TYPE two", "3 CONT lines", "2 PLAC @@X@"));
  EXPECT_THAT(fact_lines(fact("DSCR", "first\nsecond")),
              ElementsAre("1 DSCR first", "2 CONT second"));
}

// A date is normalised only when every word of its text went into it and the form reads
// back as the same date; else it keeps a text of the version's date grammar. In 5.5.1 a single
// date read from part of its text becomes an interpreted date with the whole text as its
// phrase, and any other text with a date stays as it is. The rest is written as a phrase: 5.5.1
// in parentheses, 7.0 as an empty DATE with the text in its PHRASE.
TEST(WriterFact, Dates) {
  // For 5.5.1 a case holds just the value of the DATE line; for 7.0 it holds every line after the
  // fact's own, because a phrase takes further lines.
  struct Case {
    std::string stored, gedcom5;
    std::vector<std::string> gedcom7;
  };
  auto phrase7 = [](std::string text) {
    return std::vector<std::string>{"2 DATE", "3 PHRASE " + text};
  };
  auto date7 = [](std::string text) { return std::vector<std::string>{"2 DATE " + text}; };
  // In "1076 or 1088" the last date read, 1088, becomes the interpreted date and the whole text
  // its phrase. "1380/1381" shortens to the double year 1380/81, a form 7.0 lacks, so there it
  // becomes a phrase. Years are padded to four digits, as in 0088 and 0001. Text already in
  // parentheses gets no second pair, and 7.0 drops them. In "(@odd@)" the at sign is not first and
  // stays single, while the 7.0 phrase begins with it and doubles it. The line break becomes a
  // blank in 5.5.1 and a CONT line in 7.0.
  for (const Case& c : std::vector<Case>{
           {"1 jan 1900", "1 JAN 1900", date7("1 JAN 1900")},
           {"bet 1850 and 1860", "BET 1850 AND 1860", date7("BET 1850 AND 1860")},
           {"1380/1381", "1380/81", phrase7("1380/1381")},
           {"11 FEB 1731/32", "11 FEB 1731/32", phrase7("11 FEB 1731/32")},
           {"@#DJULIAN@ 1 JAN 1700", "@#DJULIAN@ 1 JAN 1700", date7("JULIAN 1 JAN 1700")},
           {"JULIAN 1 JAN 1700", "@#DJULIAN@ 1 JAN 1700", date7("JULIAN 1 JAN 1700")},
           {"@#DFRENCH R@ 2 PLUV 1", "@#DFRENCH R@ 2 PLUV 0001", date7("FRENCH_R 2 PLUV 0001")},
           {"@#DHEBREW@ 2 TVT 5758", "@#DHEBREW@ 2 TVT 5758", date7("HEBREW 2 TVT 5758")},
           {"abt 44 B.C.", "ABT 44 B.C.", date7("ABT 44 BCE")},
           {"INT 1843 (census)", "INT 1843 (census)", phrase7("INT 1843 (census)")},
           {"abt. 412 BC (or abt. 221 BC)", "abt. 412 BC (or abt. 221 BC)",
            phrase7("abt. 412 BC (or abt. 221 BC)")},
           {"1076 or 1088", "INT 1088 (1076 or 1088)", phrase7("1076 or 1088")},
           {"7 Feb 1425-1426", "INT 7 FEB 1426 (7 Feb 1425-1426)", phrase7("7 Feb 1425-1426")},
           {"Spring 1850", "INT 1850 (Spring 1850)", phrase7("Spring 1850")},
           {"CLEARED 11/88", "INT 0088 (CLEARED 11/88)", phrase7("CLEARED 11/88")},
           {"21 NOV 1952 IF", "INT 21 NOV 1952 (21 NOV 1952 IF)", phrase7("21 NOV 1952 IF")},
           {"11 NIVO 0006", "INT 0006 (11 NIVO 0006)", phrase7("11 NIVO 0006")},
           {"bef. spring 1850", "INT 1850 (bef. spring 1850)", phrase7("bef. spring 1850")},
           {"BET 1850 AND Spring 1860", "BET 1850 AND Spring 1860",
            phrase7("BET 1850 AND Spring 1860")},
           {"INT 2 TVT 5758 (Hebrew)", "INT 2 TVT 5758 (Hebrew)",
            phrase7("INT 2 TVT 5758 (Hebrew)")},
           {"sometime in spring", "(sometime in spring)", phrase7("sometime in spring")},
           {"(in the spring)", "(in the spring)", phrase7("in the spring")},
           {"@odd@", "(@odd@)", phrase7("@@odd@")},
           {"one\ntwo", "(one two)", {"2 DATE", "3 PHRASE one", "4 CONT two"}}}) {
    GFact f = fact("BIRT");
    f.date = c.stored;
    EXPECT_EQ(fact_lines(f).at(1), "2 DATE " + c.gedcom5) << c.stored;
    const std::vector<std::string> lines = fact_lines(f, true);
    // The parentheses matter: with braces this would be a vector holding two iterators, not the
    // lines between them.
    EXPECT_EQ(std::vector(lines.begin() + 1, lines.end()), c.gedcom7) << c.stored;
  }
}

// The text is left out because a pointer is present, and the quality 7 is lowered to 3, the
// highest value written. The private mark goes one level below the note, and the extras come last.
TEST(WriterCitation, LinesInOrder) {
  SourceRef c;
  c.source = "S1";
  c.text = "not written beside a pointer";
  c.page = "p. 4\nline 2";
  c.data_text = "Baptised";
  c.quality = 7;
  c.media.emplace_back().xref = "M1";
  c.note = "checked";
  c.extras->note_private = true;
  c.extras->web_address = "https://x.org";
  EXPECT_THAT(citation_lines(c, 2),
              ElementsAre("2 SOUR @S1@", "3 PAGE p. 4", "4 CONT line 2", "3 DATA",
                          "4 TEXT Baptised", "3 QUAY 3", "3 OBJE @M1@", "3 NOTE checked",
                          "4 _KVR_PRIVATE Y", "3 _KVR_CITATION_WWW https://x.org"));
}

TEST(WriterCitation, SourceDescribedInPlaceOrNothing) {
  SourceRef in_place;
  in_place.text = "Family Bible\nheld by Ann";
  in_place.quality = 0;
  EXPECT_THAT(citation_lines(in_place),
              ElementsAre("1 SOUR Family Bible", "2 CONT held by Ann", "2 QUAY 0"));
  // Without a source or a text there is no SOUR line to hang the page on, so the citation writes
  // nothing.
  SourceRef empty;
  empty.page = "12";
  EXPECT_TRUE(citation_lines(empty).empty());
}

// GEDCOM 7.0 has no source described in place: each distinct text becomes a source record
// whose title it is, with an identifier no record of the file holds.
TEST(WriterCitation, Gedcom7MakesSourceRecordsOfSourcesInPlace) {
  // SX1 is already taken, so the new records start at SX2. The person and the birth cite the same
  // text and share SX2; the page belongs to the citation and stays there. The register is a second
  // text and gets SX3. The new records stand before the individuals that point at them.
  GedcomData data;
  data.sources.emplace_back().xref = "SX1";
  IndiRecord& person = data.individuals.emplace_back();
  person.xref = "I1";
  person.citations.emplace_back().text = "Family Bible";
  person.facts.emplace_back().tag = "BIRT";
  person.facts.back().citations.emplace_back().text = "Family Bible";
  person.facts.back().citations.back().page = "p. 2";
  person.facts.back().citations.emplace_back().text = "Parish register";
  EXPECT_THAT(testing_support::record_lines(data, true),
              ElementsAre("0 @SX1@ SOUR", "0 @SX2@ SOUR", "1 TITL Family Bible", "0 @SX3@ SOUR",
                          "1 TITL Parish register", "0 @I1@ INDI", "1 SOUR @SX2@", "1 BIRT",
                          "2 SOUR @SX2@", "3 PAGE p. 2", "2 SOUR @SX3@"));
  // In 5.5.1 the same data keeps its texts in the citations.
  EXPECT_THAT(testing_support::record_lines(data, false),
              testing::Contains("2 SOUR Parish register"));
}

// A data text counts as included unless the flag says otherwise, and a missing one as not
// included. Only a flag that differs from this is written: N with a text, Y without one. An unset
// flag gives no line.
TEST(WriterCitation, IncludeTextOnlyWhenItDisagreesWithTheDataText) {
  struct Case {
    bool data;
    std::optional<bool> include;
    std::optional<std::string> line;
  };
  for (const Case& c : std::vector<Case>{{true, true, std::nullopt},
                                         {true, false, "2 _KVR_INCLUDE_TEXT N"},
                                         {false, true, "2 _KVR_INCLUDE_TEXT Y"},
                                         {false, false, std::nullopt},
                                         {true, std::nullopt, std::nullopt}}) {
    SourceRef ref;
    ref.source = "S1";
    if (c.data) ref.data_text = "t";
    ref.extras->include_comment = c.include;
    const auto lines = citation_lines(ref);
    const bool has = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                       return l.find("_KVR_INCLUDE_TEXT") != std::string::npos;
                     }) != lines.end();
    EXPECT_EQ(has, c.line.has_value());
    if (c.line) {
      // The flag is an extra and this citation has nothing after it, so it has to be the last
      // line.
      EXPECT_EQ(lines.back(), *c.line);
    }
  }
}

// The record line is written even if the citation itself gives no lines, as with the first one,
// which has only a page.
TEST(WriterCitation, UnlinkedCitationRecords) {
  GedcomData data;
  data.citations.emplace_back().page = "only a page";
  data.citations.emplace_back().text = "@odd";
  EXPECT_THAT(testing_support::record_lines(data),
              ElementsAre("0 _KVR_CITATION", "0 _KVR_CITATION", "1 SOUR @@odd"));
}

// The versions differ in era (B.C. or BCE), double years, calendar escapes and interpreted or
// bracketed dates. A month must belong to its calendar, so TVT fails with Julian in both.
TEST(DateGrammar, DatesOfEachVersion) {
  struct Case {
    const char* text;
    bool gedcom5, gedcom7;
  };
  for (const Case& c : std::vector<Case>{
           {"1 JAN 1900", true, true},
           {"JAN 1900", true, true},
           {"BET 1850 AND 1860", true, true},
           {"FROM 1850 TO 1860", true, true},
           {"FROM 1850", true, true},
           {"ABT 44 B.C.", true, false},
           {"ABT 44 BCE", false, true},
           {"11 FEB 1731/32", true, false},
           {"@#DFRENCH R@ 2 PLUV 1", true, false},
           {"@#DHEBREW@ 2 TVT 5758", true, false},
           {"HEBREW 2 TVT 5758", false, true},
           {"@#DJULIAN@ 2 TVT 1700", false, false},
           {"INT 1843 (census)", true, false},
           {"(in the spring)", true, false},
           {"1 jan 1900", false, false},
           {"Spring 1850", false, false},
           {"1 JAN  1900", false, false},
           {"32 JAN", false, false},
       }) {
    // Both checks take the text exactly as it stands, without normalising: lower case, a doubled
    // blank or day 32 is refused, although the writer can turn "1 jan 1900" into a valid date
    // first.
    EXPECT_EQ(detail::is_gedcom551_date(c.text), c.gedcom5) << c.text;
    EXPECT_EQ(detail::is_gedcom7_date(c.text), c.gedcom7) << c.text;
  }
}

}  // namespace
}  // namespace kvr_gedcom
