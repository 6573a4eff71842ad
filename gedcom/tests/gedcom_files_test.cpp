// Reading the GEDCOM files that other programs wrote. The expected counts were taken from the
// files themselves (their level-0 lines), not from the reader.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "kvr_gedcom/charset.hpp"
#include "kvr_gedcom/parser.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_gedcom {
namespace {

// Binary mode keeps line ends and UTF-16 bytes as they are on every platform, which `decode` needs
// to find the character set. A file that cannot be opened gives an empty string, not an error.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the reading apart into its steps, decoding and then parsing, so that a test can have the
// parsed lines themselves. An error of either step is handed on unchanged.
std::expected<ParsedGedcom, GedcomError> parse_file(const std::filesystem::path& path) {
  auto text = decode(read_bytes(path));
  if (!text) return std::unexpected(text.error());
  return parse(*text, false);
}

// Passes the parsed lines as an lvalue, so `to_domain` has to leave them as they are. The first
// test compares this with the reading that is given the lines to consume.
std::expected<GedcomData, GedcomError> read_file(const std::filesystem::path& path) {
  auto parsed = parse_file(path);
  if (!parsed) return std::unexpected(parsed.error());
  return to_domain(*parsed);
}

// The identifier is given without at signs, as in "I1". The result points into `data` and holds
// only while that lives and its list is unchanged; it is null when nobody has the identifier.
const IndiRecord* person(const GedcomData& data, std::string_view xref) {
  auto it = std::find_if(data.individuals.begin(), data.individuals.end(),
                         [&](const IndiRecord& p) { return p.xref == xref; });
  return it == data.individuals.end() ? nullptr : &*it;
}

// Finds the first fact with the tag, so a second BIRT of the same person is not seen. The pointer
// is into `person`, and null when there is none.
const GFact* fact(const IndiRecord& person, std::string_view tag) {
  auto it = std::find_if(person.facts.begin(), person.facts.end(),
                         [&](const GFact& f) { return f.tag == tag; });
  return it == person.facts.end() ? nullptr : &*it;
}

struct FileCase {
  const char* file;
  std::size_t individuals, families, sources, repositories, notes, media, unknown;
};

TEST(GedcomFiles, EveryFileReadsWithTheRecordsItHolds) {
  KVR_REQUIRE_TESTDATA(dir);
  const FileCase cases[] = {
      {"gedcom7/age.ged", 1, 0, 0, 0, 0, 0, 0},
      {"gedcom7/escapes.ged", 1, 0, 0, 0, 7, 0, 0},
      {"gedcom7/extension-record.ged", 1, 0, 0, 0, 0, 0, 2},
      {"gedcom7/extensions.ged", 2, 0, 1, 0, 0, 0, 4},
      {"gedcom7/filename-1.ged", 0, 0, 0, 0, 0, 1, 0},
      {"gedcom7/lang.ged", 0, 0, 0, 0, 0, 0, 0},
      {"gedcom7/long-url.ged", 0, 0, 0, 0, 0, 0, 0},
      {"gedcom7/maximal70.ged", 4, 2, 2, 2, 2, 2, 0},
      {"gedcom7/minimal70.ged", 0, 0, 0, 0, 0, 0, 0},
      {"gedcom7/notes-1.ged", 0, 0, 1, 0, 3, 0, 0},
      {"gedcom7/obje-1.ged", 1, 0, 0, 0, 0, 2, 0},
      {"gedcom7/remarriage1.ged", 3, 2, 0, 0, 0, 0, 0},
      {"gedcom7/remarriage2.ged", 3, 3, 0, 0, 0, 0, 0},
      {"gedcom7/same-sex-marriage.ged", 2, 1, 0, 0, 0, 0, 0},
      {"gedcom7/voidptr.ged", 2, 1, 0, 0, 0, 0, 0},
      {"gedcom7/xref.ged", 7, 0, 0, 0, 0, 0, 0},
      {"gedcom555/555SAMPLE.GED", 3, 2, 1, 1, 0, 0, 0},
      {"gedcom555/555SAMPLE16BE.GED", 3, 2, 1, 1, 0, 0, 0},
      {"gedcom555/555SAMPLE16LE.GED", 3, 2, 1, 1, 0, 0, 0},
      {"gedcom555/MINIMAL555.GED", 0, 0, 0, 0, 0, 0, 0},
      {"gedcom555/REMARR.GED", 3, 3, 0, 0, 0, 0, 0},
      {"gedcom555/SSMARR.GED", 2, 1, 0, 0, 0, 0, 0},
      {"torture55/TGC551.ged", 15, 7, 2, 1, 33, 1, 1},
      {"torture55/TGC551LF.ged", 15, 7, 2, 1, 33, 1, 1},
      {"torture55/TGC55C.ged", 15, 7, 2, 1, 35, 1, 1},
      {"torture55/TGC55CLF.ged", 15, 7, 2, 1, 35, 1, 1},
      {"misc/bronte.ged", 14, 4, 0, 0, 0, 0, 0},
      {"misc/royal92.ged", 3010, 1422, 0, 0, 0, 0, 0},
      {"misc/shakespeare.ged", 31, 11, 0, 0, 0, 0, 0},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    auto data = read_file(dir / "gedcom" / c.file);
    // Ends the whole test, not just this file: the lines below use `data`, which holds no records
    // after an error. The files after it in the table are then not tried.
    ASSERT_TRUE(data) << data.error().message();
    EXPECT_EQ(data->individuals.size(), c.individuals);
    EXPECT_EQ(data->families.size(), c.families);
    EXPECT_EQ(data->sources.size(), c.sources);
    EXPECT_EQ(data->repositories.size(), c.repositories);
    EXPECT_EQ(data->notes.size(), c.notes);
    EXPECT_EQ(data->media.size(), c.media);
    EXPECT_EQ(data->unknown_records.size(), c.unknown);
    // Two parallel lists: each unknown record has its tag at the same index.
    EXPECT_EQ(data->unknown_record_tags.size(), data->unknown_records.size());
    // Reading that releases the lines as it goes gives the same records.
    auto parsed = parse_file(dir / "gedcom" / c.file);
    // Parsed a second time because `read_file` does not hand out its lines, and the move below
    // uses this copy up.
    ASSERT_TRUE(parsed);
    // Comparing inside EXPECT_TRUE makes a failure print only true or false, and not both data
    // sets, which for royal92.ged hold 3010 individuals each.
    EXPECT_TRUE(to_domain(std::move(*parsed)) == *data);
  }
}

struct PersonCase {
  const char* file;
  const char* xref;
  const char* given;
  const char* surname;
  const char* birth_date;
  const char* birth_place;  // "" when the birth has none
};

TEST(GedcomFiles, NamedPeopleComeOutWithTheirNamesDatesAndPlaces) {
  KVR_REQUIRE_TESTDATA(dir);
  // Dates and places are expected just as the file spells them: "2 Oct 1822" stays in mixed case,
  // and "Kensington,Palace,London,England" gets no blanks after its commas. The 555SAMPLE rows
  // expect the same person from the plain file and from both UTF-16 byte orders.
  const PersonCase cases[] = {
      {"misc/royal92.ged", "I1", "Victoria", "Hanover", "24 MAY 1819",
       "Kensington,Palace,London,England"},
      {"misc/shakespeare.ged", "I0001", "William", "Shakespeare", "BEF 23 APR 1564",
       "Stratford-upon-Avon"},
      {"misc/bronte.ged", "I0005", "Charlotte", "Bront\u00eb", "21 APR 1816",
       "Thornton, Nr. Bradford"},
      {"gedcom555/555SAMPLE.GED", "I1", "Robert Eugene", "Williams", "2 Oct 1822",
       "Weston, Madison, Connecticut, United States of America"},
      {"gedcom555/555SAMPLE16LE.GED", "I1", "Robert Eugene", "Williams", "2 Oct 1822",
       "Weston, Madison, Connecticut, United States of America"},
      {"gedcom555/555SAMPLE16BE.GED", "I1", "Robert Eugene", "Williams", "2 Oct 1822",
       "Weston, Madison, Connecticut, United States of America"},
      {"torture55/TGC55C.ged", "I14", "Charlie Accented", "ANSEL", "15 JUN 1900", ""},
      {"torture55/TGC551LF.ged", "PERSON1", "Joseph", "Torture", "31 DEC 1965",
       "Salt Lake City, UT, USA"},
  };
  for (const PersonCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.xref);
    auto data = read_file(dir / "gedcom" / c.file);
    ASSERT_TRUE(data) << data.error().message();
    const IndiRecord* p = person(*data, c.xref);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->names.empty());
    EXPECT_EQ(p->names[0].given, c.given);
    EXPECT_EQ(p->names[0].surname, c.surname);
    const GFact* birth = fact(*p, "BIRT");
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(birth->date, c.birth_date);
    // A place that is absent and one that is empty look the same here, so a row with "" accepts
    // either.
    EXPECT_EQ(birth->place.value_or(""), c.birth_place);
  }
}

