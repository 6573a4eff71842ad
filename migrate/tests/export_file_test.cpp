/*
 * Runs write_export_file against a real temporary folder that starts out holding a small tree.kvr,
 * then checks the result, the error wording and the bytes on disk. Where the folder's contents
 * matter, the whole sorted listing is compared, so a leftover temporary file fails a test just as
 * a missing export does. Some tests change state of the whole process (working directory, file
 * size limit, signal handling) and put it back before checking the export's result, because a
 * failed ASSERT returns from the test at once.
 */
#include "kvr_migrate/gedcom/export_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

#include "kvr_test/testdata.hpp"

namespace kvr_migrate::gedcom {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view text) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any caller looks at it.
  std::ofstream(path, std::ios::binary) << text;
}

// Names of the folder's entries, hidden temporary files included.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
  std::ranges::sort(names);
  return names;
}

class ExportFileTest : public ::testing::Test {
 protected:
  fs::path tree() const { return dir_.path() / "tree.kvr"; }
  void SetUp() override { write_file(tree(), "tree bytes"); }
  // GoogleTest builds a new fixture for each test, so no test sees files another one left.
  kvr_test::TempDir dir_;
};

TEST_F(ExportFileTest, WritesTheTextByteForByte) {
  // Mixed line endings and a two-byte UTF-8 letter would expose any newline or character
  // conversion.
  const std::string text = "0 HEAD\r\n1 NOTE caf\xc3\xa9\n" + std::string(20000, 'x') + "\n";
  const fs::path out = dir_.path() / "out.ged";
  const fs::path protect[] = {tree()};
  ASSERT_TRUE(write_export_file(out, protect, text));
  EXPECT_EQ(kvr_test::read_file(out), text);
  const fs::path empty = dir_.path() / "empty.ged";
  ASSERT_TRUE(write_export_file(empty, protect, ""));
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"empty.ged", "out.ged", "tree.kvr"}));
}

// What an export killed part-way left in the folder goes when the next export there begins.
TEST_F(ExportFileTest, ClearsPartialFilesOfKilledExports) {
  const fs::path left = dir_.path() / ".kivora-export-0123abcd-4567-89ef-0123-456789abcdef.partial";
  write_file(left, std::string(5000, 'x'));
  // Aged by an hour, so the test covers an old leftover and says nothing about a partial file
  // written moments ago.
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const fs::path protect[] = {tree()};
  ASSERT_TRUE(write_export_file(dir_.path() / "out.ged", protect, "0 HEAD\n0 TRLR\n"));
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"out.ged", "tree.kvr"}));
}

TEST_F(ExportFileTest, RefusesTheTreeItselfAndExistingFiles) {
  fs::create_symlink(tree(), dir_.path() / "link.ged");
  const fs::path protect[] = {tree()};
  const fs::path cwd = fs::current_path();
  // The relative name and the absolute path in protect differ as strings but name one file, so
  // comparing the text of the paths would not be enough.
  fs::current_path(dir_.path());
  auto relative = write_export_file("tree.kvr", protect, "x");
  fs::current_path(cwd);
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().message(),
            "cannot write to tree.kvr: it is the file being exported; choose a new path");

  auto linked = write_export_file(dir_.path() / "link.ged", protect, "x");
  ASSERT_FALSE(linked);
  // link.ged exists as well, so checking the kind shows that being the source is reported ahead of
  // the name being taken.
  EXPECT_EQ(linked.error().kind(), kvr_store::SafeWriteError::Kind::SameAsSource);

  const fs::path other = dir_.path() / "other.ged";
  write_file(other, "keep me");
  auto existing = write_export_file(other, protect, "x");
  ASSERT_FALSE(existing);
  EXPECT_EQ(existing.error().message(),
            "cannot create " + other.string() +
                ": a file with that name already exists; choose a new path");
  EXPECT_EQ(kvr_test::read_file(other), "keep me");
  EXPECT_EQ(kvr_test::read_file(tree()), "tree bytes");
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"link.ged", "other.ged", "tree.kvr"}));
}

TEST_F(ExportFileTest, AFolderWithoutRoomForFilesLeavesNothing) {
  // Not even root may create a file in the process file system.
  auto refused = write_export_file("/proc/out.ged", {}, "x");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("cannot write in /proc: "))
      << refused.error().message();
  EXPECT_FALSE(fs::exists("/proc/out.ged"));

  // The folder "no" is never created: the export must not make it, and the error names the folder
  // rather than the file.
  auto missing = write_export_file(dir_.path() / "no" / "out.ged", {}, "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message().rfind("cannot write in " + (dir_.path() / "no").string(), 0),
            0u);
}

// A file size limit makes the write fail part-way for any user, root included.
TEST_F(ExportFileTest, AWriteFailingPartWayLeavesNothing) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  // Only the soft limit drops, so it can be raised again without privileges; 16384 bytes lets a
  // 100000-byte write start but not finish.
  limited.rlim_cur = 16384;
  // SIGXFSZ ends the process by default; once ignored, the oversized write fails with EFBIG
  // instead, which gives the "File too large" text checked below.
  const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const fs::path out = dir_.path() / "out.ged";
  const fs::path protect[] = {tree()};
  auto failed = write_export_file(out, protect, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, signal_before);

  ASSERT_FALSE(failed);
  EXPECT_TRUE(
      failed.error().message().starts_with("writing " + out.string() + " failed: File too large"))
      << failed.error().message();
  EXPECT_EQ(kvr_test::read_file(tree()), "tree bytes");
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"tree.kvr"}));
}

// A text made while it is written: the writer's final pass takes back what it put and puts the
// text anew; a writer that stops leaves nothing.
TEST_F(ExportFileTest, TextWrittenPieceByPiece) {
  const fs::path protect[] = {tree()};
  const fs::path out = dir_.path() / "out.ged";
  const std::string first(300000, 'a');
  ASSERT_TRUE(write_export_file(out, protect, [&](kvr_gedcom::TextSink& sink) {
    if (!sink.put(first) || !sink.put("b")) return false;
    // Expects all 300001 bytes back, then puts 14 new ones; the file must hold just those 14, with
    // no tail of the longer text.
    const auto back = sink.take_back();
    return back == first + "b" && sink.put("0 HEAD\n") && sink.put("0 TRLR\n");
  }));
  EXPECT_EQ(kvr_test::read_file(out), "0 HEAD\n0 TRLR\n");

  const fs::path stopped = dir_.path() / "stopped.ged";
  // The put may succeed, yet the writer still returns false, so that return value alone must make
  // the export fail and discard its output.
  auto failed = write_export_file(
      stopped, protect, [](kvr_gedcom::TextSink& sink) { return sink.put("0 HEAD\n") && false; });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("writing " + stopped.string() + " failed: "))
      << failed.error().message();
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"out.ged", "tree.kvr"}));
}

}  // namespace
}  // namespace kvr_migrate::gedcom
