/*
 * Builds JPEG files in memory, asks scaled_jpeg() for a smaller copy and reads the result back to
 * check size, components and markers. No copy means that the file is to be used as it is, which is
 * the answer for pictures already small enough, for CMYK and for data that cannot be decoded.
 */
#include "commands/scaled_jpeg.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jpeg_files.hpp"

namespace {

using kivora_app::media::KeptPart;
using kivora_app::media::scaled_jpeg;
namespace jpeg = kivora_app::test_jpeg;

struct Case {
  const char* what;
  unsigned width;
  unsigned height;
  int components;
  KeptPart kept;
  int limit;
  // The copy's size, none when the file is to be used as it is.
  std::optional<std::pair<unsigned, unsigned>> scaled;
};

TEST(ScaledJpeg, TheSmallestScaleThatKeepsTheLimitOnTheKeptPart) {
  const std::vector<Case> cases = {
      {"a photograph to a quarter", 1600, 1200, 3, {1, 1}, 400, {{400, 300}}},
      {"grey stays grey", 1600, 1200, 1, {1, 1}, 400, {{400, 300}}},
      // Half the width kept: 3/8 keeps 400 px either way the picture is turned.
      {"a crop needs more", 1600, 1200, 3, {0.5, 1}, 400, {{600, 450}}},
      {"a side not a multiple of eight", 1601, 1201, 3, {1, 1}, 400, {{401, 301}}},
      {"out of range kept parts count as whole", 1600, 1200, 3, {0, 7}, 400, {{400, 300}}},
      {"already small", 300, 200, 3, {1, 1}, 400, std::nullopt},
      {"a crop leaving too little to scale", 1600, 1200, 3, {0.2, 0.2}, 400, std::nullopt},
      {"CMYK is left to the page", 1600, 1200, 4, {1, 1}, 400, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto file = jpeg::picture(c.width, c.height, c.components);
    const auto copy = scaled_jpeg(file, c.kept, c.limit);
    // Stops the test on a mismatch, so *c.scaled below is read only when it holds a size.
    ASSERT_EQ(copy.has_value(), c.scaled.has_value()) << c.what;
    if (!copy) continue;
    const auto read = jpeg::read(*copy);
    EXPECT_EQ(std::pair(read.width, read.height), *c.scaled) << c.what;
    EXPECT_EQ(read.components, c.components) << c.what;
  }
}

TEST(ScaledJpeg, KeepsTheOrientationTagAndColourProfileAlone) {
  // The length is given because the text contains NUL bytes, at which a plain C string would end.
  // The XMP marker below has the same APP1 number, so the two can be told apart only by their
  // content.
  const jpeg::Marker exif{JPEG_APP0 + 1, std::string("Exif\0\0MM\0*", 10)};
  const jpeg::Marker profile{JPEG_APP0 + 2, std::string("ICC_PROFILE\0\1\1data", 17)};
  const jpeg::Marker xmp{JPEG_APP0 + 1, "http://ns.adobe.com/xap/1.0/"};
  const jpeg::Marker comment{JPEG_APP0 + 12, "Ducky"};
  const auto copy =
      scaled_jpeg(jpeg::picture(1600, 1200, 3, {exif, xmp, profile, comment}), {1, 1}, 400);
  ASSERT_TRUE(copy);
  EXPECT_EQ(jpeg::read(*copy).markers, (std::vector{exif, profile}));
}

// The file with the sides in its frame header replaced: a header may claim what it likes.
std::vector<std::uint8_t> claiming(std::vector<std::uint8_t> file, std::uint16_t width,
                                   std::uint16_t height) {
  // Starts after the two-byte start marker and steps from segment to segment. The big-endian
  // length counts its own two bytes but not the marker's, so a length of 16 moves on by 18. In the
  // baseline frame header, 0xC0, the height comes before the width.
  for (std::size_t at = 2; at + 9 < file.size(); at += 2 + (file[at + 2] << 8 | file[at + 3])) {
    if (file[at + 1] != 0xC0) continue;
    file[at + 5] = static_cast<std::uint8_t>(height >> 8);
    file[at + 6] = static_cast<std::uint8_t>(height & 0xFF);
    file[at + 7] = static_cast<std::uint8_t>(width >> 8);
    file[at + 8] = static_cast<std::uint8_t>(width & 0xFF);
    break;
  }
  return file;
}

TEST(ScaledJpeg, DamagedForeignOrHugeFilesAreLeftToThePage) {
  auto file = jpeg::picture(1600, 1200);
  const std::vector<std::uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto huge = claiming(file, 20000, 6000);
  // Confirms that the altered header still reads as a JPEG with the claimed width, so the refusal
  // is owed to the size and not to a broken header.
  ASSERT_EQ(jpeg::read(huge).width, 20000u);
  for (const auto& bytes : {cut, png, std::vector<std::uint8_t>{}, huge})
    EXPECT_FALSE(scaled_jpeg(bytes, {1, 1}, 400));
  // Within the limit, a header claiming more than its data holds is found out while decoding.
  EXPECT_FALSE(scaled_jpeg(claiming(file, 10000, 10000), {1, 1}, 400));
}

}  // namespace