TEST(GedcomFiles, AnselNotesBecomeTheirUnicodeLetters) {
  KVR_REQUIRE_TESTDATA(dir);
  for (const char* file : {"torture55/TGC55C.ged", "torture55/TGC55CLF.ged"}) {
    SCOPED_TRACE(file);
    auto data = read_file(dir / "gedcom" / file);
    ASSERT_TRUE(data) << data.error().message();
    // The notes are pairs of identifier and text, so `first` is compared with the identifier and
    // `second` is searched below.
    auto note = std::find_if(data->notes.begin(), data->notes.end(),
                             [](const auto& n) { return n.first == "N25"; });
    ASSERT_NE(note, data->notes.end());
    // Each of these is a single letter or sign in ANSEL, not an accent with a letter. The words
    // around it tie the character to its own description, so a letter that came out right
    // elsewhere in the note does not count.
    for (const char* expected : {"uppercase (\u0141)", "lowercase (\u00f8)", "sign (\u00b0)",
                                 "eth (\u00f0)", "copyright symbol (\u00a9)"}) {
      EXPECT_NE(note->second.find(expected), std::string::npos) << expected;
    }
    // ANSEL writes an accent before its letter and Unicode writes it after, so the decoder has to
    // turn the two around before they can be composed into one character.
    auto accents = std::find_if(data->notes.begin(), data->notes.end(),
                                [](const auto& n) { return n.first == "N24"; });
    ASSERT_NE(accents, data->notes.end());
    // Acute accent before each letter, composed: "\u00c1" for A, "\u00e9" for e.
    EXPECT_NE(accents->second.find("\u00c1"), std::string::npos);
    EXPECT_NE(accents->second.find("\u00e9"), std::string::npos);
  }
}

