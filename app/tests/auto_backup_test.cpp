#include "kivora_app/auto_backup.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "kvr_test/testdata.hpp"

namespace kivora_app::auto_backup {
namespace {

namespace fs = std::filesystem;
using kvr_store::Store;
using nlohmann::ordered_json;

AutoBackupPrefs prefs_of(std::string_view key, ordered_json value) {
  return AutoBackupPrefs::from_map({{std::string(key), std::move(value)}});
}

TEST(AutoBackupPrefsTest, ValuesOfTheWrongKindGiveDefaultsAndLargeOnesAreCapped) {
  EXPECT_EQ(AutoBackupPrefs::from_map({}), AutoBackupPrefs{});
  EXPECT_EQ(prefs_of("backup.keep", 0).keep, 1u);
  EXPECT_EQ(prefs_of("backup.keep", 250).keep, 100u);
  EXPECT_EQ(prefs_of("backup.keep", "3").keep, 5u);
  EXPECT_EQ(prefs_of("backup.keep", -2).keep, 5u);
  EXPECT_EQ(prefs_of("backup.keep", 2.5).keep, 5u);
  EXPECT_EQ(prefs_of("backup.intervalMinutes", 5000).interval_minutes, 1440u);
  EXPECT_EQ(prefs_of("backup.intervalMinutes", -5).interval_minutes, 0u);
  EXPECT_EQ(prefs_of("backup.afterEdits", 200000).after_edits, 100000u);
  EXPECT_EQ(prefs_of("backup.afterEdits", 7).after_edits, 7u);
  EXPECT_TRUE(prefs_of("backup.auto", "no").enabled);
  EXPECT_FALSE(prefs_of("backup.auto", false).enabled);
  EXPECT_FALSE(prefs_of("backup.onClose", false).on_close);
  EXPECT_TRUE(prefs_of("backup.includeMedia", true).include_media);
  EXPECT_FALSE(prefs_of("backup.includeMedia", 1).include_media);
  EXPECT_EQ(prefs_of("backup.folder", " \u3000\t").folder, "");
  EXPECT_EQ(prefs_of("backup.folder", "  /b/k ").folder, "/b/k");
  EXPECT_EQ(prefs_of("backup.Folder", "/b").folder, "");
}

TEST(AutoBackupStemTest, StemsAreSafeTrimmedNamesOrTree) {
  const std::pair<const char*, const char*> cases[] = {
      {"/t/My Tree.kvr", "My Tree"},
      {"/t/.kvr", "kvr"},
      {"/t/...", "Tree"},
      {"/t/a:b?.kvr", "a_b_"},
      {"x.y.kvr", "x.y"},
      {"/t/ . Name. .kvr", "Name"},
      {"/t/", "Tree"},
      {"/t/\xff.kvr", "\xEF\xBF\xBD"},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(backup_stem(path), stem) << path;
}

TEST(AutoBackupDirTest, CustomFolderGetsATreeSubfolder) {
  AutoBackupPrefs prefs;
  EXPECT_EQ(auto_backup_dir("/t/Family.kvr", prefs), fs::path("/t/backups"));
  EXPECT_EQ(auto_backup_dir("Family.kvr", prefs), fs::path("./backups"));
  prefs.folder = "/safe";
  EXPECT_EQ(auto_backup_dir("/t/Family.kvr", prefs), fs::path("/safe/Family"));
}

class DueReasonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.emplace(*Store::create_kvr(dir_.path() / "t.kvr", "T"));
    backup_ = dir_.path() / "last.kvrb";
    std::ofstream(backup_) << "x";
  }

  // A status as a successful backup at `time` leaves it, with the tree's marker of now.
  recent::TreeBackupStatus backed_up_now(std::uint64_t time) {
    const recent::ChangeMarker marker = change_marker(*store_);
    recent::BackupRecord record;
    record.time = time;
    record.ok = true;
    record.path = backup_.string();
    return {record, record, marker.modified_at, marker.change_id};
  }

  void add_entries(int count, std::string_view entity) {
    for (int i = 0; i < count; ++i) store_->log_change(entity, 1, "update", "");
  }

  kvr_test::TempDir dir_;
  std::optional<Store> store_;
  fs::path backup_;
};

TEST_F(DueReasonTest, AnUnchangedTreeWithItsBackupPresentIsNeverDue) {
  AutoBackupPrefs prefs;
  prefs.interval_minutes = 1;
  const auto status = backed_up_now(100);
  EXPECT_EQ(due_reason(*store_, prefs, status, true, 100000), std::nullopt);
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 100000), std::nullopt);
  fs::remove(backup_);
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 100000), "interval");
  EXPECT_EQ(due_reason(*store_, prefs, status, true, 100000), "close");
}

TEST_F(DueReasonTest, ClosingAndDisabledRulesWin) {
  AutoBackupPrefs prefs;
  prefs.interval_minutes = 30;
  EXPECT_EQ(due_reason(*store_, prefs, {}, false, 1'000'000), "interval");
  EXPECT_EQ(due_reason(*store_, prefs, {}, true, 1'000'000), "close");
  prefs.on_close = false;
  EXPECT_EQ(due_reason(*store_, prefs, {}, true, 1'000'000), std::nullopt);
  prefs.enabled = false;
  EXPECT_EQ(due_reason(*store_, prefs, {}, false, 1'000'000), std::nullopt);
  EXPECT_EQ(due_reason(*store_, prefs, {}, true, 1'000'000), std::nullopt);
}

TEST_F(DueReasonTest, IntervalCountsFromTheLastSuccessAndToleratesABackwardClock) {
  AutoBackupPrefs prefs;
  prefs.interval_minutes = 30;
  add_entries(1, "edit");
  const auto status = backed_up_now(10'000);
  add_entries(1, "edit");  // changed since, so the rules decide
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 10'000 + 1799), std::nullopt);
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 10'000 + 1800), "interval");
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 5), std::nullopt);
}

TEST_F(DueReasonTest, OnlyEditEntriesNewerThanTheMarkerCount) {
  AutoBackupPrefs prefs;
  prefs.after_edits = 10;
  add_entries(3, "edit");
  const auto status = backed_up_now(100);
  add_entries(9, "edit");
  add_entries(4, "import");
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 200), std::nullopt);
  add_entries(1, "edit");
  EXPECT_EQ(due_reason(*store_, prefs, status, false, 200), "edits");
}

}  // namespace
}  // namespace kivora_app::auto_backup
