/*
 * Calls the functions behind the tree commands directly: GEDCOM import, merge, export and preview,
 * migration, and backups. These functions take no window, so a test first names the calling one
 * with an InvokingLabel: "main" has a tree open, "tree-2" has none. Outcomes are then read back
 * from the reply, from the store or the files on disk, and from the telemetry events or the backup
 * status. The last test needs no fixture and checks two helpers that turn archive entries and
 * paths into plain values.
 */
#include "trees/tree_work.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"
#include "long_commands.hpp"
#include "trees/archive_listing.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::commands;
using kivora_app::test_calls::gedcom_file;
using telemetry::ImportKind;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Consent starts off.
struct TreeWork : test_calls::UsageTree {
  // Copies the figures out of the store callback, so that a test can hold one set from before a
  // command and compare it with one from after.
  kvr_store::TreeStats stats() {
    kvr_store::TreeStats out;
    t.with_store("main", [&](kvr_store::Store& store) { out = *store.stats(); });
    return out;
  }
};

TEST_F(TreeWork, ImportAndMergeReportWhatTheyAddedOnlyWithConsent) {
  KVR_REQUIRE_TESTDATA(data);
  const fs::path sample = gedcom_file(data, "gedcom555/555SAMPLE.GED");
  // The label counts for the rest of its scope; the calls below find the tree through it.
  windows::InvokingLabel calling("main");
  auto imported = import_gedcom_in_tree(t.state, t.app, ImportKind::Import, sample);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_GT(imported->individuals, 0u);
  // The tree has no persons before this import, so the stored total must equal the importer's own
  // count.
  EXPECT_EQ(stats().persons, static_cast<std::int64_t>(imported->individuals));
  EXPECT_TRUE(no_events()) << "no consent, no event";

  telemetry::set_consents(true, false);
  // The tree already holds the first import, so only the difference between two readings shows
  // what the merge added.
  const auto before = stats();
  auto merged = merge_gedcom_in_tree(t.state, t.app, ImportKind::Merge, sample);
  ASSERT_TRUE(merged) << merged.error();
  const auto after = stats();
  // The merge is one undo entry through the dispatcher.
  EXPECT_EQ(t.run("main", "history_depth").text, "[1,0]");

  // Exactly one event: the import made before consent was dropped, not kept back and sent once
  // consent came.
  auto sent = events(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["event"], "gedcom_imported");
  // For people and citations the event carries the growth of the tree, after minus before, rather
  // than its totals.
  EXPECT_EQ(sent[0]["properties"], (Json{{"how", "merge"},
                                         {"gedcom_version", telemetry::gedcom_version(sample)},
                                         {"people", after.persons - before.persons},
                                         {"citations", after.citations - before.citations},
                                         {"errors", merged->errors.size()}}));
}

TEST_F(TreeWork, UnreadableStatisticsChangeOnlyTheEventsNumbers) {
  KVR_REQUIRE_TESTDATA(data);
  t.with_store("main", [](kvr_store::Store& store) {
    // With this table renamed the statistics can no longer be read, while the import still
    // succeeds.
    ASSERT_TRUE(connection(store).execute_batch("ALTER TABLE task RENAME TO task_gone"));
  });
  telemetry::set_consents(true, false);
  windows::InvokingLabel calling("main");
  auto imported = import_gedcom_in_tree(t.state, t.app, ImportKind::Import,
                                        gedcom_file(data, "gedcom7/remarriage1.ged"));
  ASSERT_TRUE(imported) << imported.error();
  auto sent = events(1);
  ASSERT_EQ(sent.size(), 1u);
  // Without statistics to subtract, the people figure falls back to the importer's count and the
  // citations to 0.
  EXPECT_EQ(sent[0]["properties"]["people"], imported->individuals);
  EXPECT_EQ(sent[0]["properties"]["citations"], 0);
}

