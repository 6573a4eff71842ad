/*
 * Follows automatic backups from the preferences, through the decision whether one is due, to the
 * files made, scanned and pruned. The first tests call functions that need no store; the fixtures
 * use a real one in a temporary folder and pass fixed times where a function takes one, so names
 * and limits are known beforehand. Two values link the steps: the change marker saved with a
 * successful automatic backup, from which later edits are counted, and the tree id, which tells
 * whose backup a file is.
 */
#include "backup/auto_backup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "commands/app_state.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"

namespace kivora_app::auto_backup {
namespace {

namespace fs = std::filesystem;
using kvr_store::Store;
using nlohmann::ordered_json;

// Sets a single key, so the other settings stay at their defaults and each check sees one setting
// alone.
AutoBackupPrefs prefs_of(std::string_view key, ordered_json value) {
  return AutoBackupPrefs::from_map({{std::string(key), std::move(value)}});
}

// A value of the wrong kind gives the default, a number out of range the nearest limit: for keep,
// "3", -2 and 2.5 all give 5, while 0 becomes 1 and 250 becomes 100. The interval stops at 1440
// minutes, which is one day.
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
  // U+3000 is the ideographic space, so trimming goes beyond ASCII, and a folder made of blanks
  // counts as not set.
  EXPECT_EQ(prefs_of("backup.folder", " \u3000\t").folder, "");
  EXPECT_EQ(prefs_of("backup.folder", "  /b/k ").folder, "/b/k");
  // Keys are compared with case, so this one is not recognized.
  EXPECT_EQ(prefs_of("backup.Folder", "/b").folder, "");
}

// The last extension is dropped, characters such as ":" and "?" become "_", and dots and spaces
// are trimmed from both ends; if nothing remains the stem is "Tree". A leading dot starts a name,
// not an extension, so ".kvr" is kept whole and then trimmed to "kvr". A byte that is not UTF-8
// turns into U+FFFD.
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

// By default the backups go beside the tree file. A chosen folder can serve several trees, so
// there each tree gets a subfolder named after its stem.
TEST(AutoBackupDirTest, CustomFolderGetsATreeSubfolder) {
  AutoBackupPrefs prefs;
  EXPECT_EQ(auto_backup_dir("/t/Family.kvr", prefs), fs::path("/t/backups"));
  EXPECT_EQ(auto_backup_dir("Family.kvr", prefs), fs::path("./backups"));
  prefs.folder = "/safe";
  EXPECT_EQ(auto_backup_dir("/t/Family.kvr", prefs), fs::path("/safe/Family"));
}

// Holds a real store and a file posing as its last backup. The file's content does not matter
// here, only whether it exists.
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
    // The same record serves as the last attempt and as the last success.
    return {record, record, marker.modified_at, marker.change_id};
  }

  // Adds entries to the change log without editing any data. The entity decides whether the edit
  // rule counts them.
  void add_entries(int count, std::string_view entity) {
    for (int i = 0; i < count; ++i) store_->log_change(entity, 1, "update", "");
  }

  kvr_test::TempDir dir_;
  std::optional<Store> store_;
  fs::path backup_;
};

// At 100000 the one-minute interval has long passed since 100, so it is the unchanged marker that
// holds the backup back. Once the file is gone a backup is due again, although the tree is still
// the same.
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

// An empty status means no success so far, which makes the interval due at once. On closing, the
// close rule answers alone: with it switched off the elapsed interval does not step in.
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

// Thirty minutes are 1800 seconds, so 1799 is one too few. At time 5 the clock is behind the
// backup at 10,000; an unsigned subtraction would wrap to a huge age and wrongly make the backup
// due.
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

// The three edits before the marker and the four imports do not count. Nine later edits are one
// short of the limit of ten, and the next one reaches it.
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

// The stamp is built from seconds since 1970 in UTC, and a counter of 1 is left out of the name.
// 951782400 falls on 29 February 2000, a leap day in a century year.
TEST(AutoBackupNameTest, NamesCarryAUtcStampAndACounterFromTwo) {
  EXPECT_EQ(auto_backup_name("T", 0, 1), "T_AutoBackup_19700101-000000.kvrb");
  EXPECT_EQ(auto_backup_name("My Tree", 1700000000, 2),
            "My Tree_AutoBackup_20231114-221320-2.kvrb");
  EXPECT_EQ(auto_backup_name("T", 951782400, 1), "T_AutoBackup_20000229-000000.kvrb");
}

