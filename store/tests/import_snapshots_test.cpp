/*
 * Tests the row images an import's undo entry is built from. While a TouchedRows object is alive
 * it notes which rowids are written in the import tables; changed_rows then turns those rowids
 * into before and after images, dropping rows whose content ended up equal. The order matters:
 * open the transaction, write under the watch, copy the rowids out, compare, and roll back last.
 * snapshot_tables and row_changed cover the digest side, where rows are matched by a text key.
 */
#include "kvr_store/db/import_snapshots.hpp"

#include <gtest/gtest.h>

#include "kvr_core/json.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_store {
namespace {

// Each table's rows as "table:" + compact JSON, sorted by key, for comparison.
std::string images_text(const RowImages& images) {
  std::string text;
  // The binding copies each entry, so sorting leaves the caller's const images untouched.
  for (auto [table, rows] : images) {
    // Keys compare as JSON text, so id 10 would sort before id 9; rows without an id, such as
    // settings, fall back to their name.
    std::ranges::sort(rows, [](const auto& a, const auto& b) {
      return kvr_core::json::dump(a.contains("id") ? a["id"] : a["name"]) <
             kvr_core::json::dump(b.contains("id") ? b["id"] : b["name"]);
    });
    text += table + ":" + kvr_core::json::dump(nlohmann::json(rows)) + "\n";
  }
  return text;
}

class ImportSnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = kvr_store::Store::create_kvr(dir_.path() / "tree.kvr", "Test");
    ASSERT_TRUE(opened) << opened.error().message();
    store_.emplace(std::move(*opened));
    // These rows exist before any watch and form the "before" state. Link 5 points at tag 71, so
    // deleting that tag also removes a row in a second table.
    ASSERT_TRUE(db().execute_batch(
        "INSERT INTO setting(name, value) VALUES ('a', 'old'), ('same', 'x'), ('gone', 'bye'),"
        " ('again', 'y');"
        "INSERT INTO tag(id, name) VALUES (70, 'Kept'), (71, 'Dropped');"
        "INSERT INTO tag_link(id, tag_id, target_kind, target_id) VALUES (5, 71, 'person', 1);"));
  }
  kvr_store::sqlite::Connection& db() { return connection(*store_); }

  kvr_test::TempDir dir_;
  std::optional<kvr_store::Store> store_;
};

TEST_F(ImportSnapshotsTest, KeepsExactlyTheRowsThatDiffer) {
  ASSERT_TRUE(db().execute("BEGIN IMMEDIATE"));
  TableRowids written;
  {
    const TouchedRows touched(*store_);
    ASSERT_TRUE(db().execute_batch(
        "UPDATE setting SET value = 'new' WHERE name = 'a';"
        "UPDATE setting SET value = 'x' WHERE name = 'same';"  // written, but equal to before
        "DELETE FROM setting WHERE name = 'again'; INSERT INTO setting VALUES ('again', 'y');"
        "DELETE FROM setting WHERE name = 'gone';"
        "DELETE FROM tag WHERE id = 71;"  // and its link, by the foreign key
        "INSERT INTO tag(id, name) VALUES (72, 'Added');"
        "INSERT INTO setting(name, value) VALUES ('blob', x'00ff');"
        "CREATE TEMP TABLE elsewhere(id); INSERT INTO elsewhere VALUES (1);"));
    // The rowids are copied out while the watch is alive, because they are needed after its scope
    // has closed.
    written = touched.rows();
  }
  // Written once the watch has ended: on neither side.
  ASSERT_TRUE(db().execute("INSERT INTO tag(id, name) VALUES (73, 'Later')"));
  // TableRowids is indexed by a table's position in IMPORT_TABLES, so the name passed here must be
  // in that list.
  const auto at = [](std::string_view table) {
    return std::ranges::find(IMPORT_TABLES, table) - IMPORT_TABLES.begin();
  };
  // The deleted tag 71 and the inserted tag 72 are both reported; 73 came too late.
  EXPECT_EQ(written[at("tag")], (std::vector<std::int64_t>{71, 72}));
  EXPECT_TRUE(written[at("person")].empty());

  auto changed = changed_rows(*store_, written);
  ASSERT_TRUE(changed) << changed.error().message();
  // 'same' and 'again' were written but hold their old values, so they appear on neither side.
  // Link 5 is listed although no statement named its table.
  EXPECT_EQ(
      images_text(changed->before),
      "setting:[{\"name\":\"a\",\"value\":\"old\"},{\"name\":\"gone\",\"value\":\"bye\"}]\n"
      "tag:[{\"color\":null,\"emphasize\":0,\"id\":71,\"is_system\":0,\"name\":\"Dropped\"}]\n"
      "tag_link:[{\"id\":5,\"tag_id\":71,\"target_id\":1,\"target_kind\":\"person\"}]\n");
  // JSON has no byte type, so the blob 00 ff appears as hex text behind a marker. The only touched
  // link is gone, so tag_link has no entry here at all.
  EXPECT_EQ(
      images_text(changed->after),
      "setting:[{\"name\":\"a\",\"value\":\"new\"},"
      "{\"name\":\"blob\",\"value\":\"__blob_hex__00ff\"}]\n"
      "tag:[{\"color\":null,\"emphasize\":0,\"id\":72,\"is_system\":0,\"name\":\"Added\"}]\n");
  ASSERT_TRUE(db().execute("ROLLBACK"));
}