TEST(GedcomFiles, SevenEscapesAndSharedNotes) {
  KVR_REQUIRE_TESTDATA(dir);
  auto data = read_file(dir / "gedcom/gedcom7/escapes.ged");
  ASSERT_TRUE(data) << data.error().message();
  ASSERT_EQ(data->individuals.size(), 1u);
  ASSERT_EQ(data->individuals[0].notes.size(), 1u);
  // A 7.0 value that begins with an at sign has that one doubled, and every continued line is a
  // value of its own, so the escape is undone at the start of each line. The at sign inside the
  // mail address is untouched.
  EXPECT_EQ(data->individuals[0].notes[0],
            "me@example.com is an example email address.\n"
            "@me and @I are example social media handles.\n"
            "@@@@ has four @ characters where only the first is escaped.");
  ASSERT_EQ(data->notes.size(), 7u);
  EXPECT_EQ(data->notes[0], (std::pair<std::string, std::string>{"N01", "@ one leading"}));
  // The doubling counts only at the start of a value; here both at signs are text and must stay.
  EXPECT_EQ(data->notes[2].second, "doubled @@ internal has two @ characters, not escaped");
}

// The files of other programs' edge cases and of current exports read without a fault; the
// malformed ones are refused with the line or read with a warning.
TEST(GedcomFiles, ExtraFilesReadAndMalformedOnesSaySo) {
  KVR_REQUIRE_TESTDATA(dir);
  const std::filesystem::path extra = dir / "gedcom-extra";
  if (!std::filesystem::is_directory(extra)) GTEST_SKIP() << "no gedcom-extra folder";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(extra)) {
    // The comparison is case-sensitive, so a file that ends in ".GED" is passed over and not
    // counted.
    if (!entry.is_regular_file() || entry.path().extension() != ".ged") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    auto data = read_gedcom(read_bytes(entry.path()), false);
    // Only the folder that directly holds the file decides. A file in a folder below "malformed"
    // would be expected to read without an error.
    if (entry.path().parent_path().filename() != "malformed") {
      ASSERT_TRUE(data) << data.error().message();
      // Fails only when individuals, notes and sources are all empty; a file with just one of
      // these kinds is enough.
      EXPECT_FALSE(data->individuals.empty() && data->notes.empty() && data->sources.empty());
    } else if (data) {
      EXPECT_FALSE(data->warnings.empty());
    } else {
      const std::string message = data.error().message();
      // A refusal has to say where the fault is. Only a missing HEAD, which has no line to point
      // to, may go without a number.
      EXPECT_TRUE(message.starts_with("line ") || message == "missing HEAD record") << message;
    }
  }
  // Without this a folder with no files in it would pass, since the loop would have nothing to
  // check.
  EXPECT_GT(files, 40u);
}

