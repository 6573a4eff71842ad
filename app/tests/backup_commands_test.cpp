/*
 * Drives the backup commands the way a window calls them, with a window name, a command name and a
 * JSON payload, and checks both the answer and the state it leaves behind. The fixture `t` owns
 * the temporary folder, the windows, the registry and the recent store that the tests share with
 * the commands. A status call reports what earlier create and automatic calls recorded, so the
 * order of calls within a test is part of what it asserts. The windows "main", "tree-2", "tree-3"
 * and "tree-9" let a test show which of them a command touches.
 */
#include "backup/backup_commands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "long_commands.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::test_calls;
using Json = nlohmann::json;
namespace fs = std::filesystem;

using BackupCommands = LongCommands;

// The flag is spliced in as a bare JSON literal, so it parses as a boolean and not as a string;
// `text_arg` supplies the quoted pairs.
std::string create_payload(const fs::path& out, bool media) {
  return "{" + text_arg("outPath", out.string()) +
         ",\"includeMedia\":" + (media ? "true" : "false") + "}";
}
std::string restore_payload(const fs::path& backup, const fs::path& dest) {
  return "{" + text_arg("backupPath", backup.string()) + "," +
         text_arg("destTreePath", dest.string()) + ",\"includeMedia\":true}";
}

TEST_F(BackupCommands, ARoundTripSwitchesOnlyTheCallingWindow) {
  // The parent folder is not made here, so a successful create shows that the command makes it.
  const fs::path archive = t.dir.path() / "new folder" / "Tree.kvrb";
  const Answer made = t.run("main", "backup_create", create_payload(archive, true));
  ASSERT_TRUE(made.ok) << made.text;
  EXPECT_GT(Json::parse(made.text)["entries"].size(), 0u);
  EXPECT_EQ(events(1).at(0),
            (Json{{"event", "backup_created"}, {"properties", {{"include_media", true}}}}));
  // From here two windows show one open tree, which lets the restore below prove that it moves its
  // caller alone.
  t.state.registry.share("main", "tree-3");

  const fs::path restored = t.dir.path() / "restored" / "Back.kvr";
  const Answer answer = t.run("main", "backup_restore", restore_payload(archive, restored));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text)["entries"], Json::parse(made.text)["entries"]);
  EXPECT_EQ(t.path_in("main"), restored.string());
  EXPECT_EQ(t.path_in("tree-3"), t.path_of("Tree.kvr")) << "the sharing window keeps the old tree";
  EXPECT_EQ(t.state.recent.lock()->entries().at(0).path, restored.string());

  // Onto an existing file: refused, and the window keeps its tree.
  EXPECT_EQ(t.run("main", "backup_restore", restore_payload(archive, restored)),
            (Answer{false, "Restore destination exists. Choose a new .kvr path."}));
  EXPECT_EQ(t.path_in("main"), restored.string());
  // A window without a tree restores into itself.
  const fs::path second = t.dir.path() / "Second.kvr";
  ASSERT_TRUE(t.run("tree-9", "backup_restore", restore_payload(archive, second)).ok);
  EXPECT_EQ(t.path_in("tree-9"), second.string());
}