// A counter is accepted from 2 to 9999 without leading zeros, so a written "-1" or "-02" is
// refused and cannot become a second spelling of the same backup. The stem has to match in full:
// "TX" is not taken for "T". Both endings, .kvrb and .osmrb, are read.
TEST(AutoBackupNameTest, OnlyExactNamesOfTheStemParse) {
  using P = std::optional<ParsedBackupName>;
  const std::pair<const char*, P> cases[] = {
      {"T_AutoBackup_20231114-221320.kvrb", ParsedBackupName{"20231114-221320", 1}},
      {"T_AutoBackup_20231114-221320-2.kvrb", ParsedBackupName{"20231114-221320", 2}},
      {"T_AutoBackup_20231114-221320-9999.osmrb", ParsedBackupName{"20231114-221320", 9999}},
      {"T_AutoBackup_20231114-221320-1.kvrb", std::nullopt},
      {"T_AutoBackup_20231114-221320-02.kvrb", std::nullopt},
      {"T_AutoBackup_20231114-221320-10000.kvrb", std::nullopt},
      {"T_AutoBackup_20231114-221320-.kvrb", std::nullopt},
      {"T_AutoBackup_20231114_221320.kvrb", std::nullopt},
      {"T_AutoBackup_2023111a-221320.kvrb", std::nullopt},
      {"T_AutoBackup_20231114-221320.zip", std::nullopt},
      {"U_AutoBackup_20231114-221320.kvrb", std::nullopt},
      {"TX_AutoBackup_20231114-221320.kvrb", std::nullopt},
  };
  for (const auto& [name, parsed] : cases)
    EXPECT_EQ(parse_auto_backup_name("T", name), parsed) << name;
}

// Opens a tree whose backups land in the folder beside it. Some tests change TMPDIR, which belongs
// to the whole process, so it is saved before each test and put back afterwards, or later tests
// would inherit it.
class AutoBackupRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_path_ = dir_.path() / "Family.kvr";
    store_.emplace(*Store::create_kvr(tree_path_, "Family"));
    // The first dereference takes the result of the read, the second the stored value, so this
    // relies on a new tree having an id.
    tree_id_ = **store_->get_metadata("tree_id");
    folder_ = dir_.path() / "backups";
    const char* temp = std::getenv("TMPDIR");
    // An unset variable is kept apart from an empty one, so that TearDown can remove it again.
    saved_tmpdir_ = temp ? std::optional<std::string>(temp) : std::nullopt;
  }
  void TearDown() override {
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Goes straight to making the backup, past the rules on when one is due. With the default of
  // five kept, the first five runs prune nothing.
  recent::BackupRecord run(std::uint64_t time, std::uint64_t keep = 5) {
    AutoBackupPrefs prefs;
    prefs.keep = keep;
    return run_auto_backup(*store_, tree_path_, prefs, "interval", time);
  }
  // Trial restores cannot run: every check that reaches one is left unverified.
  void break_trial_restores() { ::setenv("TMPDIR", (dir_.path() / "missing").c_str(), 1); }

  kvr_test::TempDir dir_;
  fs::path tree_path_;
  std::optional<Store> store_;
  std::string tree_id_;
  fs::path folder_;
  std::optional<std::string> saved_tmpdir_;
};