// The characters in parentheses of a list "name (c), name (c)"; the UTF-8 copy writes alif
// and ayn as the half rings U+02BE and U+02BF, where ANSEL's own table has U+02BC and U+02BB.
std::vector<std::string> tested_characters(std::string_view places) {
  std::vector<std::string> characters;
  for (std::size_t open = places.find('('); open != std::string_view::npos;
       open = places.find('(', open + 1)) {
    const std::size_t close = places.find(')', open);
    if (close == std::string_view::npos) break;
    std::string c(places.substr(open + 1, close - open - 1));
    if (c == "\u02BC" || c == "\u02BE") c = "alif";
    if (c == "\u02BB" || c == "\u02BF") c = "ayn";
    characters.push_back(std::move(c));
  }
  return characters;
}

// The same people in ANSEL and in UTF-8: those whose names say which special characters they
// hold have the same places in both.
TEST(GedcomFiles, AnselReadsAsTheUtf8Copy) {
  KVR_REQUIRE_TESTDATA(dir);
  const std::filesystem::path encodings = dir / "gedcom-extra" / "encodings";
  if (!std::filesystem::is_directory(encodings)) GTEST_SKIP() << "no gedcom-extra folder";
  auto ansel = read_gedcom(read_bytes(encodings / "ansel-lf.ged"), false);
  auto utf8 = read_gedcom(read_bytes(encodings / "utf8-nobom-lf.ged"), false);
  ASSERT_TRUE(ansel && utf8);
  ASSERT_EQ(ansel->individuals.size(), utf8->individuals.size());
  std::size_t compared = 0;
  for (const IndiRecord& person : ansel->individuals) {
    if (person.names.empty() || !person.names[0].surname->starts_with("Special Characters")) {
      continue;
    }
    const IndiRecord* other = nullptr;
    for (const IndiRecord& candidate : utf8->individuals) {
      // People are matched by their names, not by position or identifier. There is no break, so of
      // several people with equal names the last one is taken.
      if (candidate.names == person.names) other = &candidate;
    }
    ASSERT_NE(other, nullptr) << person.names[0].surname.value_or("");
    // The loop below uses one index for both lists, so their lengths must agree before it starts.
    ASSERT_EQ(person.facts.size(), other->facts.size());
    for (std::size_t i = 0; i < person.facts.size(); ++i) {
      EXPECT_EQ(tested_characters(person.facts[i].place.value_or("")),
                tested_characters(other->facts[i].place.value_or("")));
    }
    ++compared;
  }
  // At least four people must have been compared. If no surname began with the expected words, the
  // loop would skip everyone and the test would pass without checking anything.
  EXPECT_GT(compared, 3u);
}