TEST_F(TreeWork, EveryImportFailureIsReportedNoTreeIncluded) {
  KVR_REQUIRE_TESTDATA(data);
  telemetry::set_consents(true, false);
  // Nothing creates this file, so the import below fails on reading it.
  const fs::path missing = t.dir.path() / "missing.ged";
  {
    // The inner scope ends this label before the one for "main" is set.
    windows::InvokingLabel calling("tree-2");  // a window without a tree
    auto none = merge_gedcom_in_tree(t.state, t.app, ImportKind::Merge,
                                     gedcom_file(data, "gedcom7/minimal70.ged"));
    EXPECT_EQ(none.error(), "no tree is open");
  }
  windows::InvokingLabel calling("main");
  auto failed = import_gedcom_in_tree(t.state, t.app, ImportKind::Import, missing);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("cannot read ")) << failed.error();
  auto sent = events(2);
  ASSERT_EQ(sent.size(), 2u);
  // The events come in the order of the calls. The merge failed for want of a tree, yet its file
  // could be read, so its version is known.
  EXPECT_EQ(sent[0]["event"], "gedcom_import_failed");
  EXPECT_EQ(sent[0]["properties"], (Json{{"how", "merge"}, {"gedcom_version", "7.0"}}));
  // Here the file itself cannot be read, which leaves the version "unknown".
  EXPECT_EQ(sent[1]["properties"], (Json{{"how", "import"}, {"gedcom_version", "unknown"}}));
}

TEST_F(TreeWork, ExportWritesIntoANewFolderAndThePreviewWritesNothing) {
  KVR_REQUIRE_TESTDATA(data);
  windows::InvokingLabel calling("main");
  ASSERT_TRUE(import_gedcom_in_tree(t.state, t.app, ImportKind::Import,
                                    gedcom_file(data, "misc/bronte.ged")));
  // Neither "out" nor "deep" exists yet, so the export has to create both folders before it
  // writes.
  const fs::path out = t.dir.path() / "out" / "deep" / "bronte.ged";
  auto written = export_gedcom_in_tree(t.state, out.string(), true, {});
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_TRUE(kvr_test::read_file(out).starts_with("0 HEAD"));

  auto preview = preview_export_in_tree(t.state, {});
  ASSERT_TRUE(preview) << preview.error();
  // The preview must count as the real export does; its empty path tells that no file was made.
  EXPECT_EQ(preview->individuals, written->individuals);
  EXPECT_EQ(preview->path, "");

  // A plain file where a folder is needed makes creating the folder fail for every user, which
  // missing permissions would not do for root.
  std::ofstream(t.dir.path() / "blocker") << "x";
  auto blocked =
      export_gedcom_in_tree(t.state, (t.dir.path() / "blocker" / "a.ged").string(), false, {});
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Cannot create ")) << blocked.error();
}

TEST_F(TreeWork, MigrationImportsIntoTheOpenTreeOrGivesTheImportersText) {
  KVR_REQUIRE_TESTDATA(data);
  windows::InvokingLabel calling("main");
  auto imported = migration_execute_in_tree(t.state, gedcom_file(data, "gedcom7/remarriage1.ged"));
  ASSERT_TRUE(imported) << imported.error();
  ASSERT_TRUE(imported->import);
  EXPECT_GT(imported->import->individuals, 0u);
  const fs::path text = t.dir.path() / "notes.txt";
  std::ofstream(text) << "not a family tree";
  auto refused = migration_execute_in_tree(t.state, text);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("unsupported format: ")) << refused.error();
}