// The runs at 1000 to 1003 stay below the limit of five. The run at 1004 keeps two, itself and
// 1003, and deletes 1002, 1001 and 1000, in that order. The corrupt file has a proper name and the
// oldest stamp, yet it is neither counted nor deleted, and the scan does not list it as unverified
// either.
TEST_F(AutoBackupRunTest, KeepPrunesTheOldestVerifiedBackupsOnly) {
  std::vector<std::string> made;
  for (std::uint64_t time = 1000; time < 1004; ++time) made.push_back(*run(time).path);
  std::ofstream(folder_ / auto_backup_name("Family", 1, 1)) << "corrupt";
  const recent::BackupRecord last = run(1004, 2);
  ASSERT_TRUE(last.ok) << last.error.value_or("");
  EXPECT_EQ(last.path, (folder_ / auto_backup_name("Family", 1004, 1)).string());
  EXPECT_EQ(last.pruned, (std::vector<std::string>{made[2], made[1], made[0]}));
  EXPECT_EQ(last.error, std::nullopt);
  EXPECT_TRUE(fs::exists(folder_ / auto_backup_name("Family", 1, 1)));
  const ScannedBackups left = scan_auto_backups(folder_, tree_path_, tree_id_);
  EXPECT_EQ(left.verified, (std::vector<std::string>{*last.path, made[3]}));
  EXPECT_TRUE(left.unverified.empty());
}

TEST_F(AutoBackupRunTest, ASecondBackupInTheSameSecondGetsTheNextCounter) {
  run(5000);
  const recent::BackupRecord second = run(5000);
  EXPECT_EQ(second.path, (folder_ / auto_backup_name("Family", 5000, 2)).string());
  // With counters 1 to 50 taken for this second, the run gives up and reports an error; it does
  // not overwrite a file.
  for (std::uint32_t counter = 1; counter <= 50; ++counter)
    std::ofstream(folder_ / auto_backup_name("Family", 6000, counter)) << "x";
  const recent::BackupRecord full = run(6000);
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.error, "Automatic backup failed: no free backup name");
  EXPECT_EQ(full.path, std::nullopt);
}

// A plain file stands where the folder should be, so creating "Family" inside it fails whatever
// the user's rights are. The system's own message ends the error text and may vary, so only the
// beginning is compared.
TEST_F(AutoBackupRunTest, AFolderThatCannotBeMadeIsTheRecordsError) {
  std::ofstream(dir_.path() / "blocker") << "file";
  AutoBackupPrefs prefs;
  prefs.folder = (dir_.path() / "blocker").string();
  const recent::BackupRecord record = run_auto_backup(*store_, tree_path_, prefs, "close", 1);
  EXPECT_FALSE(record.ok);
  EXPECT_TRUE(record.error->starts_with("Cannot create backup folder " +
                                        (dir_.path() / "blocker" / "Family").string() + ": "))
      << *record.error;
}

// All three files carry automatic names for this tree, so the name alone cannot decide. The second
// was made as a manual backup, and the third after the tree id had changed to "other"; only the
// first is both automatic and of this id.
TEST_F(AutoBackupRunTest, TheScanIgnoresOtherTreesAndManualBackups) {
  const std::string ours = *run(100).path;
  fs::create_directories(folder_);
  ASSERT_TRUE(backup::create_backup_as(*store_, tree_path_,
                                       folder_ / auto_backup_name("Family", 200, 1), false, false));
  ASSERT_TRUE(
      connection(*store_).execute("UPDATE kvr_metadata SET value = 'other' WHERE key = 'tree_id'"));
  run(300);
  EXPECT_EQ(scan_auto_backups(folder_, tree_path_, tree_id_).verified,
            std::vector<std::string>{ours});
  // Without an id to compare with, no file can be shown to belong to this tree.
  EXPECT_TRUE(scan_auto_backups(folder_, tree_path_, std::nullopt).verified.empty());
}

// After the first scan trial restores are made impossible, so the same result from the second scan
// must come from remembered checks. The file overwritten afterwards no longer matches what was
// remembered and needs a new trial restore, which fails.
TEST_F(AutoBackupRunTest, TheCacheSkipsTrialRestoresUntilAFileChanges) {
  const std::string first = *run(100).path;
  const std::string second = *run(200).path;
  ASSERT_EQ(scan_auto_backups(folder_, tree_path_, tree_id_).verified.size(), 2u);
  break_trial_restores();
  EXPECT_EQ(scan_auto_backups(folder_, tree_path_, tree_id_).verified,
            (std::vector<std::string>{second, first}));
  // Rewritten in place with other bytes: checked again, and now unverified.
  ASSERT_TRUE(
      connection(*store_).execute("UPDATE kvr_metadata SET value = 'x' WHERE key = 'tree_name'"));
  // The changed tree name gives this backup other bytes than the first. It is copied over the
  // first and then removed, so two files remain to scan.
  const std::string third = *run(300).path;
  fs::copy_file(third, first, fs::copy_options::overwrite_existing);
  fs::remove(third);
  const ScannedBackups rescanned = scan_auto_backups(folder_, tree_path_, tree_id_);
  EXPECT_EQ(rescanned.verified, std::vector<std::string>{second});
  ASSERT_EQ(rescanned.unverified.size(), 1u);
  EXPECT_EQ(rescanned.unverified[0].path, first);
  EXPECT_TRUE(rescanned.unverified[0].reason.starts_with("could not verify the backup: "));
}

