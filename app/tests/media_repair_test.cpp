/*
 * Checks how media items whose files are gone get matched with files in another folder and
 * relinked to copies of them. The fixture creates database rows and files on disk separately, so a
 * test can have a row without its file, a file without a row, or both. One test runs the preview
 * over such a mix and compares status, source and candidates for each missing item. The other
 * passes hand-built proposals to the batch, where a refusal must leave the tree's media folder
 * empty and a success must be a single undo step.
 */
#include "commands/media_repair.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/media.hpp"
#include "edit_fixture.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::place_media;
using kivora_app::test_calls::EditTree;
namespace fs = std::filesystem;

// The initializer of found can use dir because the EditTree base is constructed first. The
// constructor must create the folder before file() runs, since an ofstream creates no directories.
struct RepairTree : EditTree {
  fs::path found = dir.path() / "found";
  RepairTree() { fs::create_directory(found); }
  fs::path file(std::string_view name, std::string_view bytes) {
    const fs::path path = found / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Inserts a row but writes no file, so the item counts as missing until a test puts a file at
  // that path. ASSERT_TRUE leaves just the lambda, so a failed insert returns 0.
  std::int64_t item(const std::string& file_name, const std::string& guid) {
    std::int64_t id = 0;
    store([&](kvr_store::Store& s) {
      ASSERT_TRUE(connection(s).execute("INSERT INTO media_item(file_name, guid) VALUES(?1,?2)",
                                        {file_name, guid}));
      id = connection(s).last_insert_rowid();
    });
    return id;
  }
  std::vector<RepairProposal> preview() {
    auto proposals = media_repair_preview(found.string(), state);
    EXPECT_TRUE(proposals) << proposals.error();
    return proposals.value_or(std::vector<RepairProposal>{});
  }
  // A media folder that does not exist counts as zero copies; directory_iterator would throw on
  // it.
  std::size_t copies() {
    const fs::path media = dir.path() / "media";
    return fs::exists(media)
               ? static_cast<std::size_t>(std::distance(fs::directory_iterator(media), {}))
               : 0;
  }
  std::string text(std::string_view sql) {
    std::string out;
    store([&](kvr_store::Store& s) { out = *connection(s).query_text(sql); });
    return out;
  }
};

// Gives the hex digest that a row keeps in guid when the contents of its lost file are known.
std::string hash_of(std::string_view bytes) {
  return kvr_core::sha256_hex(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(MediaRepairPreview, MatchesByNameInAnyCaseAndChecksContents) {
  RepairTree t;
  EXPECT_TRUE(t.preview().empty());
  EXPECT_EQ(media_repair_preview((t.dir.path() / "nothing").string(), t.state).error(),
            "Choose an existing folder");

  const auto scan = t.file("scan.jpg", "scan");
  // These two names differ in case alone, so the test needs a case-sensitive file system;
  // elsewhere the second write would replace the first.
  t.file("Pair.png", "P");
  t.file("pair.png", "p");
  const auto shared = t.file("a.jpg", "a");
  t.file("big.jpg", "");
  // Growing the empty file gives it one byte more than the limit without writing the contents out.
  // Its item is then reported as Missing although the name matches.
  fs::resize_file(t.found / "big.jpg", media::MEDIA_SIZE_LIMIT + 1);
  t.file("tool.exe", "x");

  // The name after the last backslash matches scan.jpg in another case. "old-guid" is no digest to
  // compare with, so the match stays Unverified.
  const auto windows = t.item("C:\\Photos\\Scan.JPG", "old-guid");
  const auto pair = t.item("pair.png", "");
  // Neither row has a hash and both end in a.jpg, so nothing tells which one owns the file and
  // both are Ambiguous.
  const auto a1 = t.item("x/a.jpg", "");
  const auto a2 = t.item("y/A.JPG", "");
  // Rows whose hash matches may share one source, and an upper-case digest matches as well as a
  // lower-case one.
  const auto h1 = t.item("h1/a.jpg", kvr_core::unicode::ascii_upper(hash_of("a")));
  const auto h2 = t.item("h2/a.jpg", hash_of("a"));
  // Same name as scan.jpg but a digest of other contents, which gives Mismatch and offers no
  // source.
  const auto wrong = t.item("scan.jpg", hash_of("other"));
  const auto big = t.item("big.jpg", "");
  const auto tool = t.item("tool.exe", "");
  const auto present = t.item("here.jpg", "");
  // Ten rows exist, but this one's file is in place in the tree folder, so nine proposals are
  // expected.
  std::ofstream(t.dir.path() / "here.jpg") << "here";

  const auto proposals = t.preview();
  ASSERT_EQ(proposals.size(), 9u);  // every missing item, by id
  struct Want {
    std::int64_t id;
    RepairStatus status;
    std::optional<fs::path> source;
  } wants[] = {
      {windows, RepairStatus::Unverified, scan},     {pair, RepairStatus::Ambiguous, std::nullopt},
      {a1, RepairStatus::Ambiguous, std::nullopt},   {a2, RepairStatus::Ambiguous, std::nullopt},
      {h1, RepairStatus::Verified, shared},          {h2, RepairStatus::Verified, shared},
      {wrong, RepairStatus::Mismatch, std::nullopt}, {big, RepairStatus::Missing, std::nullopt},
      {tool, RepairStatus::Missing, std::nullopt},
  };
  // The wants follow insertion order, which is also id order, so both lists are compared by index.
  for (std::size_t i = 0; i < proposals.size(); ++i) {
    const auto& p = proposals[i];
    EXPECT_EQ(p.id, wants[i].id);
    EXPECT_EQ(p.status, wants[i].status) << p.expected_path;
    EXPECT_EQ(p.source_path,
              wants[i].source ? std::optional(wants[i].source->string()) : std::nullopt)
        << p.expected_path;
    EXPECT_FALSE(p.chosen);
  }
  // Index 1 is the pair.png item. Upper case comes first in the candidates, so their order does
  // not depend on how the directory is read.
  EXPECT_EQ(proposals[1].candidates, (std::vector<std::string>{(t.found / "Pair.png").string(),
                                                               (t.found / "pair.png").string()}));
  EXPECT_NE(present, 0);
}

TEST(MediaRepairBatch, RelinksInOneEntryOrLeavesNothing) {
  RepairTree t;
  const auto one = t.item("one.jpg", hash_of("1"));
  const auto two = t.item("two.jpg", "");
  const auto three = t.item("three.jpg", hash_of("3"));
  const auto f1 = t.file("one.jpg", "1").string();
  const auto f2 = t.file("two.jpg", "2").string();
  const auto f3 = t.file("three.jpg", "not three").string();
  // Fills just the fields a test varies; status and candidates keep their defaults.
  auto row = [](std::int64_t id, std::string expected, std::optional<std::string> source,
                bool chosen = false) {
    RepairProposal p;
    p.id = id;
    p.expected_path = std::move(expected);
    p.source_path = std::move(source);
    p.chosen = chosen;
    return p;
  };

  // The third row's file lost its contents: no copy of the first two stays.
  const std::vector<RepairProposal> rows = {row(one, "one.jpg", f1), row(two, "two.jpg", f2),
                                            row(three, "three.jpg", f3)};
  EXPECT_EQ(media_repair_batch(rows, t.state, t.app).error(),
            f3 + " does not have the original contents of three.jpg. Choose it explicitly to use "
                 "it anyway.");
  EXPECT_EQ(t.copies(), 0u);
  // The last two lists differ in the hash. Item two has none, so two rows with one source are
  // refused even when one of them is chosen. Item one's hash matches the file, and repeating its
  // row is refused as a changed path instead.
  struct Refusal {
    std::vector<RepairProposal> rows;
    std::string message;
  } refusals[] = {
      {{row(one, "one.jpg", std::nullopt)}, "A replacement file is required"},
      {{row(one, "moved.jpg", f1)}, "A media path changed. Preview repairs again."},
      {{row(two, "two.jpg", f2), row(two, "two.jpg", f2, true)},
       "Several missing items would be relinked to " + f2 + ". Choose the file for each one."},
      {{row(one, "one.jpg", f1), row(one, "one.jpg", f1)},
       "A media path changed. Preview repairs again."},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(media_repair_batch(r.rows, t.state, t.app).error(), r.message);
    EXPECT_EQ(t.copies(), 0u) << r.message;
  }

  // Clearing first makes the count below cover this call alone: an empty batch answers 0 and still
  // announces one tree change.
  t.app.clear();
  EXPECT_EQ(t.run("main", "media_repair_batch", R"({"rows":[]})").text, "0");
  EXPECT_EQ(t.tree_changes(), 1u);

  const auto depth = t.undoable();
  std::vector<RepairProposal> accepted = rows;
  // The explicit choice is what lets the third file through despite its different contents; guid
  // then takes the digest of the new file.
  accepted[2].chosen = true;
  EXPECT_EQ(media_repair_batch(accepted, t.state, t.app), 3u);
  EXPECT_EQ(t.undoable(), depth + 1);
  EXPECT_EQ(t.copies(), 3u);
  EXPECT_EQ(t.text(fmt::format("SELECT guid FROM media_item WHERE id={}", three)),
            hash_of("not three"));
  // One undo must bring back the three old names and the old digest together.
  ASSERT_TRUE(t.run("main", "undo").ok);
  EXPECT_EQ(t.count("SELECT count(*) FROM media_item WHERE file_name IN "
                    "('one.jpg','two.jpg','three.jpg')"),
            3);
  EXPECT_EQ(t.text(fmt::format("SELECT guid FROM media_item WHERE id={}", three)), hash_of("3"));
}

}  // namespace
