/*
 * Compares archive listings with their full JSON text, which fixes the order of members and the
 * wording of notes as well as the values. One test opens a small zip file from disk, the other
 * passes entries built in memory, and both go through archive_listing and then reply_json.
 */
#include "trees/archive_listing.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/reply_json.hpp"
#include "kvr_test/testdata.hpp"

namespace {

using kivora_app::commands::archive_listing;
using kivora_app::commands::reply_json;

TEST(ArchiveListing, AnEmptyArchiveSaysSo) {
  kvr_test::TempDir dir;
  const auto path = dir.path() / "empty.zip";
  {
    // The inner block closes the stream, so the bytes are in the file before it is opened as an
    // archive.
    std::ofstream out(path, std::ios::binary);
    out << std::string("PK\x05\x06", 4) << std::string(18, '\0');  // an end record alone
  }
  auto archive = kvr_zip::ZipArchive::open(path);
  ASSERT_TRUE(archive);
  EXPECT_EQ(reply_json(archive_listing(archive->entries())),
            R"({"entry_count":0,"entries":[],"notes":["archive contains no entries"]})");
}

TEST(ArchiveListing, EntriesInOrderWithANoteForEachUnsupportedMethod) {
  // Methods 8 and 0 draw no note, 12 does. The first checksum exceeds a signed 32-bit integer and
  // must still print as 3735928559.
  const std::vector<kvr_zip::ZipEntry> entries = {
      {"tree.ged", 120, 300, 0, 0xDEADBEEF, 8},
      {"old.ftm", 5, 5, 160, 1, 0},
      {"b\xEF\xBF\xBDz.ged", 9, 20, 200, 2, 12},
  };
  EXPECT_EQ(reply_json(archive_listing(entries)),
            R"({"entry_count":3,"entries":[)"
            R"({"name":"tree.ged","method":8,"crc32":3735928559,"compressed_size":120,)"
            R"("uncompressed_size":300},)"
            R"({"name":"old.ftm","method":0,"crc32":1,"compressed_size":5,"uncompressed_size":5},)"
            "{\"name\":\"b\xEF\xBF\xBDz.ged\",\"method\":12,\"crc32\":2,\"compressed_size\":9,"
            "\"uncompressed_size\":20}],"
            "\"notes\":[\"entry b\xEF\xBF\xBDz.ged uses unsupported method 12\"]}");
}

}  // namespace
