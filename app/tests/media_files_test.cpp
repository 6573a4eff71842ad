/*
 * Tests the handling of media files on its own, without a tree's database: the checks on a source,
 * the copy into the media folder, and finding a stored file again. Real files in a temporary
 * folder are used throughout, and the hash reported for a copy is compared with one computed from
 * the stored bytes.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/media.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_test/testdata.hpp"

namespace kivora_app::media {
namespace {

namespace fs = std::filesystem;

// The refusal message quotes this list word for word, so a change in the accepted types or in
// their order has to be made here too.
constexpr std::string_view ALLOWED =
    "jpg, jpeg, png, gif, bmp, webp, tif, tiff, heic, jp2, pdf, txt, doc, docx, rtf, md, mp3, "
    "mp4, wav, ogg";

fs::path write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A sparse file of `size` bytes, so large sizes cost no disk.
fs::path sized_file(const fs::path& path, std::uintmax_t size) {
  // Resizing needs an existing file, so one byte is written first; the temporary stream is closed
  // before the size is changed.
  std::ofstream(path, std::ios::binary).put('x');
  fs::resize_file(path, size);
  return path;
}

// Turns both outcomes into text, so that accepted and refused files fit in one table.
std::string rule_message(const fs::path& path) {
  auto checked = validate_media_source(path);
  return checked ? std::string("passes") : checked.error().message();
}

TEST(MediaFiles, ChecksGoMetadataFolderSizeThenType) {
  kvr_test::TempDir dir;
  const auto& d = dir.path();
  // The folder has an accepted extension, so only the check for folders can refuse it.
  fs::create_directory(d / "album.jpg");
  const std::string type_refusal =
      fmt::format("media: unsupported file type '.' (allowed: {})", ALLOWED);
  // The limit itself passes, and one byte more is refused, shown as 64 MiB because the message
  // gives whole MiB. "big.exe" breaks two rules and reports its size, which shows that the size
  // comes before the type. The last path is built with its length, 13, to keep the zero byte in
  // the middle; otherwise it would end at "Scan.JPG".
  struct Case {
    fs::path path;
    std::string message;
  } cases[] = {
      {sized_file(d / "limit.png", MEDIA_SIZE_LIMIT), "passes"},
      {sized_file(d / "over.png", MEDIA_SIZE_LIMIT + 1), "media: file is 64 MiB; limit is 64 MiB"},
      {sized_file(d / "big.exe", 100 * 1024 * 1024), "media: file is 100 MiB; limit is 64 MiB"},
      {write_file(d / "Scan.JPG", "a"), "passes"},
      {write_file(d / "scan.final.PDF", "a"), "passes"},
      {write_file(d / "tool.exe", "a"),
       fmt::format("media: unsupported file type '.exe' (allowed: {})", ALLOWED)},
      {write_file(d / "dot.", "a"), type_refusal},
      {write_file(d / ".jpg", "a"), type_refusal},
      {write_file(d / "plain", "a"), type_refusal},
      {d / "album.jpg", "media: media path is a directory"},
      {d / "gone.jpg", fmt::format("media: cannot read {}: No such file or directory (os error 2)",
                                   (d / "gone.jpg").string())},
      {fs::path(std::string("Scan.JPG\0.exe", 13)),
       fmt::format("media: cannot read {}: Invalid argument (os error 22)",
                   std::string("Scan.JPG\0.exe", 13))},
  };
  for (const auto& c : cases) EXPECT_EQ(rule_message(c.path), c.message) << c.path;
}

TEST(MediaFiles, ImportCopiesDurablyUnderANewNameWithTheCopysHash) {
  kvr_test::TempDir dir;
  const fs::path tree = dir.path() / "deep" / "tree";  // missing parents are made
  const fs::path source = write_file(dir.path() / "Scan.JPG", "picture bytes");
  fs::create_symlink(source, dir.path() / "link.jpg");

  auto first = import_media_file(source, tree);
  auto second = import_media_file(source, tree);
  auto linked = import_media_file(dir.path() / "link.jpg", tree);
  ASSERT_TRUE(first && second && linked);
  // The name is a random version 4 UUID, and the extension is put in lower case: "Scan.JPG" ends
  // in ".jpg".
  EXPECT_THAT(first->file_name,
              testing::MatchesRegex("media/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                    "[0-9a-f]{12}\\.jpg"));
  // Importing the same bytes twice makes two files with one hash, so spotting duplicates is left
  // to the caller.
  EXPECT_NE(first->file_name, second->file_name);
  EXPECT_EQ(first->sha256, second->sha256);
  for (const auto& copy : {*first, *second, *linked}) {
    const fs::path path = stored_path(tree, copy.file_name);
    // The link was followed, so the tree holds the bytes themselves and does not depend on the
    // source staying in place.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(*sha256_file(path), copy.sha256);
    EXPECT_EQ(presence(path), (FilePresence{true, 13}));
  }
  EXPECT_EQ(first->sha256, kvr_core::sha256_hex(std::span(
                               reinterpret_cast<const std::uint8_t*>("picture bytes"), 13)));
}

TEST(MediaFiles, ARefusedImportLeavesNoCopy) {
  kvr_test::TempDir dir;
  const fs::path tree = dir.path() / "tree";
  // Made beforehand because is_empty throws on a missing folder, and a refused import may stop
  // before making one.
  fs::create_directories(tree / "media");
  auto refused = import_media_file(write_file(dir.path() / "a.exe", "x"), tree);
  ASSERT_FALSE(refused);
  // Breaking a rule is kept apart from a failure to read or write.
  EXPECT_FALSE(refused.error().is_io());
  auto unreadable = import_media_file(dir.path() / "missing.png", tree);
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(fs::is_empty(tree / "media"));
}

TEST(MediaFiles, ImportsTheLimitAndPresenceTellsFoldersFromFiles) {
  kvr_test::TempDir dir;
  auto copy = import_media_file(sized_file(dir.path() / "limit.mp4", MEDIA_SIZE_LIMIT), dir.path());
  ASSERT_TRUE(copy);
  EXPECT_EQ(*sha256_file(stored_path(dir.path(), copy->file_name)), copy->sha256);
  // A folder does not count as an existing file but still has a size, so a size alone does not
  // prove that the file is there.
  EXPECT_FALSE(presence(dir.path()).exists);
  EXPECT_TRUE(presence(dir.path()).size.has_value());
  EXPECT_EQ(presence(dir.path() / "none"), FilePresence{});
  // An absolute stored name is used as it is, and the tree's folder is ignored.
  EXPECT_EQ(stored_path("/tree", "/abs/x.jpg"), fs::path("/abs/x.jpg"));
}

}  // namespace
}  // namespace kivora_app::media
