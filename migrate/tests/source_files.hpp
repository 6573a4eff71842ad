// Files handed in for import, made in a test's folder: plain bytes, ZIP archives written by our
// own writer, and UTF-16 forms of a text.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_test/testdata.hpp"
#include "kvr_zip/io.hpp"
#include "kvr_zip/writer.hpp"

namespace kvr_migrate::testing {

inline std::filesystem::path write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

using kvr_test::read_file;

struct Entry {
  std::string name;
  std::string content;
};

inline std::filesystem::path write_zip(const std::filesystem::path& path,
                                       const std::vector<Entry>& entries) {
  auto file = kvr_core::file::File::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  EXPECT_TRUE(file);
  auto zip = kvr_zip::ZipWriter::create(std::move(*file));
  EXPECT_TRUE(zip);
  for (const Entry& entry : entries) {
    kvr_zip::SpanReader source(std::span(
        reinterpret_cast<const std::uint8_t*>(entry.content.data()), entry.content.size()));
    EXPECT_TRUE(zip->add_entry(entry.name, source, entry.content.size()));
  }
  auto finished = std::move(*zip).finish();
  EXPECT_TRUE(finished && finished->flush());
  return path;
}

// The UTF-16 form of ASCII text or of the one character U+1F600, with a byte-order mark.
inline std::string utf16(std::string_view ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}
inline std::string utf16_emoji(bool big_endian) {
  return big_endian ? std::string("\xD8\x3D\xDE\x00", 4) : std::string("\x3D\xD8\x00\xDE", 4);
}

}  // namespace kvr_migrate::testing