TEST_F(TreeWork, ManualBackupsAreRecordedWhetherTheySucceedOrNot) {
  windows::InvokingLabel calling("main");
  // The "saved" folder does not exist yet either; the backup creates it.
  const fs::path output = t.dir.path() / "saved" / "Tree.kvrb";
  auto made = backup_create_in_tree(t.state, output, false);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(fs::is_regular_file(output));
  auto status = auto_backup::backup_status_in_tree(t.state);
  ASSERT_TRUE(status) << status.error();
  ASSERT_TRUE(status->status.last);
  EXPECT_TRUE(status->status.last->ok);
  EXPECT_EQ(status->status.last->kind, "manual");

  // The same path again is refused rather than overwritten, so the first backup stays as it was.
  auto again = backup_create_in_tree(t.state, output, false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Choose a new backup path: " + output.string() + " already exists");
  // The failed try becomes the last record with its error text, while last_success still holds the
  // first backup.
  status = auto_backup::backup_status_in_tree(t.state);
  EXPECT_FALSE(status->status.last->ok);
  EXPECT_EQ(status->status.last->error, again.error());
  EXPECT_TRUE(status->status.last_success->ok);
}

TEST_F(TreeWork, BackupNowAndTickNeedATreeAndAnApplicationFolder) {
  {
    windows::InvokingLabel calling("tree-2");
    EXPECT_EQ(auto_backup::auto_backup_tick_in_tree(t.state).error(), "no tree is open");
    EXPECT_EQ(auto_backup::auto_backup_now_in_tree(t.state).error(), "no tree is open");
    EXPECT_EQ(auto_backup::backup_status_in_tree(t.state).error(), "no tree is open");
  }
  windows::InvokingLabel calling("main");
  auto now = auto_backup::auto_backup_now_in_tree(t.state);
  ASSERT_TRUE(now) << now.error();
  EXPECT_TRUE(now->ok) << now->error.value_or("");
  EXPECT_EQ(now->reason, "now");
  EXPECT_TRUE(fs::is_regular_file(*now->path));
  auto tick = auto_backup::auto_backup_tick_in_tree(t.state);
  ASSERT_TRUE(tick) << tick.error();
  // A tick with nothing to do is a success; only the value inside the reply says that no backup
  // was made.
  EXPECT_FALSE(*tick) << "nothing changed since the backup";

  *t.state.recent.lock() = recent::RecentStore();
  // The default RecentStore put in above has no application folder, so the backup has nowhere to
  // go.
  EXPECT_EQ(auto_backup::auto_backup_now_in_tree(t.state).error(), "App data folder unavailable");
}

TEST_F(TreeWork, BackupStatusOfATreeWithoutAnIdSaysUnknown) {
  t.with_store("main", [](kvr_store::Store& store) {
    ASSERT_TRUE(connection(store).execute_batch("DELETE FROM kvr_metadata WHERE key = 'tree_id'"));
  });
  // A value set by hand shows below that the status reads the user's preferences.
  ASSERT_TRUE(t.state.recent.lock()->set_user_preferences({{"backup.keep", 3}}));
  windows::InvokingLabel calling("main");
  auto status = auto_backup::backup_status_in_tree(t.state);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->tree_id, "unknown");
  EXPECT_EQ(status->tree_path, t.path_of("Tree.kvr"));
  EXPECT_EQ(status->prefs.keep, 3u);
  EXPECT_FALSE(status->status.last);
}

TEST(TreeWorkArchive, EntriesFollowEarlierNotesAndPathsReadLossily) {
  // The last number of an entry is its method, 12 for b.bin. The listed entry puts it right after
  // the name, then 8, 2 and 4; the 40 is not carried over.
  const std::vector<kvr_zip::ZipEntry> entries = {{"a.ged", 1, 1, 0, 7, 0},
                                                  {"b.bin", 2, 4, 40, 8, 12}};
  std::vector<std::string> notes = {"first"};
  auto listed = collect_archive_entries(entries, notes);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], (ArchiveEntry{"b.bin", 12, 8, 2, 4}));
  // An unsupported method adds a note behind the earlier ones but keeps the entry in the list.
  // Method 0 of a.ged adds none.
  EXPECT_EQ(notes, (std::vector<std::string>{"first", "entry b.bin uses unsupported method 12"}));

  // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD, whose UTF-8 bytes are EF BF
  // BD.
  const std::vector<fs::path> paths = {"/t/a.kvrb", "/t/b\xff.kvrb"};
  EXPECT_EQ(documents::paths_to_strings(paths),
            (std::vector<std::string>{"/t/a.kvrb", "/t/b\xEF\xBF\xBD.kvrb"}));
}

}  // namespace