// Each kind of fault a lenient reading passes over has its warning.
TEST(GedcomFiles, WarningsNameWhatWasPassedOver) {
  // The faults by line: 3 is blank, 6 jumps from level 1 to 3, 7 points to a missing family, 8
  // uses I1 again, and 9 and 10 both lack the closing at sign and share an identifier. In F1 the
  // same person is husband and child, which makes them their own ancestor.
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n\n0 @I1@ INDI\n1 BIRT\n3 DATE 1900\n1 FAMC @F9@\n0 @I1@ INDI\n"
      "0 @I2 INDI\n0 @I2 INDI\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I1@\n0 TRLR\n";
  auto data = read_gedcom(text, false);
  ASSERT_TRUE(data);
  // The order is part of the expectation and is not that of the line numbers: first the faults of
  // the cross-references, then levels and pointers as their lines come, then the lines passed
  // over, and last what concerns the finished family tree.
  EXPECT_EQ(data->warnings, (std::vector<std::string>{
                                "line 8: the cross-reference @I1@ is used by an earlier record too",
                                "line 9: the cross-reference @I2 is not closed by an at sign",
                                "line 10: the cross-reference @I2 is not closed by an at sign",
                                "line 10: the cross-reference @I2 is used by an earlier record too",
                                "line 6: a level-3 line stands below a level-1 line",
                                "line 7: @F9@ points to no record",
                                "line 3: a line that is no GEDCOM line was passed over",
                                "@I1@ is among their own ancestors"}));
}

// The lines are checked while they are read: pointers forward and into shared notes, blanks
// around a pointer, lines of the shared notes read early, lines after the trailer, and the
// cap on repeated warnings, alike with white space kept or trimmed.
TEST(GedcomFiles, WarningsFollowTheLinesInEveryReading) {
  // 102 pointers to records that do not exist, two more than are reported one by one.
  std::string many = "0 @I1@ INDI\n";
  for (int i = 0; i < 102; ++i) many += fmt::format("1 ALIA @X{}@\n", i);
  struct Case {
    std::string body;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"0 @I1@ INDI\n1 FAMC @F1@\n1 NOTE @N1@\n0 @F1@ FAM\n1 CHIL @I1@\n0 @N1@ NOTE x\n", {}},
      {"0 @I1@ INDI\n1 FAMC  @F1@  \n1 FAMS @F2@ \n0 @F1@ FAM\n",
       {"line 5: @F2@ points to no record"}},
      {"0 @N1@ NOTE x\n1 SOUR @S9@\n3 PAGE 1\n0 @S1@ SOUR\n1 NOTE @N1@\n",
       {"line 4: @S9@ points to no record", "line 5: a level-3 line stands below a level-1 line"}},
      {"0 @I1@ INDI\r\nnot a line\r\n1 ALIA @I1@\r\n0 TRLR\r\nafter\r\n0 @I1@ INDI\r\n",
       {"line 8: the cross-reference @I1@ is used by an earlier record too",
        "line 4: 2 lines that are no GEDCOM lines were passed over, the first here"}},
      {many, {}},
  };
  std::vector<std::string> capped;
  for (int i = 0; i < 100; ++i)
    capped.push_back(fmt::format("line {}: @X{}@ points to no record", i + 4, i));
  capped.emplace_back("2 more warnings like these.");
  for (bool keep_whitespace : {false, true}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      auto data = read_gedcom("0 HEAD\n1 CHAR UTF-8\n" + cases[i].body, keep_whitespace);
      ASSERT_TRUE(data) << i;
      // The row of `many` has an empty list in the table only to fill the place; its true
      // expectation is `capped`, chosen here by comparing the body.
      EXPECT_EQ(data->warnings, cases[i].body == many ? capped : cases[i].warnings)
          << i << (keep_whitespace ? " keeping white space" : "");
    }
  }
}

}  // namespace
}  // namespace kvr_gedcom