// A table that cannot be read fails the comparison instead of counting as empty, which would
// make the undo entry delete rows that were there before.
TEST_F(ImportSnapshotsTest, UnreadableTableFails) {
  ASSERT_TRUE(db().execute("BEGIN IMMEDIATE"));
  TableRowids written;
  {
    const TouchedRows touched(*store_);
    ASSERT_TRUE(db().execute("INSERT INTO tag(id, name) VALUES (72, 'Added')"));
    written = touched.rows();
  }
  // The temporary view hides the real tag table from unqualified names. Creating it succeeds;
  // reading it fails, because the lowest 64-bit integer has no positive counterpart for abs().
  ASSERT_TRUE(db().execute("CREATE TEMP VIEW tag AS SELECT abs(-9223372036854775808) AS id"));
  auto changed = changed_rows(*store_, written);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().message(), "database: integer overflow");
  ASSERT_TRUE(db().execute("ROLLBACK"));
}

TEST_F(ImportSnapshotsTest, SnapshotHoldsTheWrittenRowsByKey) {
  TableRowids rowids;
  // Tag 70 was seeded in SetUp, while 99 does not exist and must be skipped without an error.
  rowids[std::ranges::find(IMPORT_TABLES, "tag") - IMPORT_TABLES.begin()] = {70, 99};
  auto snapshot = snapshot_tables(*store_, rowids);
  ASSERT_TRUE(snapshot) << snapshot.error().message();
  // Tables without requested rowids still get an entry, so at("person") finds an empty image
  // instead of throwing.
  EXPECT_EQ(snapshot->size(), IMPORT_TABLES.size());
  EXPECT_TRUE(snapshot->at("person").empty());
  EXPECT_EQ(snapshot->at("tag").size(), 1u);
  EXPECT_EQ(snapshot->at("tag").count("70"), 1u);
}

TEST(RowChanged, ComparesUnderTheSameKey) {
  const RowDigest one{1};
  const RowDigest two{2};
  const TableImage image = {{"1", one}};
  EXPECT_FALSE(row_changed(image, "1", one));
  EXPECT_TRUE(row_changed(image, "1", two));
  // A key missing from the image counts as changed even when the digest equals that of another
  // row.
  EXPECT_TRUE(row_changed(image, "2", one));
  EXPECT_TRUE(row_changed({}, "1", one));
}

}  // namespace
}  // namespace kvr_store
