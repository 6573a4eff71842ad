// A large text is read in parts on several threads: whatever the parts, the records, warnings
// and faults are those of one reading of the whole text. Each case reads with parts of one
// byte, so that every record begins a part of its own, and with a few parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kvr_test/testdata.hpp"
#include "line_tree.hpp"
#include "reader_internal.hpp"
#include "thread_start.hpp"

namespace kvr_gedcom {
namespace {

constexpr std::size_t WHOLE = SIZE_MAX;

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the readings of `bytes` in parts with the reading of the whole.
void expect_parts_read_as_whole(const std::string& bytes, const std::string& name) {
  for (bool keep_whitespace : {false, true}) {
    const auto whole = detail::read_gedcom(bytes, keep_whitespace, WHOLE);
    const auto records = detail::read_records(bytes, keep_whitespace, WHOLE);
    for (std::size_t part_bytes : {std::size_t{1}, bytes.size() / 3 + 1}) {
      SCOPED_TRACE(name + ", parts of " + std::to_string(part_bytes));
      const auto in_parts = detail::read_gedcom(bytes, keep_whitespace, part_bytes);
      ASSERT_EQ(whole.has_value(), in_parts.has_value());
      if (whole) {
        EXPECT_EQ(whole->warnings, in_parts->warnings);
        EXPECT_EQ(whole->repeated_xrefs, in_parts->repeated_xrefs);
        EXPECT_TRUE(*whole == *in_parts);
      } else {
        EXPECT_EQ(whole.error().message(), in_parts.error().message());
      }
      // Read from bytes it owns, the reading lets go of the text behind it.
      const auto owned = detail::read_gedcom(std::string(bytes), keep_whitespace, part_bytes);
      ASSERT_EQ(whole.has_value(), owned.has_value());
      if (whole) {
        EXPECT_EQ(whole->warnings, owned->warnings);
        EXPECT_TRUE(*whole == *owned);
      } else {
        EXPECT_EQ(whole.error().message(), owned.error().message());
      }
      const auto records_in_parts = detail::read_records(bytes, keep_whitespace, part_bytes);
      ASSERT_EQ(records.has_value(), records_in_parts.has_value());
      if (records) {
        EXPECT_TRUE(*records == *records_in_parts);
      }
    }
  }
}

// Records of every kind with what a reading warns about: pointers to no record, a skipped
// level, lines that are no GEDCOM lines, a name given twice, shared notes with lines of their
// own, an unknown record, line ends of CR LF, and a byte-order mark.
const std::string AWKWARD =
    "\xEF\xBB\xBF"
    "0 HEAD\r\n1 GEDC\r\n2 VERS 5.5.1\r\n1 CHAR UTF-8\r\n1 _KVR_X kept\r\n"
    "0 @N1@ NOTE A shared note\r\n1 CONT of two lines\r\n1 SOUR @S1@\r\n"
    "0 @I1@ INDI\r\n1 NAME Anna /Berg/\r\n1 NOTE @N1@\r\n1 BIRT\r\n2 DATE 1 JAN 1900\r\n"
    "2 NOTE @N1@\r\n3 SOUR @S9@\r\n1 FAMS @F1@\r\n"
    "this is no line\r\n"
    "0 @I2@ INDI\r\n1 NAME Karl /Berg/\r\n1 FAMS @F1@\r\n1 FAMC @F9@\r\n"
    "0 @I1@ INDI\r\n1 NAME Anna /Twice/\r\n"
    "0 @F1@ FAM\r\n1 HUSB @I2@\r\n1 WIFE @I1@\r\n1 CHIL @I3@\r\n1 MARR\r\n3 DATE 1920\r\n"
    "0 @N2@ NOTE\r\n1 CONC Second note\r\n1 REFN 7\r\n"
    "0 @S1@ SOUR\r\n1 TITL Register\r\n1 REPO @R1@\r\n"
    "0 @R1@ REPO\r\n1 NAME Archive\r\n"
    "0 @O1@ OBJE\r\n1 FILE a.jpg\r\n"
    "0 @X1@ _CUSTOM\r\n1 _PART one\r\n"
    "0 @U1@ SUBM\r\n1 NAME Me\r\n"
    "0 TRLR\r\n";

// The same with lone CR line ends; and records after a TRLR line, levels after blanks, a line
// that is no GEDCOM line between records, a shared note after a name given twice, and a name
// not closed by an at sign given twice.
std::string lone_cr_text() {
  std::string text = AWKWARD;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at + 1, 1);
  }
  return text;
}