TEST_F(BackupCommands, FailuresRecordOnlyWhatTheWriterTried) {
  const fs::path archive = t.dir.path() / "Tree.kvrb";
  EXPECT_EQ(t.run("tree-2", "backup_create", create_payload(archive, false)),
            (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-2", "auto_backup_now"), (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-2", "auto_backup_tick"), (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-2", "backup_status"), (Answer{false, "no tree is open"}));
  EXPECT_FALSE(fs::exists(archive));

  // A parent folder that cannot be made: nothing is recorded.
  {
    // A regular file stands where a folder is needed, so the parent of blocker/b.kvrb cannot be
    // made. The stream is a temporary, so the file is written and closed by the end of the
    // statement.
    std::ofstream(t.dir.path() / "blocker") << "x";
  }
  const Answer blocked =
      t.run("main", "backup_create", create_payload(t.dir.path() / "blocker" / "b.kvrb", false));
  EXPECT_FALSE(blocked.ok);
  EXPECT_TRUE(blocked.text.starts_with("Cannot create " + (t.dir.path() / "blocker").string()))
      << blocked.text;
  EXPECT_TRUE(Json::parse(t.run("main", "backup_status").text)["last"].is_null());

  // An existing file: the writer's failure, recorded as a failed manual backup.
  {
    std::ofstream(archive) << "taken";
  }
  const Answer refused = t.run("main", "backup_create", create_payload(archive, false));
  ASSERT_FALSE(refused.ok);
  // The failure has to be found again through the status, with the same text the caller was given.
  const Json last = Json::parse(t.run("main", "backup_status").text)["last"];
  EXPECT_EQ(last["ok"], false);
  EXPECT_EQ(last["kind"], "manual");
  EXPECT_EQ(last["error"], refused.text);
  EXPECT_TRUE(no_events()) << "backup_created follows a success only";

  *t.state.recent.lock() = recent::RecentStore();
  // A default-constructed store has no app data folder. The explicit command reports that as an
  // error, while the tick stays quiet and answers null.
  EXPECT_EQ(t.run("main", "auto_backup_now"), (Answer{false, "App data folder unavailable"}));
  EXPECT_EQ(t.run("main", "auto_backup_tick"), (Answer{true, "null"}));
}

TEST_F(BackupCommands, TheTickRunsOnlyWhenABackupIsDue) {
  // With a threshold of one edit, the single person created further down is enough to make a
  // backup due.
  ASSERT_TRUE(t.state.recent.lock()->set_user_preferences(
      {{"backup.auto", false}, {"backup.afterEdits", 1}}));
  const Json now = Json::parse(t.run("main", "auto_backup_now").text);
  EXPECT_EQ(now["ok"], true) << now;
  EXPECT_EQ(now["kind"], "auto");
  EXPECT_EQ(now["reason"], "now") << "a backup now runs although automatic backups are off";
  EXPECT_TRUE(fs::is_regular_file(now["path"].get<std::string>()));

  ASSERT_TRUE(t.state.recent.lock()->set_user_preferences({{"backup.auto", true}}));
  EXPECT_EQ(t.run("main", "auto_backup_tick"), (Answer{true, "null"})) << "nothing changed";
  ASSERT_TRUE(
      t.run("main", "create_person_quick", R"({"given":"Ann","surname":"Lee","sex":"F"})").ok);
  const Json due = Json::parse(t.run("main", "auto_backup_tick").text);
  EXPECT_EQ(due["ok"], true) << due;
  EXPECT_EQ(due["reason"], "edits");
  // The backup just made covers the edit, so a second tick straight after it has nothing to do.
  EXPECT_EQ(t.run("main", "auto_backup_tick"), (Answer{true, "null"}));
}

TEST_F(BackupCommands, StatusListsVerifiedAndUnverifiedBackupsOfThisTreeOnly) {
  const Json first = Json::parse(t.run("main", "auto_backup_now").text);
  ASSERT_EQ(first["ok"], true) << first;
  const fs::path ours = first["path"].get<std::string>();
  const fs::path folder = ours.parent_path();
  // Another tree's backup under this tree's naming.
  ASSERT_TRUE(t.run("tree-3", "new_tree", t.path_arg("elsewhere/Tree.kvr")).ok);
  // Both trees are files called Tree.kvr, so the name of the planted copy cannot tell them apart.
  // Since the status must list it in neither group, something other than the file name has to
  // exclude it.
  const Json foreign = Json::parse(t.run("tree-3", "auto_backup_now").text);
  ASSERT_EQ(foreign["ok"], true) << foreign;
  fs::copy_file(foreign["path"].get<std::string>(),
                folder / "Tree_AutoBackup_20200101-000000.kvrb");
  // A copy of ours under a name not yet checked, while trial restores cannot run.
  const fs::path unchecked = folder / "Tree_AutoBackup_20190101-000000.kvrb";
  fs::copy_file(ours, unchecked);
  // The value is copied into a string because a later setenv may invalidate the pointer that
  // getenv returned.
  const char* tmpdir = std::getenv("TMPDIR");
  const std::optional<std::string> saved =
      tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
  ::setenv("TMPDIR", (t.dir.path() / "missing").c_str(), 1);
  // Trial restores stage their copy under TMPDIR, which now names a folder that does not exist.
  // The backup already checked stays listed as good, and the new name can only be reported as
  // unverified.
  const Answer answer = t.run("main", "backup_status");
  // Put back before the assertions, since a failing ASSERT returns at once and would leave the
  // variable changed for later tests in this process.
  saved ? ::setenv("TMPDIR", saved->c_str(), 1) : ::unsetenv("TMPDIR");

  ASSERT_TRUE(answer.ok) << answer.text;
  const Json status = Json::parse(answer.text);
  EXPECT_EQ(status["folder"], folder.string());
  EXPECT_EQ(status["auto_backups"], Json::array({ours.string()}));
  ASSERT_EQ(status["unverified_backups"].size(), 1u) << status;
  EXPECT_EQ(status["unverified_backups"][0]["path"], unchecked.string());
  // The backup run from "tree-3" came later but belongs to another tree, so it must not replace
  // this tree's last result.
  EXPECT_EQ(status["last"], first);
  EXPECT_EQ(status["last_success"], first);
  EXPECT_EQ(status["prefs"]["keep"], 5);
}

}  // namespace
