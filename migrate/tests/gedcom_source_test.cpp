/*
 * Runs read_gedcom_source on loose files and ZIP archives that are written to a temporary folder,
 * and reduces each outcome to one string. A successful read becomes a count of individuals, a
 * failed one the error's message, so a single table of cases can cover both.
 */
#include "kvr_migrate/gedcom_source.hpp"

#include <gtest/gtest.h>

#include "kvr_test/testdata.hpp"
#include "source_files.hpp"

namespace kvr_migrate {
namespace {

namespace fs = std::filesystem;
using testing::write_file;
using testing::write_zip;

constexpr std::string_view TREE = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n0 TRLR\n";
// Shared by two cases, since an archive with two GEDCOM entries and one with none must give the
// same sentence.
constexpr std::string_view ONE_ENTRY =
    "unsupported format: Select/extract one GEDCOM entry; the archive must contain exactly one "
    "for automatic migration.";

// The individuals read, or the error's text.
std::string read(const fs::path& path) {
  auto data = read_gedcom_source(path);
  if (!data) return data.error().message();
  return std::to_string(data->individuals.size()) + " individuals";
}

TEST(GedcomSource, ReadsALooseFileOrAnArchivesOneEntry) {
  kvr_test::TempDir dir;
  const fs::path in = dir.path();
  const std::string utf16 = testing::utf16(
      "0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME Ann /Lee/\r\n0 TRLR\r\n", false);
  // The initializers write the files while the table is built; missing.ged alone is not written.
  // In bad16.ged, FE FF marks big-endian UTF-16 and DC 00 is a low surrogate with no high one
  // before it. The length 4 is needed because the last byte is NUL.
  struct Case {
    fs::path path;
    std::string expected;
  } cases[] = {
      {write_file(in / "tree.ged", TREE), "2 individuals"},
      {write_file(in / "utf16.ged", utf16), "1 individuals"},
      {write_zip(in / "a.zip",
                 {{"tree.ged", std::string(TREE)}, {"photos/a.jpg", "a"}, {"photos/b.jpg", "b"}}),
       "2 individuals"},
      {write_zip(in / "b.zip", {{"a.ged", std::string(TREE)}, {"b.GEDCOM", std::string(TREE)}}),
       std::string(ONE_ENTRY)},
      {write_zip(in / "c.zip", {{"a.jpg", "a"}}), std::string(ONE_ENTRY)},
      {write_file(in / "fake.zip", "PK but no archive"),
       "unsupported format: not a ZIP archive (missing end-of-central-directory)"},
      {write_file(in / "jump.ged", "0 HEAD\n1 A\n67 B\n0 TRLR\n"),
       "gedcom: parse error: line 3: level jump too large"},
      {write_file(in / "bad16.ged", std::string("\xFE\xFF\xDC\x00", 4)),
       "gedcom: io/charset error: invalid UTF-16BE"},
      {in / "missing.ged", "io: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace kvr_migrate