const std::string UNEVEN =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 FAMS @F1@\n"
    "0 TRLR\n"
    "  0 @I2@ INDI\n  1 NAME Karl /Berg/\n1 FAMS @F1@\n"
    "no line at all\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I2@\n"
    "0 @I2@ INDI\n1 NAME Karl /Again/\n"
    "0 @N1@ NOTE Shared\n1 CONT text\n"
    "0 @I3@ INDI\n1 NOTE @N1@\n1 FAMC @F1@\n"
    "0 @X INDI\n1 NAME Open /Name/\n"
    "0 @X INDI\n1 NAME Open /Again/\n"
    "0 TRLR\n";

TEST(ReaderParts, RecordsAndWarningsAreThoseOfTheWholeText) {
  expect_parts_read_as_whole(AWKWARD, "awkward text");
  expect_parts_read_as_whole(lone_cr_text(), "lone CR line ends");
  // The text is passed over first in pieces from even places in it: shifted a byte at a time,
  // the pieces begin in every part of the records' lines.
  for (std::size_t shift = 0; shift < 48; ++shift) {
    const std::string pad = "1 _PAD " + std::string(shift, 'x') + "\n";
    expect_parts_read_as_whole(UNEVEN.substr(0, 20) + pad + UNEVEN.substr(20),
                               "uneven text shifted by " + std::to_string(shift));
  }
  // A fault in a shared note, which the first pass reads whole, ends that pass there.
  const std::size_t later = UNEVEN.find("0 @I2@ INDI\n1 NAME Karl /Again/");
  expect_parts_read_as_whole(
      UNEVEN.substr(0, later) + "0 @N2@ NOTE x\n3 DEEP\n" + UNEVEN.substr(later),
      "fault in a note");
  // A fault late in the text, and one in the first part, are the first fault either way.
  expect_parts_read_as_whole(AWKWARD.substr(0, AWKWARD.size() - 8) + "5 DEEP\r\n0 TRLR\r\n",
                             "late fault");
  expect_parts_read_as_whole("0 HEAD\n0 @I1@ INDI\n4 DEEP\n0 @I2@ INDI\n5 DEEP\n0 TRLR\n",
                             "two faults");
  expect_parts_read_as_whole("0 @I1@ INDI\n0 TRLR\n", "no header");
}

// Where the first level-0 line from a place on begins, whatever the line ends.
TEST(ReaderParts, RecordStartFromAPlace) {
  struct Case {
    std::string_view text;
    std::size_t pos, start;
  };
  const Case cases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n", 0, 0},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n", 1, 20},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n", 7, 20},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n", 20, 20},
      {"0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n", 21, 32},
      {"0 A\r\n1 B\r\n0 C\r\n", 3, 10},   // at a CR
      {"0 A\r\n1 B\r\n0 C\r\n", 4, 10},   // between CR and LF
      {"0 A\r\n1 B\r\n0 C\r\n", 11, 15},  // past the last
      {"0 A\r1 B\r0 C\r", 3, 8},
      {"0 A\r1 B\r0 C\r", 4, 8},
      {"0 A\r0 B", 4, 4},
      {"0 A\n  0 B\nno line\n0 C", 1, 4},
      {"0 A\nno line\n+0 C\n", 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.pos));
    EXPECT_EQ(detail::record_start_from(c.text, c.pos, false), c.start);
  }
}

