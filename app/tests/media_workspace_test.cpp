/*
 * Exercises the commands that list, link, edit, repair and show media items, partly by direct
 * calls and partly through the JSON dispatcher. The fixture stores rows in the tree's database and
 * writes their files into the tree folder, so the two can be made to disagree. Tests that write
 * compare the undo depth with the number of announced tree changes, because a call that alters
 * nothing may still announce a change. Tests that read check how the extension, the size and the
 * presence of the row decide between bytes and an error text.
 */
#include "commands/media_workspace.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/media.hpp"
#include "edit_fixture.hpp"
#include "jpeg_files.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::EditTree;
namespace fs = std::filesystem;

// Keeps rows and files independent, so a test can set up missing files, folders in place of files
// and oversized files.
struct MediaTree : EditTree {
  // An item stored under `file_name`, its file written with `bytes` unless none.
  std::int64_t item(const std::string& file_name, std::optional<std::string> bytes = "x",
                    std::string edits = "{}") {
    // With std::nullopt the row points at whatever the test itself has put at that path, or at
    // nothing.
    if (bytes) std::ofstream(dir.path() / file_name, std::ios::binary) << *bytes;
    std::int64_t id = 0;
    store([&](kvr_store::Store& s) {
      // The guid is a recognisable marker rather than a digest, so a repair visibly replaces it
      // and an undo visibly restores it. A failed insert leaves the lambda early and the id stays
      // 0.
      ASSERT_TRUE(connection(s).execute(
          "INSERT INTO media_item(file_name, guid, edits_json) VALUES(?1,?2,?3)",
          {file_name, "g-" + file_name, edits}));
      id = connection(s).last_insert_rowid();
    });
    return id;
  }
  std::string text(std::string_view sql) {
    std::string out;
    // The result is dereferenced unchecked, so the query must yield a value.
    store([&](kvr_store::Store& s) { out = *connection(s).query_text(sql); });
    return out;
  }
  // Counts the entries of the media folder, or zero while no copy has created it.
  std::size_t copies() {
    const fs::path media = dir.path() / "media";
    return fs::exists(media)
               ? static_cast<std::size_t>(std::distance(fs::directory_iterator(media), {}))
               : 0;
  }
};

TEST(ListMedia, TellsFilesFoldersAndMissingOnesApart) {
  MediaTree t;
  // A directory with a picture's name: it must not count as an existing file.
  fs::create_directory(t.dir.path() / "folder.jpg");
  const auto file = t.item("a.jpg", "abc");
  const auto folder = t.item("folder.jpg", std::nullopt);
  const auto missing = t.item("gone.jpg", std::nullopt);
  std::ofstream(t.dir.path() / "abs.png") << "12345";
  // The stored name is an absolute path here, and the listing must find the file by it rather than
  // below the tree folder.
  const auto absolute = t.item((t.dir.path() / "abs.png").string(), std::nullopt);
  const auto rows = workspaces::list_media(t.state);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].id, file);
  EXPECT_TRUE((*rows)[0].exists);
  EXPECT_EQ((*rows)[0].size, 3u);
  EXPECT_EQ((*rows)[1].id, folder);
  // A folder and a missing file both have exists false. The size tells them apart: a folder has
  // one, a missing file has none.
  EXPECT_FALSE((*rows)[1].exists);
  EXPECT_TRUE((*rows)[1].size.has_value());
  EXPECT_EQ((*rows)[2].id, missing);
  EXPECT_EQ((*rows)[2].size, std::nullopt);
  EXPECT_EQ((*rows)[3].id, absolute);
  EXPECT_EQ((*rows)[3].size, 5u);
  EXPECT_TRUE(t.run("main", "list_media").ok);
}