// The two runs have had their files verified, while the file for time 50 is made afterwards and no
// scan has seen it when trial restores stop working. With one backup to keep, the run at 100 is
// deleted although the unchecked file is older: that file takes no place in the count, stays on
// disk and is named in the message.
TEST_F(AutoBackupRunTest, UnverifiedBackupsAreKeptUncountedAndReported) {
  const std::string oldest = *run(100).path;
  const std::string newest = *run(200).path;
  const fs::path unchecked = folder_ / auto_backup_name("Family", 50, 1);
  ASSERT_TRUE(backup::create_backup_as(*store_, tree_path_, unchecked, false, true));
  break_trial_restores();
  const PruneOutcome outcome = prune_auto_backups(folder_, tree_path_, tree_id_, 1, newest);
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{oldest});
  ASSERT_TRUE(outcome.message.has_value());
  EXPECT_TRUE(outcome.message->starts_with(
      "Could not verify 1 automatic backup(s); they were kept and will be checked again: " +
      unchecked.string() + ": could not verify the backup: "))
      << *outcome.message;
  EXPECT_TRUE(fs::exists(unchecked));
}

// The byte 0xFF cannot occur in UTF-8, so this folder name does not survive a conversion to valid
// text. The last check therefore looks for the file under its true bytes.
TEST_F(AutoBackupRunTest, PruningReachesFilesInAFolderWhoseNameIsNotUtf8) {
  AutoBackupPrefs prefs;
  prefs.keep = 1;
  prefs.folder = (dir_.path() / "b\xff").string();
  const recent::BackupRecord first = run_auto_backup(*store_, tree_path_, prefs, "edits", 1);
  const recent::BackupRecord second = run_auto_backup(*store_, tree_path_, prefs, "edits", 2);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.pruned, std::vector<std::string>{*first.path});
  EXPECT_EQ(second.error, std::nullopt);
  EXPECT_FALSE(fs::exists(dir_.path() / "b\xff" / "Family" / auto_backup_name("Family", 1, 1)));
}

// Keeping one would delete a file from the second run on, but without an id these backups cannot
// be told from those of another tree, so nothing is pruned. The scan finds them when asked for the
// id "unknown".
TEST_F(AutoBackupRunTest, TreesWithoutAnIdAreBackedUpAndScannedButNeverPruned) {
  ASSERT_TRUE(connection(*store_).execute("DELETE FROM kvr_metadata WHERE key = 'tree_id'"));
  std::vector<std::string> made;
  for (std::uint64_t time = 10; time < 13; ++time) {
    const recent::BackupRecord record = run(time, 1);
    ASSERT_TRUE(record.ok);
    EXPECT_TRUE(record.pruned.empty());
    // Inserted at the front, since the scan lists the newest first.
    made.insert(made.begin(), *record.path);
  }
  EXPECT_EQ(scan_auto_backups(folder_, tree_path_, "unknown").verified, made);
}

// Adds the application state, so that preferences are read from it and the outcome is written back
// to it and to disk.
class AutoBackupEntryTest : public AutoBackupRunTest {
 protected:
  void SetUp() override {
    // Comes first because it sets the tree path used below.
    AutoBackupRunTest::SetUp();
    *state_.recent.lock() = recent::RecentStore::load(dir_.path() / "appdata");
    *state_.path.registry->document("main").path.lock() = tree_path_.string();
  }
  void set_prefs(recent::PreferenceMap values) {
    // A failed assertion leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(state_.recent.lock()->set_user_preferences(values));
  }
  recent::TreeBackupStatus status() {
    return state_.recent.lock()->backup_status(tree_path_.string());
  }
  // Reads the file anew, so a status kept in memory but not saved would be noticed. A file that is
  // absent, cannot be parsed or has no entry for this tree gives no value.
  std::optional<recent::TreeBackupStatus> status_on_disk() {
    std::ifstream in(dir_.path() / "appdata" / "backup-status.json");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    auto statuses = recent::read_backup_status(text);
    if (!statuses || !statuses->contains(tree_path_.string())) return std::nullopt;
    return statuses->at(tree_path_.string());
  }