TEST(ReaderParts, NotesCopiedTooOftenFailAtTheSameLine) {
  // A long shared note pointed to from many lines passes the budget of copies.
  std::string bytes = "0 HEAD\n0 @N1@ NOTE " + std::string(1 << 20, 'x') + "\n";
  for (int i = 0; i < 90; ++i) {
    bytes += "0 @I" + std::to_string(i) + "@ INDI\n1 BIRT\n2 NOTE @N1@\n";
  }
  bytes += "0 TRLR\n";
  ASSERT_FALSE(detail::read_gedcom(bytes, false, WHOLE));
  expect_parts_read_as_whole(bytes, "shared note too often");
}

// Pages of text are let go only once the parts on them are read: a text of many pages whose
// long names (longer than any set holds in place) are pointed to from far later in it.
TEST(ReaderParts, TextLetGoKeepsWhatLaterPartsPointTo) {
  std::string bytes = "0 HEAD\n1 CHAR UTF-8\n";
  const std::string name = "@I_a_long_name_of_a_person_";
  for (int i = 0; i < 3000; ++i) {
    const std::string me = name + std::to_string(i) + "@";
    bytes += "0 " + me + " INDI\n1 NAME Given" + std::to_string(i) + " /Family/\n";
    if (i >= 1500) bytes += "1 ASSO " + name + std::to_string(i - 1500) + "@\n";
    if (i % 1000 == 999) bytes += "0 " + name + std::to_string(i - 990) + "@ INDI\n";
  }
  bytes += "0 TRLR\n";
  const auto whole = detail::read_gedcom(bytes, false, WHOLE);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->repeated_xrefs.size(), 3u);
  for (std::size_t part_bytes : {std::size_t{4096}, std::size_t{20000}}) {
    SCOPED_TRACE(part_bytes);
    const auto owned = detail::read_gedcom(std::string(bytes), false, part_bytes);
    ASSERT_TRUE(owned);
    EXPECT_EQ(whole->warnings, owned->warnings);
    EXPECT_EQ(whole->repeated_xrefs, owned->repeated_xrefs);
    EXPECT_TRUE(*whole == *owned);
  }
}

// The starts from the `allowed`-th on refused while it stands, as by a system out of threads.
class RefusedThreads {
 public:
  explicit RefusedThreads(std::size_t allowed) { detail::refuse_thread_starts_after(allowed); }
  ~RefusedThreads() { detail::allow_thread_starts(); }
  RefusedThreads(const RefusedThreads&) = delete;
  RefusedThreads& operator=(const RefusedThreads&) = delete;
};

// Whichever of the reading's threads the system refuses (one passing over a piece of the
// text first, the names', one filling a share of the check's set, the ancestry check's, a part
// reader's, or all), the reading goes on with those it has, or alone, and reads as a whole.
// With one reader of the many parts, it runs ahead of the join and waits for it.
TEST(ReaderParts, RefusedThreadsReadAsWhole) {
  const auto whole = detail::read_gedcom(AWKWARD, false, WHOLE);
  const auto records = detail::read_records(AWKWARD, false, WHOLE);
  ASSERT_TRUE(whole);
  ASSERT_TRUE(records);
  // At most three for the pieces, the names', at most three for the check's shares, the
  // ancestry check's, then at most four readers.
  for (std::size_t allowed = 0; allowed <= 12; ++allowed) {
    SCOPED_TRACE("threads allowed: " + std::to_string(allowed));
    {
      const RefusedThreads refused(allowed);
      const auto owned = detail::read_gedcom(std::string(AWKWARD), false, 1);
      ASSERT_TRUE(owned);
      EXPECT_EQ(whole->warnings, owned->warnings);
      EXPECT_EQ(whole->repeated_xrefs, owned->repeated_xrefs);
      EXPECT_TRUE(*whole == *owned);
    }
    const RefusedThreads refused(allowed);
    const auto records_in_parts = detail::read_records(AWKWARD, false, 1);
    ASSERT_TRUE(records_in_parts);
    EXPECT_TRUE(*records == *records_in_parts);
  }
}

TEST(ReaderParts, SharedFilesReadAsWhole) {
  KVR_REQUIRE_TESTDATA(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "gedcom")) {
    if (entry.path().extension() != ".ged") continue;
    expect_parts_read_as_whole(read_bytes(entry.path()), entry.path().filename().string());
  }
}

}  // namespace
}  // namespace kvr_gedcom
