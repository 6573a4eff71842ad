/*
 * Runs tables of path strings through two checks on media names: whether the last extension is a
 * known media type, and whether a name stays inside the tree folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/media_db.hpp"

namespace kvr_store::media {
namespace {

TEST(Media, IsMediaTypeReadsTheLastExtensionIgnoringAsciiCase) {
  // A leading dot belongs to the name, so `.jpg` has no extension. A slash at the end is ignored,
  // but an extension on a folder further up does not count.
  const struct {
    std::string path;
    bool media;
  } cases[] = {
      {"photo.jpg", true},
      {"scans/Photo.JPG", true},
      {"a.tar.PDF", true},
      {"/abs/letter.docx", true},
      {"song.Mp3", true},
      {"notes.md", true},
      {"archive.zip", false},
      {"README", false},
      {".jpg", false},
      {"dir.jpg/file", false},
      {"trailing.", false},
      {"photo.jpg.bak", false},
      {"odd.\xff\xfe", false},
      {"", false},
      {"scans/photo.jpg/", true},
      {"a.jpg/..", false},
      {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_media_type(c.path), c.media) << c.path;
}

TEST(Media, IsInsideTreeFolderRefusesEscapesRootsAndDrives) {
  // Both kinds of slash separate parts, and only a part that is exactly `..` is refused, so
  // `..foo/bar` passes. `a/..` fails although it leads no higher than the folder itself.
  const struct {
    std::string name;
    bool inside;
  } cases[] = {
      {"photo.jpg", true},
      {"media/a.png", true},
      {"./a/./b.png", true},
      {"a\\b\\c.png", true},
      {"..foo/bar", true},
      {"a..b", true},
      {"", false},
      {"/etc/passwd", false},
      {"\\share\\a.png", false},
      {"C:\\pics\\a.png", false},
      {"c:a.png", false},
      {"../a.png", false},
      {"a/../../b.png", false},
      {"a\\..\\b.png", false},
      {"a/..", false},
      {"..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_inside_tree_folder(c.name), c.inside) << c.name;
}

}  // namespace
}  // namespace kvr_store::media