  AppState state_;
};

// With automatic backups switched off, a call without a reason does nothing, while the reason
// "now" passes over the rules. The marker read after the run equals the stored one, so making a
// backup does not itself count as a change.
TEST_F(AutoBackupEntryTest, NowRunsAgainstEveryRuleAndStoresTheMarker) {
  set_prefs({{"backup.auto", false}});
  EXPECT_EQ(auto_backup_if_due(state_, *store_, tree_path_, false, std::nullopt), std::nullopt);
  const auto record = auto_backup_if_due(state_, *store_, tree_path_, false, "now");
  ASSERT_TRUE(record && record->ok) << (record ? record->error.value_or("") : "none");
  EXPECT_EQ(record->reason, "now");
  EXPECT_EQ(record->kind, "auto");
  const recent::ChangeMarker marker = change_marker(*store_);
  EXPECT_EQ(status().change_id, marker.change_id);
  EXPECT_EQ(status().modified_at, marker.modified_at);
  EXPECT_EQ(status_on_disk(), status());
  EXPECT_EQ(status().last_success, record);
}

// The second close finds the same marker and the backup still present, so not even a new attempt
// is recorded. After one edit the third close makes a new backup.
TEST_F(AutoBackupEntryTest, ClosingBacksUpOnceThenNotWhileNothingChanged) {
  backup_on_close(state_, *store_);
  const auto first = status();
  ASSERT_TRUE(first.last_success);
  EXPECT_EQ(first.last_success->reason, "close");
  backup_on_close(state_, *store_);
  EXPECT_EQ(status(), first);
  store_->log_change("edit", 1, "update", "");
  backup_on_close(state_, *store_);
  // Holds even when both backups fall in the same second, because the counter then gives the later
  // one another path.
  EXPECT_NE(status().last_success, first.last_success);
}

// A failed run replaces the last attempt but sets neither a success nor a marker. A manual backup
// does count as a success, yet keeps the marker of the last automatic one, so the edit made in
// between still counts towards the next automatic backup.
TEST_F(AutoBackupEntryTest, FailuresAndManualBackupsAreRecordedWithoutAMarker) {
  std::ofstream(dir_.path() / "blocker") << "file";
  set_prefs({{"backup.folder", (dir_.path() / "blocker").string()}});
  const auto failed = auto_backup_if_due(state_, *store_, tree_path_, false, "now");
  ASSERT_TRUE(failed && !failed->ok);
  EXPECT_EQ(status().last, failed);
  EXPECT_EQ(status().last_success, std::nullopt);
  EXPECT_EQ(status().change_id, std::nullopt);

  // A null value brings the folder back to its default beside the tree, so the next run succeeds.
  set_prefs({{"backup.folder", nullptr}});
  const auto good = auto_backup_if_due(state_, *store_, tree_path_, false, "now");
  // Read before the edit below, so a marker refreshed by the manual backup would differ from it.
  const auto marker = status().change_id;
  store_->log_change("edit", 1, "update", "");
  record_manual_backup(state_, "/chosen.kvrb", backup::Manifest{});
  EXPECT_EQ(status().last->kind, "manual");
  EXPECT_EQ(status().last->path, "/chosen.kvrb");
  EXPECT_EQ(status().last_success, status().last);
  EXPECT_EQ(status().change_id, marker);
  // The path is passed in but not recorded, because no backup was made there.
  record_manual_backup(state_, "/chosen.kvrb", std::unexpected(std::string("disk full")));
  EXPECT_EQ(status().last->error, "disk full");
  EXPECT_EQ(status().last->path, std::nullopt);
  EXPECT_EQ(status_on_disk(), status());
  (void)good;
}

}  // namespace
}  // namespace kivora_app::auto_backup