TEST(MediaLink, TwiceKeepsOneLinkAndOneEntryAndRefusedKindsChangeNothing) {
  MediaTree t;
  const auto ann = t.person("Ann", "Lee");
  const auto id = t.item("a.jpg");
  // Doubled braces are how fmt writes literal ones, so the result is plain JSON with two ids
  // filled in.
  const std::string link =
      fmt::format(R"({{"id":{},"target":{{"kind":"person","id":{}}}}})", id, ann);
  const auto depth = t.undoable();
  ASSERT_TRUE(t.run("main", "media_link", link).ok);
  ASSERT_TRUE(t.run("main", "media_link", link).ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM media_link"), 1);
  // The second call succeeds without a new link or undo entry, yet both calls announce a change,
  // hence 2 below.
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.tree_changes(), 2u);
  for (std::string_view kind : {"place", "repository", "media_item"}) {
    EXPECT_EQ(t.run("main", "media_link",
                    fmt::format(R"({{"id":{},"target":{{"kind":"{}","id":1}}}})", id, kind))
                  .text,
              fmt::format("Media cannot be attached to {} records", kind));
  }
  EXPECT_EQ(t.count("SELECT count(*) FROM media_link"), 1);
  // The kind is allowed this time but no person has this id, so the refusal is about the record.
  EXPECT_EQ(t.run("main", "media_link",
                  fmt::format(R"({{"id":{},"target":{{"kind":"person","id":{}}}}})", id, ann + 9))
                .text,
            "The selected record no longer exists in this tree");
}

TEST(SaveMedia, UnchangedWritesNoEntryAndABadDateAnswersWithoutATree) {
  MediaTree t;
  const auto id = t.item("a.jpg");
  const std::string save =
      fmt::format(R"({{"id":{},"caption":"C","dateText":"3 mar 1901","private":true}})", id);
  // The date is stored normalised, "3 mar 1901" as "3 Mar 1901". Sending the raw text again must
  // still count as unchanged, so the comparison has to be made with the normalised form.
  ASSERT_TRUE(t.run("main", "save_media", save).ok);
  EXPECT_EQ(t.text("SELECT date_text FROM media_item"), "3 Mar 1901");
  const auto depth = t.undoable();
  // Resets the recorded events, so the 1 below belongs to the second save.
  t.app.clear();
  ASSERT_TRUE(t.run("main", "save_media", save).ok);
  EXPECT_EQ(t.undoable(), depth);
  EXPECT_EQ(t.tree_changes(), 1u);

  // With no tree open, an unreadable date must be reported before the lack of a tree is.
  AppState no_tree;
  const auto bad =
      test_calls::call(no_tree, "save_media", R"({"id":1,"dateText":"32 foo","private":false})");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.text, "no tree is open");
}

TEST(MediaRepair, PointsAtANewCopyUndoesAndRefusesAnUnknownItem) {
  MediaTree t;
  const auto id = t.item("old.jpg", std::nullopt);
  std::ofstream(t.dir.path() / "found.jpg") << "found";
  // The path goes into the JSON below without escaping, which works as long as it holds no quotes
  // or backslashes.
  const std::string source = (t.dir.path() / "found.jpg").string();
  // An unknown id must be refused without leaving a copied file behind.
  EXPECT_EQ(
      t.run("main", "media_repair", fmt::format(R"({{"id":{},"sourcePath":"{}"}})", id + 5, source))
          .text,
      "The media item no longer exists in this tree");
  EXPECT_EQ(t.copies(), 0u);
  ASSERT_TRUE(
      t.run("main", "media_repair", fmt::format(R"({{"id":{},"sourcePath":"{}"}})", id, source))
          .ok);
  // The new name is relative to the tree folder, and guid becomes the digest of the copy. Both
  // columns change in one undo entry, as the undo below shows.
  const std::string repaired = t.text("SELECT file_name FROM media_item");
  EXPECT_TRUE(repaired.starts_with("media/"));
  EXPECT_EQ(t.text("SELECT guid FROM media_item"), *media::sha256_file(t.dir.path() / repaired));
  ASSERT_TRUE(t.run("main", "undo").ok);
  EXPECT_EQ(t.text("SELECT file_name FROM media_item"), "old.jpg");
  EXPECT_EQ(t.text("SELECT guid FROM media_item"), "g-old.jpg");
}

