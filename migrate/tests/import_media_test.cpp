/*
 * Imports media objects into a fresh tree and checks the rows, settings and messages they leave.
 * Each test reads a GEDCOM text into an import state, calls import_media for the owners and, where
 * it matters, import_unlinked_media after them. The state's media map ties a cross-reference, file
 * index and file name to one item, so objects met again through another owner share its row.
 */
#include "kvr_migrate/gedcom/import_media.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "import_fixture.hpp"

namespace kvr_migrate::gedcom {
namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;

class ImportMediaTest : public ImportTest {
 protected:
  // The file's content does not matter to these tests; it has to exist so that no missing file is
  // reported.
  void touch(const std::string& name) { std::ofstream(dir_.path() / name) << "x"; }

  std::vector<std::string> errors(const ImportState& state) { return state.summary.errors; }
};

TEST_F(ImportMediaTest, OneItemPerObjectFileAcrossOwners) {
  touch("photo.jpg");
  // The temporary folder is the base for relative names, so photo.jpg is found there and scan.png
  // is not.
  ImportState& state = start(
      "0 @I1@ INDI\n1 OBJE @M1@\n0 @F1@ FAM\n1 OBJE @M1@\n"
      "0 @M1@ OBJE\n1 FILE photo.jpg\n2 FORM jpg\n2 TITL Portrait\n1 FILE scan.png\n"
      "0 @M2@ OBJE\n1 FILE http://example.org/a.jpg\n",
      dir_.path());
  const LinkTarget person{LinkTargetKind::Person, 1};
  ok(import_media(store(), state, *state.data.individuals.at(0).media, person));
  // The same owner is imported a second time on purpose: neither its items nor its links may
  // double.
  ok(import_media(store(), state, *state.data.individuals.at(0).media, person));
  ok(import_media(store(), state, *state.data.families.at(0).media,
                  LinkTarget{LinkTargetKind::Relationship, 1}));
  // Comes after the owners, when M1 already has its two items. M2 is the one object left, so 2 + 1
  // gives the 3 items counted below.
  ok(import_unlinked_media(store(), state));

  EXPECT_EQ(state.summary.media, 3u);
  EXPECT_EQ(count("SELECT count(*) FROM media_item"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM media_link"), 4);  // two files, two owners each
  // Each owner numbers its items from 0 in the file's order; the repeated call adds nothing.
  EXPECT_EQ(text("SELECT group_concat(target_kind || ':' || link_order, ' ') FROM "
                 "(SELECT * FROM media_link ORDER BY target_kind, link_order)"),
            "person:0 person:1 relationship:0 relationship:1");
  // The key is built from the cross-reference, the file's index within its object and the name as
  // written, not from the resolved path.
  const std::int64_t photo = state.media.at(media_key(kvr_core::Text("M1"), 0, "photo.jpg"));
  EXPECT_EQ(text("SELECT file_name || '|' || caption FROM media_item WHERE id=?1", {photo}),
            (dir_.path() / "photo.jpg").string() + "|Portrait");
  // The setting keeps the name as the file wrote it, while the row above holds the full path. The
  // medium is null because the FORM line has no line below it that names one.
  EXPECT_EQ(setting("gedcom_media_file:" + std::to_string(photo)),
            R"({"file":"photo.jpg","format":"jpg","medium":null,"title":"Portrait"})");
  EXPECT_NE(setting("gedcom-extra:media_item:" + std::to_string(photo)), "<none>");
  // The web address is stored as written, unchecked; the missing scan is reported by its text.
  EXPECT_EQ(count("SELECT count(*) FROM media_item WHERE file_name='http://example.org/a.jpg'"), 1);
  // M1 was handed in three times, yet its missing scan is reported once.
  EXPECT_EQ(errors(state), (std::vector<std::string>{"missing media file: scan.png"}));
  // The object nothing pointed to is an item without links.
  EXPECT_EQ(count("SELECT count(*) FROM media_item WHERE id NOT IN "
                  "(SELECT media_item_id FROM media_link)"),
            1);
}

TEST_F(ImportMediaTest, DanglingAndCrossReferenceFreeObjects) {
  // The first person has a pointer to an object that does not exist and an embedded object without
  // a FILE. Both count as dangling, and with no cross-reference to print the second reads None.
  ImportState& state = start(
      "0 @I1@ INDI\n1 OBJE @M9@\n1 OBJE\n2 TITL nothing\n"
      "0 @I2@ INDI\n1 OBJE\n2 FILE a.jpg\n0 @I3@ INDI\n1 OBJE\n2 FILE a.jpg\n",
      "relative/folder");
  const LinkTarget person{LinkTargetKind::Person, 1};
  ok(import_media(store(), state, *state.data.individuals.at(0).media, person));
  EXPECT_EQ(errors(state), (std::vector<std::string>{"dangling media reference Some(\"M9\")",
                                                     "dangling media reference None"}));
  // Two embedded objects with the same file at the same place are one item.
  ok(import_media(store(), state, *state.data.individuals.at(1).media, person));
  // Another owner, but the same key: no cross-reference, index 0, a.jpg. The item made for the
  // previous person is used again.
  ok(import_media(store(), state, *state.data.individuals.at(2).media,
                  LinkTarget{LinkTargetKind::Person, 2}));
  EXPECT_EQ(count("SELECT count(*) FROM media_item"), 1);
  // A relative base folder is completed with the current directory, so the stored path is
  // absolute.
  EXPECT_EQ(text("SELECT file_name FROM media_item"),
            (std::filesystem::current_path() / "relative/folder/a.jpg").string());
  EXPECT_EQ(state.summary.errors.back(), "missing media file: a.jpg");
}

TEST_F(ImportMediaTest, DebuggingFormOfCrossReferences) {
  // The printed form escapes quotes, backslashes and line breaks. The cross-reference in the
  // second check holds five characters, M, a quote, 1, a backslash and a line break, and the last
  // two come out as two backslashes and \n.
  EXPECT_EQ(xref_debug_form(std::nullopt), "None");
  EXPECT_EQ(xref_debug_form(kvr_core::Text("M\"1\\\n")), R"(Some("M\"1\\\n"))");
  EXPECT_EQ(media_key(kvr_core::Text("M1"), 1, "photo.jpg"), R"(Some("M1"):1:photo.jpg)");
}

TEST_F(ImportMediaTest, TheTortureTestImagesAreFoundBesideTheirFile) {
  KVR_REQUIRE_TESTDATA(testdata);
  const auto folder = testdata / "gedcom" / "torture55";
  std::ifstream in(folder / "TGC55CLF.ged", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto data = kvr_gedcom::read_gedcom(bytes, false);
  ASSERT_TRUE(data) << data.error().message();
  // Built directly rather than through start(), which would wrap the text in a second HEAD and
  // TRLR. The state refers to the data, so data has to outlive it.
  ImportState state(*data, folder);
  for (const auto& person : data->individuals) {
    ok(import_media(store(), state, *person.media, std::nullopt));
  }
  ok(import_unlinked_media(store(), state));
  // The folder holds the JPEG and GIF images the file names; its other images are not there.
  for (const char* image : {"ImgFile.JPG", "ImgFile.GIF"}) {
    // The string built here is a temporary that lives until the whole statement ends, so the
    // pointer from c_str() stays valid during the query.
    EXPECT_EQ(count(("SELECT count(*) FROM media_item WHERE file_name='" +
                     (folder / image).string() + "'")
                        .c_str()),
              1)
        << image;
    EXPECT_EQ(std::ranges::count(state.summary.errors, "missing media file: " + std::string(image)),
              0);
  }
  // The counterpart of the loop above: an image that is not in the folder is reported exactly
  // once.
  EXPECT_EQ(std::ranges::count(state.summary.errors, "missing media file: ImgFile.TIF"), 1);
}

}  // namespace
}  // namespace kvr_migrate::gedcom
