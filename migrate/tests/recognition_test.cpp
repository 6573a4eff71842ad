/*
 * Checks how a file offered for import is recognised from its bytes and its name, and what is
 * reported about it. Most tests write a small file into a temporary folder and compare one line of
 * text, made by described, with the expected one. Others look at the pieces separately: hash,
 * size, JSON form, the head that is read for detection, and the extension test. The last test runs
 * the same check over shared sample files.
 */
#include "kvr_migrate/recognition.hpp"

#include <gtest/gtest.h>

#include "kvr_core/json_writer.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_test/testdata.hpp"
#include "source_files.hpp"

namespace kvr_migrate {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using testing::write_file;
using testing::write_zip;

// Compared in full by the SQLite rows below, so a change to the wording in the detection code has
// to be made here as well.
constexpr std::string_view SQLITE_REFUSAL =
    "unsupported format: SQLite database, not a genealogy exchange file. Open Kivora .kvr "
    "documents with File \u2192 Open.";

// Hashes bytes held in memory, which gives an expected value that doesn't depend on the file
// reading done by file_sha256 and detect_format.
std::string sha_of(std::string_view bytes) {
  return kvr_core::sha256_hex(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// What detect_format says of a file: the kind and version of a GEDCOM text, the entry summary
// of an archive, the kind alone otherwise, or the error's text.
std::string described(const fs::path& path) {
  auto source = detect_format(path);
  if (!source) return source.error().message();
  // Each get gives a null pointer when the source is of another kind, so the kinds are tried in
  // turn and the plain kind name is left for the end.
  if (const auto* file = source->get<GedcomFile>()) return "gedcom " + file->version;
  if (const auto* zip = source->get<ZipFile>()) {
    return "archive " + std::to_string(zip->entry_count) + (zip->has_ftm ? " ftm" : "") +
           (zip->has_gedcom ? " gedcom" : "");
  }
  return std::string(source->kind());
}

class RecognitionTest : public ::testing::Test {
 protected:
  // Puts the file in the test's own folder and returns its path. Loops call it again with the same
  // name, so it counts on write_file replacing the earlier content.
  fs::path file(std::string_view name, std::string_view bytes) {
    return write_file(dir_.path() / name, bytes);
  }

  // Builds a real database through the store and returns its bytes, so that a test can put the
  // same content under different names.
  std::string sqlite_bytes() {
    auto store = kvr_store::Store::create_kvr(dir_.path() / "made.kvr", "Made");
    EXPECT_TRUE(store);
    return testing::read_file(dir_.path() / "made.kvr");
  }

  kvr_test::TempDir dir_;
};

TEST_F(RecognitionTest, TellsEveryKindFromItsBytesAndName) {
  const std::string pdf = "%PDF-1.7\n";
  const std::string sqlite = sqlite_bytes();
  const std::string gedcom = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 TRLR\n";
  // GEDCOM content wins over the name, so "gedcom-named.ftm" is still gedcom. SQLite bytes depend
  // on the name: "family.FTM" is an ftm_tree, but "tree.ged" gets the refusal. A file called just
  // ".ftm" has no extension and falls through to the unrecognised case, which shows at most four
  // leading bytes in hex. The empty archive is a bare ZIP end record of 22 bytes, a 4-byte
  // signature and 18 zeros.
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"bom.ged", "\xEF\xBB\xBF" + gedcom, "gedcom 5.5.1"},
      {"blank.ged", "\n\n  \t\r\n" + gedcom, "gedcom 5.5.1"},
      {"header.ged", "0 HEADER\n0 TRLR\n", "gedcom 5.5"},
      {"renamed.txt", "0 HEAD\n1 GEDC\n2 VERS 7.0.14\n", "gedcom 7.0"},
      {"gedcom-named.ftm", gedcom, "gedcom 5.5.1"},
      {"family.FTM", sqlite, "ftm_tree"},
      {"plain.ftm", "hello", "ftm_tree"},
      {".ftm", "hello",
       "unsupported format: unrecognized file format (first bytes: [68, 65, 6C, 6C])"},
      {"tree.ged", sqlite, std::string(SQLITE_REFUSAL)},
      {"tree.kvr", sqlite, std::string(SQLITE_REFUSAL)},
      {"report.pdf", pdf,
       "unsupported format: unrecognized file format (first bytes: [25, 50, 44, 46])"},
      {"a.txt", "A", "unsupported format: unrecognized file format (first bytes: [41])"},
      {"empty.ged", "", "unsupported format: unrecognized file format (first bytes: [])"},
      {"pk.zip", std::string("PK\x07\x08rest", 8),
       "unsupported format: unrecognized file format (first bytes: [50, 4B, 07, 08])"},
      {"empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "archive 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(described(file(c.name, c.bytes)), c.expected) << c.name;
  }
}

TEST_F(RecognitionTest, GedcomCarriesHashSizeAndJsonForm) {
  const std::string text = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 TRLR\n";
  auto source = detect_format(file("tree.ged", text));
  ASSERT_TRUE(source) << source.error().message();
  // The comparison covers version, hash and size together. The size is the number of bytes in the
  // file.
  EXPECT_EQ(*source, (MigrationSource{GedcomFile{"5.5.1", sha_of(text), text.size()}}));
  EXPECT_EQ(kvr_core::json::to_text(*source),
            "{\"kind\":\"gedcom\",\"version\":\"5.5.1\",\"sha256\":\"" + sha_of(text) +
                "\",\"size\":" + std::to_string(text.size()) + "}");

  // Larger than one hash block and than the head.
  const std::string big = text + std::string(200'000, 'x');
  EXPECT_EQ(file_sha256(file("big.ged", big)).value(), sha_of(big));
  // HEAD_BYTES is an upper limit: a longer file is cut exactly there, and the next line shows that
  // a shorter one comes back whole without an error.
  EXPECT_EQ(read_head(dir_.path() / "big.ged", HEAD_BYTES).value(), big.substr(0, HEAD_BYTES));
  EXPECT_EQ(read_head(dir_.path() / "tree.ged", HEAD_BYTES).value(), text);

  // The JSON is compared as text, so the order of the fields counts too, with the kind first.
  EXPECT_EQ(kvr_core::json::to_text(MigrationSource{ZipFile{2, true, false, "ab"}}),
            "{\"kind\":\"archive\",\"entry_count\":2,\"has_ftm\":true,\"has_gedcom\":false,"
            "\"sha256\":\"ab\"}");
  EXPECT_EQ(kvr_core::json::to_text(MigrationSource{FtmTreeFile{"ab", 7}}),
            "{\"kind\":\"ftm_tree\",\"sha256\":\"ab\",\"size\":7}");
  EXPECT_EQ(kvr_core::json::to_text(MigrationSource{UnknownFile{}}), "{\"kind\":\"unknown\"}");
}

// The header's own GEDC version decides; a version line elsewhere (the exporting program's
// under SOUR) counts only when the header has none.
TEST_F(RecognitionTest, VersionComesFromTheHeadersGedcStructure) {
  // Versions are reduced: 7.2 is reported as 7.0 and 5.5.5 as 5.5, while 5.5.1 stays as it is and
  // a missing version counts as 5.5. The first two rows hold the same lines in both orders, so
  // taking simply the first or the last VERS would fail one of them.
  struct Case {
    const char* head;
    const char* version;
  } cases[] = {
      {"1 SOUR Prog\n2 VERS 7.2\n1 GEDC\n2 VERS 5.5.1\n", "5.5.1"},
      {"1 GEDC\n2 VERS 5.5.1\n1 SOUR Prog\n2 VERS 7.2\n", "5.5.1"},
      {"1 SOUR Prog\n2 VERS 7.2\n", "7.0"},
      {"1 SOUR Prog\n2 VERS 5.5.1\n", "5.5.1"},
      {"1 GEDC\n2 VERS 7.0\n", "7.0"},
      {"1 GEDC\n2 VERS 5.5.5\n2 FORM LINEAGE-LINKED\n", "5.5"},
      {"1 GEDC\n2 FORM LINEAGE-LINKED\n", "5.5"},
      {"1 CHAR UTF-8\n", "5.5"},
      // Not the header's: without one of its own, any version line in the head counts.
      {"1 CHAR UTF-8\n0 @I1@ INDI\n1 GEDC\n2 VERS 7.0\n", "7.0"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("0 HEAD\n") + c.head + "0 TRLR\n";
    EXPECT_EQ(described(file("v.ged", text)), std::string("gedcom ") + c.version) << c.head;
  }
}

// A UTF-16 head cut at its last byte between the halves of a surrogate pair is still GEDCOM.
TEST_F(RecognitionTest, Utf16HeadCutInsideASurrogatePair) {
  for (bool big_endian : {false, true}) {
    // The result of utf16 starts with a two-byte byte order mark, which is why the pieces appended
    // later drop their first two bytes. Each "x" then adds two bytes until two are left in the
    // head.
    std::string bytes = testing::utf16("0 HEAD\r\n1 GEDC\r\n2 VERS 7.0\r\n1 NOTE ", big_endian);
    while (bytes.size() < HEAD_BYTES - 2) bytes += testing::utf16("x", big_endian).substr(2);
    bytes +=
        testing::utf16_emoji(big_endian) + testing::utf16("\r\n0 TRLR\r\n", big_endian).substr(2);
    // Guards the setup: the first half of the pair must fill the last two bytes of the head. If
    // the padding missed that spot, the check below would pass without testing a cut at all.
    ASSERT_EQ(bytes.substr(HEAD_BYTES - 2, 2), testing::utf16_emoji(big_endian).substr(0, 2));
    EXPECT_EQ(described(file("utf16.ged", bytes)), "gedcom 7.0") << big_endian;

    // A lone half inside the head is broken UTF-16 and no GEDCOM text.
    std::string broken = testing::utf16("0 HEAD\r\n", big_endian) +
                         testing::utf16_emoji(big_endian).substr(0, 2) +
                         testing::utf16("x\r\n", big_endian).substr(2);
    // Only the start of the message is compared, because the bytes it goes on to list differ
    // between the two byte orders.
    EXPECT_TRUE(described(file("broken.txt", broken))
                    .starts_with("unsupported format: unrecognized file format"))
        << big_endian;
  }
}

TEST_F(RecognitionTest, ArchivesAreSummarisedFromTheirDirectory) {
  // Entries count by extension, in whatever folder and letter case, so "export/Family.GED" is a
  // GEDCOM file. An entry named ".ftm" and one named "notes.ged.txt" set neither flag but are
  // still in the entry count.
  struct Case {
    std::vector<Entry> entries;
    const char* expected;
  } cases[] = {
      {{{"export/Family.GED", "0 HEAD\n"}, {"photos/a.jpg", "jpg"}}, "archive 2 gedcom"},
      {{{"backup/tree.ftm", "x"}, {"tree.gedcom", "0 HEAD\n"}}, "archive 2 ftm gedcom"},
      {{{".ftm", "x"}, {"notes.ged.txt", "x"}, {"export\\a.jpg", "x"}}, "archive 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(described(write_zip(dir_.path() / "a.zip", c.entries)), c.expected);
  }
  const fs::path zip = write_zip(dir_.path() / "b.zip", {{"tree.ged", "0 HEAD\n"}});
  auto source = detect_format(zip);
  ASSERT_TRUE(source);
  // The hash is that of the archive file itself, not of the entries in it.
  EXPECT_EQ(source->get<ZipFile>()->sha256, sha_of(testing::read_file(zip)));

  // The signature without a readable central directory.
  EXPECT_EQ(described(file("damaged.zip", std::string("PK\x03\x04", 4) + std::string(60, 'x')))
                .substr(0, 37),
            "unsupported format: invalid archive: ");
}

TEST_F(RecognitionTest, IoFailuresComeFirst) {
  // A name ending in .ged doesn't help a file that can't be read: the system's error is reported,
  // not an unrecognised format. The same holds for a folder, on the next line.
  EXPECT_EQ(described(dir_.path() / "missing.ged"), "io: No such file or directory (os error 2)");
  EXPECT_EQ(described(dir_.path()), "io: Is a directory (os error 21)");
  auto error = read_head(dir_.path() / "missing.ged", 2).error();
  EXPECT_EQ(error.kind(), MigrateError::Kind::Io);
  // The error keeps the system's code beside its text, so a caller can tell a missing file without
  // parsing the message.
  EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(file_sha256(dir_.path() / "missing.ged"));
}

TEST(HasExtension, TakesTheTextAfterTheLastDotOfTheLastName) {
  // A leading dot starts a name and not an extension, so ".ged" has none while ".hidden.ged" has
  // one. In "a.ged/b" the dot belongs to a folder and doesn't count. The row with the byte FF must
  // give false and not fail.
  struct Case {
    const char* path;
    bool gedcom;
  } cases[] = {
      {"tree.ged", true},
      {"Tree.GED", true},
      {"a/b/tree.GedCom", true},
      {"export/Family.GED", true},
      {".ged", false},
      {"tree.", false},
      {"notes.ged.txt", false},
      {"ged", false},
      {"..", false},
      {"/", false},
      {"", false},
      {"tree.g\xFF", false},
      {"a.ged/b", false},
      {".hidden.ged", true},
      {"x.ged\\y.jpg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_extension(c.path, GEDCOM_EXTENSIONS), c.gedcom) << c.path;
  }
  EXPECT_TRUE(has_extension("family.FTM", FTM_EXTENSIONS));
}

TEST(RecognitionFiles, SharedSamples) {
  // Declares data, the folder that the paths in the table are relative to.
  KVR_REQUIRE_TESTDATA(data);
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"gedcom/gedcom555/555SAMPLE.GED", "gedcom 5.5"},
      {"gedcom/gedcom555/555SAMPLE16LE.GED", "gedcom 5.5"},
      {"gedcom/gedcom555/555SAMPLE16BE.GED", "gedcom 5.5"},
      {"gedcom/gedcom7/maximal70.ged", "gedcom 7.0"},
      {"gedcom/torture55/TGC551.ged", "gedcom 5.5"},
      {"gedcom/misc/royal92.ged", "gedcom 5.5"},
      {"gedcom/torture55/ImgFile.PNG",
       "unsupported format: unrecognized file format (first bytes: [89, 50, 4E, 47])"},
  };
  // The three 555SAMPLE files must all give the same answer. The PNG row shows that other binary
  // content is refused with its first four bytes.
  for (const Case& c : cases) EXPECT_EQ(described(data / c.file), c.expected) << c.file;
}

}  // namespace
}  // namespace kvr_migrate
