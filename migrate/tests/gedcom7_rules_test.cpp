// Every shared file through a tree and out as GEDCOM 7.0: the export keeps the 7.0 rules that
// the round-trip mends touch, which a reader checking the standard holds it to.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "round_trip.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;

// One line of GEDCOM text split into its parts. A line that does not parse has level -1 and its
// raw text as the tag.
struct Line {
  int number = 0;
  int level = 0;
  std::string xref;
  std::string tag;
  std::string value;
};

std::vector<Line> lines_of(const std::string& text) {
  // An identifier is recognised only between level and tag, so in "1 FAMS @F9@" the pointer ends
  // up in the value.
  static const std::regex shape(R"(^(\d+) (?:(@[^@ ]+@) )?(\S+)(?: (.*))?$)");
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::smatch m;
    // Filled in as unparsable first; a match then overwrites it. Optional parts that did not match
    // become empty strings.
    Line line{number, -1, "", raw, ""};
    if (std::regex_match(raw, m, shape)) {
      line = {number, std::stoi(m[1]), m[2], m[3], m[4]};
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The faults of a 7.0 text against the rules, one text each ("line 12: …").
std::vector<std::string> faults_of(const std::string& text) {
  static const std::regex seven_xref("@[A-Z0-9_]+@");
  // A percent sign must be followed by two hex digits. Spaces and backslashes do not match; an
  // empty value does.
  static const std::regex uri_reference(
      R"(([A-Za-z0-9\-._~!$&'()*+,;=:@/?#\[\]]|%[0-9A-Fa-f]{2})*)");
  const std::vector<Line> lines = lines_of(text);
  // Collected in a pass of their own, because a pointer may name a record that comes later in the
  // text.
  std::set<std::string> records, declared;
  for (const Line& line : lines) {
    if (line.level == 0 && !line.xref.empty()) records.insert(line.xref);
    // Keeps the tag before the first space, or the whole value if there is no space.
    if (line.level == 2 && line.tag == "TAG")
      declared.insert(line.value.substr(0, line.value.find(' ')));
  }
  std::vector<std::string> faults;
  const auto fault = [&](const Line& line, const std::string& what) {
    faults.push_back("line " + std::to_string(line.number) + ": " + what);
  };
  for (const Line& line : lines) {
    // Without its parts the line cannot be checked further, so this is its only fault.
    if (line.level < 0) {
      fault(line, "not a GEDCOM line: " + line.tag);
      continue;
    }
    if (!line.xref.empty() && !std::regex_match(line.xref, seven_xref)) {
      fault(line, "identifier not of 7.0's form " + line.xref);
    }
    // The value must be a single token between two at signs. Text starting with "@@" and calendar
    // escapes starting with "@#" are no pointers. For "@I1@" the next at sign is at index 3, the
    // last character.
    const bool pointer = line.value.size() > 2 && line.value.front() == '@' &&
                         line.value.back() == '@' && !line.value.starts_with("@@") &&
                         !line.value.starts_with("@#") &&
                         line.value.find('@', 1) == line.value.size() - 1;
    if (pointer && line.level > 0) {
      // A badly formed pointer is reported for its form only, even if its record exists. "@VOID@"
      // needs no record.
      if (!std::regex_match(line.value, seven_xref)) {
        fault(line, "pointer not of 7.0's form " + line.value);
      } else if (line.value != "@VOID@" && !records.contains(line.value)) {
        fault(line, "pointer to no record " + line.value);
      }
    }
    if (line.level > 0 &&
        (line.tag == "RIN" || line.tag == "AFN" || line.tag == "CONC" || line.tag == "CHAR")) {
      fault(line, "5.5.1 only: " + line.tag);
    }
    if (line.level == 1 && line.tag == "FAMC" && !pointer) fault(line, "FAMC without a pointer");
    if (line.tag == "FILE" && !std::regex_match(line.value, uri_reference)) {
      fault(line, "FILE not a URI reference: " + line.value);
    }
    // Only these tags must be declared; other extension tags pass without a declaration.
    if ((line.tag == "_RIN" || line.tag == "_AFN" || line.tag.starts_with("_KVR_")) &&
        !declared.contains(line.tag)) {
      fault(line, "extension tag not in HEAD.SCHMA: " + line.tag);
    }
  }
  return faults;
}

// Checks the checker itself. The good text holds near misses that must pass: a void pointer, a
// note that starts with "@@", and a file address with an escaped space, a query and a fragment.
TEST(Gedcom7Rules, TheCheckFindsEachFault) {
  const std::string good =
      "0 HEAD\n1 GEDC\n2 VERS 7.0\n1 SCHMA\n2 TAG _RIN https://x.org/#_RIN\n"
      "0 @I1@ INDI\n1 FAMC @VOID@\n1 _RIN 4\n1 NOTE @@not a pointer@\n"
      "0 @M1@ OBJE\n1 FILE file:///C:/a%20b.jpg?x#y\n0 TRLR\n";
  EXPECT_EQ(faults_of(good), std::vector<std::string>{});
  // There is no SCHMA here, so _AFN is undeclared. @lx1@ does exist as a record, so only its form
  // is at fault.
  const std::string bad =
      "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @lx1@ _X\n0 @I1@ INDI\n1 _LINK @lx1@\n1 FAMS @F9@\n"
      "1 RIN 4\n1 _AFN 5\n0 @M1@ OBJE\n1 FILE C:\\a b.jpg\n0 TRLR\n";
  EXPECT_EQ(faults_of(bad),
            (std::vector<std::string>{
                "line 4: identifier not of 7.0's form @lx1@",
                "line 6: pointer not of 7.0's form @lx1@", "line 7: pointer to no record @F9@",
                "line 8: 5.5.1 only: RIN", "line 9: extension tag not in HEAD.SCHMA: _AFN",
                "line 11: FILE not a URI reference: C:\\a b.jpg"}));
}

TEST(Gedcom7Rules, SharedFilesExportAsSevenDoes) {
  KVR_REQUIRE_TESTDATA(testdata);
  std::vector<fs::path> files;
  for (const char* folder : {"gedcom", "gedcom-extra"}) {
    for (const auto& entry : fs::recursive_directory_iterator(testdata / folder)) {
      const auto extension = entry.path().extension();
      // Tests the whole path, so a folder with "malformed" in its name excludes its files too.
      if ((extension == ".ged" || extension == ".GED") &&
          entry.path().string().find("malformed") == std::string::npos) {
        files.push_back(entry.path());
      }
    }
  }
  // Directory iteration has no fixed order; sorting makes every run go through the files alike.
  std::ranges::sort(files);
  // Without this, empty folders would let the test pass with nothing checked.
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    kvr_test::TempDir dir;
    auto data = kvr_gedcom::read_gedcom(kvr_test::read_file(file), false);
    if (!data) continue;  // files the reader refuses have tests of their own
    auto tree = imported(file, dir.path() / "tree.kvr");
    if (!tree) continue;
    const auto faults = faults_of(exported(*tree, dir.path() / "out.ged", true));
    // Comparing with an empty list, rather than asking whether it is empty, prints the faults on
    // failure.
    EXPECT_EQ(faults, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kvr_migrate::gedcom