TEST(MediaPreview, ByExtensionFirstUpToTheLimitWithDamagedEditsAsZeros) {
  MediaTree t;
  // This file does not exist, yet the answer is about the format: the extension is checked before
  // the file is looked at.
  const auto heic = t.item("gone.heic", std::nullopt);
  const auto tiff = t.item("scan.tif");
  const auto limit = t.item("limit.png", std::nullopt, "not json");
  const auto over = t.item("over.png", std::nullopt);
  // Writes one byte to create the file, then stretches it to the exact size wanted.
  auto sized = [&](std::string_view name, std::uintmax_t size) {
    std::ofstream(t.dir.path() / name).put('x');
    fs::resize_file(t.dir.path() / name, size);
  };
  // The limit is inclusive: a file of exactly PREVIEW_LIMIT bytes is shown, one byte more is
  // refused.
  sized("limit.png", workspaces::PREVIEW_LIMIT);
  sized("over.png", workspaces::PREVIEW_LIMIT + 1);
  for (auto id : {heic, tiff}) {
    EXPECT_EQ(workspaces::media_preview(id, t.state).error(),
              "Preview unavailable for this format");
    EXPECT_EQ(place_media::media_file(id, t.state).error(), "Preview unavailable for this format");
  }
  const auto shown = workspaces::media_preview(limit, t.state);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->mime, "image/png");
  EXPECT_EQ(shown->bytes.size(), workspaces::PREVIEW_LIMIT);
  // The edits column holds "not json"; the picture is still shown, with default edits in place of
  // the damaged ones.
  EXPECT_EQ(shown->edits, kvr_store::media::ImageEdits{});
  EXPECT_EQ(workspaces::media_preview(over, t.state).error(), "Preview limit is 16 MiB");
  EXPECT_EQ(workspaces::media_preview(99, t.state).error(), "Query returned no rows");

  // Plain text has a file answer, sent as binary, though the thumbnail test below refuses the same
  // extension.
  const auto text = t.item("note.txt", "hi");
  EXPECT_EQ(t.run("main", "media_file", fmt::format(R"({{"id":{}}})", text)),
            (Answer{true, "hi", true}));
}

TEST(MediaThumbnail, AScaledJpegOtherPicturesAsTheyAreNothingElse) {
  MediaTree t;
  const auto photo = test_jpeg::picture(1600, 1200);
  const auto small = test_jpeg::picture(200, 150);
  const auto big = t.item("big.jpg", std::string(photo.begin(), photo.end()));
  const auto little = t.item("little.jpeg", std::string(small.begin(), small.end()));
  const auto png = t.item("p.png", "png bytes");
  const auto text = t.item("note.txt", "hi");
  // The extra text lands inside the JSON object, so it must start with a comma.
  auto thumbnail = [&](std::int64_t id, std::string_view more = "") {
    return t.run("main", "media_thumbnail", fmt::format(R"({{"id":{},"size":400{}}})", id, more));
  };
  // Decodes the answer, so the test checks the real dimensions of the JPEG sent.
  auto size = [](const Answer& answer) {
    const auto read =
        test_jpeg::read(std::vector<std::uint8_t>(answer.text.begin(), answer.text.end()));
    return std::pair(read.width, read.height);
  };
  const auto whole = thumbnail(big);
  ASSERT_TRUE(whole.ok && whole.binary) << whole.text;
  // 1600 by 1200 at a quarter gives 400 by 300, with the longer side at the requested size.
  EXPECT_EQ(size(whole), std::pair(400u, 300u));
  // With half the width kept, the whole picture comes back larger, at three eighths. The kept half
  // is then 300 by 450, so its longer side still has the requested 400 pixels.
  EXPECT_EQ(size(thumbnail(big, R"(,"keptWidth":0.5,"keptHeight":1)")), std::pair(600u, 450u));
  // 200 by 150 is already below 400, so the original bytes come back untouched.
  EXPECT_EQ(thumbnail(little), (Answer{true, std::string(small.begin(), small.end()), true}));
  // These bytes are no real PNG, so the answer shows that such a file is passed on without
  // decoding.
  EXPECT_EQ(thumbnail(png), (Answer{true, "png bytes", true}));
  EXPECT_EQ(thumbnail(text), (Answer{false, "Preview unavailable for this format"}));
  EXPECT_EQ(thumbnail(text + 9), (Answer{false, "Query returned no rows"}));
}

TEST(MediaUsage, ListsTheLinkedRecordsThroughTheDispatcher) {
  MediaTree t;
  const auto ann = t.person("Ann", "Lee");
  const auto id = t.item("a.jpg");
  ASSERT_TRUE(t.run("main", "media_link",
                    fmt::format(R"({{"id":{},"target":{{"kind":"person","id":{}}}}})", id, ann))
                  .ok);
  const auto usage = t.run("main", "media_usage", fmt::format(R"({{"id":{}}})", id));
  ASSERT_TRUE(usage.ok) << usage.text;
  // Looks for a fragment, so the test does not depend on the other fields of the answer.
  EXPECT_NE(usage.text.find(R"("kind":"person")"), std::string::npos);
  EXPECT_TRUE(t.run("main", "media_presentations").ok);
}

}  // namespace
