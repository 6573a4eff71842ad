/*
 * Tests the store that keeps recent trees, launch preferences, user preferences and backup
 * statuses as JSON files in one folder. Loading reads the files into memory and falls back to
 * defaults; later changes alter the memory and rewrite the file concerned through a temporary
 * sibling. Many tests therefore load a second store from the same folder to see what reached the
 * disk. Paths are matched as files, so a link and its target are one tree, while letter case keeps
 * two trees apart. The last tests cover the launch choice, the copying of an earlier folder's
 * files and the compact replies.
 */
#include "state/recent.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backup/auto_backup.hpp"
#include "command_call.hpp"
#include "commands/app_state.hpp"
#include "kvr_test/testdata.hpp"
#include "state/state_files.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::recent;
namespace fs = std::filesystem;

// Creates the parent folders first, since a file stream does not. The stream is a temporary, so
// the text is flushed and the file closed when the statement ends.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

using kvr_test::read_file;

std::vector<std::string> paths_of(const RecentStore& store) {
  std::vector<std::string> out;
  for (const auto& tree : store.recent()) out.push_back(tree.path);
  return out;
}

// Fills exactly one of path and error: a good backup has a path and no error, a failed one the
// reverse.
BackupRecord record(std::uint64_t time, bool ok) {
  return {time,
          ok,
          "auto",
          "interval",
          ok ? std::optional<std::string>("/b/x.kvrb") : std::nullopt,
          ok ? std::nullopt : std::optional<std::string>("disk full"),
          {}};
}

TEST(SamePath, EqualTextsOrOneFileNeverLetterCase) {
  kvr_test::TempDir dir;
  const auto file = dir.path() / "Smith.kvr";
  write_file(file, "x");
  fs::create_symlink(file, dir.path() / "link.kvr");
  // Neither path exists here, so equal texts must be enough without asking the file system.
  EXPECT_TRUE(same_path("/nowhere/a.kvr", "/nowhere/a.kvr"));
  EXPECT_TRUE(same_path(file.string(), (dir.path() / "link.kvr").string()));
  // The "." makes the texts differ, so this holds only because both lead to the same file.
  EXPECT_TRUE(same_path(file.string(), (dir.path() / "." / "Smith.kvr").string()));
  // Relies on a file system that tells letter case apart, where no "smith.kvr" exists in the
  // folder.
  EXPECT_FALSE(same_path(file.string(), (dir.path() / "smith.kvr").string()));
  EXPECT_FALSE(same_path("/nowhere/Smith.kvr", "/nowhere/smith.kvr"));
}

TEST(RecentStore, LoadDropsEmptyAndRepeatedTreesThenKeepsTen) {
  kvr_test::TempDir dir;
  const auto one = dir.path() / "one.kvr";
  write_file(one, "x");
  fs::create_symlink(one, dir.path() / "alias.kvr");
  std::string text = "[";
  // Twelve entries, three of which are dropped, leave nine. If the list were cut to ten before the
  // dropping, "/t/7" and "/t/8" at positions eleven and twelve would be lost, so their presence
  // proves the order of the two steps.
  const std::vector<std::string> paths = {
      one.string(), "",     "/t/A.kvr", "/t/a.kvr", (dir.path() / "alias.kvr").string(),
      "/t/A.kvr",   "/t/3", "/t/4",     "/t/5",     "/t/6",
      "/t/7",       "/t/8"};
  // The paths are pasted in without escaping, which works because none of them holds a quote or
  // backslash.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    text += (i ? "," : "") + std::string(R"({"path":")") + paths[i] + R"(","name":"n"})";
  }
  write_file(dir.path() / RECENT_TREES_FILE, text + "]");
  auto store = RecentStore::load(dir.path());
  // The empty path, the link to the newer "one.kvr" and the second "/t/A.kvr" go; the two
  // spellings of "a" are different files here.
  EXPECT_EQ(paths_of(store), (std::vector<std::string>{one.string(), "/t/A.kvr", "/t/a.kvr", "/t/3",
                                                       "/t/4", "/t/5", "/t/6", "/t/7", "/t/8"}));
  EXPECT_EQ(read_file(dir.path() / RECENT_TREES_FILE), text + "]");  // loading writes nothing
}

TEST(RecentStore, TouchPutsTheTreeFirstReplacingItsOtherSpellings) {
  kvr_test::TempDir dir;
  const auto file = dir.path() / "tree.kvr";
  write_file(file, "x");
  fs::create_symlink(file, dir.path() / "link.kvr");
  auto store = RecentStore::load(dir.path());
  // Fills the list to its limit with "/t/9" first and "/t/0" last. The tree file then pushes out
  // "/t/0" and "/t/TREE.kvr" pushes out "/t/1".
  for (int i = 0; i < 10; ++i) store.touch("/t/" + std::to_string(i), "n");
  store.touch(file.string(), "Old");
  store.touch("/t/TREE.kvr", "Other");
  // The link leads to the file touched as "Old", so it replaces that entry instead of adding one.
  // The list is then the link, "/t/TREE.kvr" and "/t/9" down to "/t/2", which is ten.
  store.touch((dir.path() / "link.kvr").string(), "New");
  ASSERT_EQ(store.recent().size(), 10u);
  EXPECT_EQ(store.recent()[0].path, (dir.path() / "link.kvr").string());
  EXPECT_EQ(store.recent()[0].name, "New");
  EXPECT_TRUE(store.recent()[0].opened_at.has_value());
  EXPECT_EQ(store.recent()[1].path, "/t/TREE.kvr");
  EXPECT_EQ(store.recent()[2].path, "/t/9");
  const auto entries = store.entries();
  EXPECT_TRUE(entries[0].exists);
  EXPECT_FALSE(entries[1].exists);
  // The link itself remains but now leads nowhere. Asking again gives false, so existence follows
  // the link and is not remembered from the earlier call.
  fs::remove(file);
  EXPECT_FALSE(store.entries()[0].exists);
  // No save was called: each touch had already written the list, opening times included.
  EXPECT_EQ(RecentStore::load(dir.path()).recent(), store.recent());
}

TEST(RecentStore, AnUnusableFileLoadsAsItsDefaultAndStaysUntilSaved) {
  struct Case {
    std::string_view file;
    std::string text;
  };
  // One bad entry is enough to reject a whole file. The cases cover text after the JSON value,
  // missing and repeated keys, null or a wrong type, negative and fractional times, and a byte
  // that is not valid UTF-8.
  const Case cases[] = {
      {RECENT_TREES_FILE, R"([{"path":"/a","name":"A"}] x)"},
      {RECENT_TREES_FILE, R"([{"path":"/a"}])"},
      {RECENT_TREES_FILE, R"([{"path":"/a","name":"A","name":"B"}])"},
      {RECENT_TREES_FILE, R"([{"path":"/a","name":"A","opened_at":-1}])"},
      {RECENT_TREES_FILE, R"([{"path":"/a","name":"A","opened_at":1.5}])"},
      {RECENT_TREES_FILE, "[{\"path\":\"/\xff\",\"name\":\"A\"}]"},
      {LAUNCH_PREFERENCES_FILE, R"({"reopen_last_tree": false,)"},
      {LAUNCH_PREFERENCES_FILE, R"({"check_for_updates": null})"},
      {LAUNCH_PREFERENCES_FILE, R"({"privacy_prompted": true, "privacy_prompted": true})"},
      {USER_PREFERENCES_FILE, R"({"a": 1} {})"},
      {USER_PREFERENCES_FILE, R"([1])"},
      {BACKUP_STATUS_FILE, R"({"/a": {"last": {"time": 1, "ok": true}}})"},
      {BACKUP_STATUS_FILE, R"({"/a": {"last": {"time": -1, "ok": true, "kind": "auto"}}})"},
      {BACKUP_STATUS_FILE, R"({"/a": {"last": {"time": 1, "ok": "yes", "kind": "auto"}}})"},
      {BACKUP_STATUS_FILE, R"({"/a": {"change_id": 1.5}})"},
      {BACKUP_STATUS_FILE,
       R"({"/a": {"last": {"time": 1, "ok": true, "kind": "a", "pruned": [1]}}})"},
      {BACKUP_STATUS_FILE, R"({"/a": {"change_id": 1, "change_id": 2}})"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps the files apart. The other files are absent there, so all
    // four parts of the store must come out as defaults.
    kvr_test::TempDir dir;
    write_file(dir.path() / c.file, c.text);
    auto store = RecentStore::load(dir.path());
    EXPECT_TRUE(store.recent().empty()) << c.text;
    EXPECT_EQ(store.preferences(), LaunchPreferences{}) << c.text;
    EXPECT_TRUE(store.user_preferences().empty()) << c.text;
    EXPECT_TRUE(store.statuses().empty()) << c.text;
    // The unusable text must still be on disk, since loading does not replace it with the
    // defaults.
    EXPECT_EQ(read_file(dir.path() / c.file), c.text);
  }
}

TEST(RecentStore, ReadsWhatTheFormsAllowAndIgnoresUnknownKeys) {
  kvr_test::TempDir dir;
  // The unknown keys "exists" and "x" are skipped. An absent opening time stays empty, while 0 is
  // kept as a real value.
  write_file(
      dir.path() / RECENT_TREES_FILE,
      R"([{"path":"/a","name":"A","exists":true,"x":[1,{}]},{"path":"/b","name":"B","opened_at":0}])");
  write_file(dir.path() / LAUNCH_PREFERENCES_FILE, "{}\n\t ");
  // User preferences are a free map, so a repeated name is allowed and its last value, 2, counts.
  // The fixed forms refuse a repeated key.
  write_file(dir.path() / USER_PREFERENCES_FILE, R"({"a": 1, "b": {"x": [true]}, "a": 2})");
  // The tree paths form a map as well, so the later "/a" counts. Inside a status a negative change
  // id is accepted, unlike a negative time.
  write_file(
      dir.path() / BACKUP_STATUS_FILE,
      R"({"/a": {}, "/b": {"last": {"time": 3, "ok": false, "kind": "auto"}, "change_id": -4},
                 "/a": {"modified_at": "m", "other": 1}})");
  auto store = RecentStore::load(dir.path());
  EXPECT_EQ(store.recent(), (std::vector<RecentTree>{{"/a", "A", std::nullopt}, {"/b", "B", 0}}));
  EXPECT_EQ(store.preferences(), LaunchPreferences{});
  EXPECT_EQ(store.user_preferences().at("a"), 2);
  EXPECT_EQ(store.user_preferences().at("b").dump(), R"({"x":[true]})");
  EXPECT_EQ(store.statuses().at("/a"), (TreeBackupStatus{{}, {}, "m", {}}));
  const auto& b = store.statuses().at("/b");
  // "reason", "path", "error" and "pruned" may be left out of a record. The reason then reads as
  // an empty text and the others as empty.
  EXPECT_EQ(b.last, (BackupRecord{3, false, "auto", "", std::nullopt, std::nullopt, {}}));
  EXPECT_EQ(b.change_id, -4);
}

TEST(RecentStore, WritesThePrettyForms) {
  kvr_test::TempDir dir;
  auto store = RecentStore::load(dir.path());
  // Saving writes a file even when there is nothing to list, and an empty list or object stays on
  // one line without a line break inside.
  store.save_recent();
  EXPECT_EQ(read_file(dir.path() / RECENT_TREES_FILE), "[]");
  ASSERT_TRUE(store.set_user_preferences({}));
  EXPECT_EQ(read_file(dir.path() / USER_PREFERENCES_FILE), "{}");

  store.touch("/b", "B");
  store.touch("/a", "A \"quoted\"");
  auto text = read_file(dir.path() / RECENT_TREES_FILE);
  // The opening time comes from the clock, so the text is checked only up to that value and again
  // after it. The fixed values further down allow a comparison of the whole text.
  EXPECT_TRUE(
      text.starts_with("[\n  {\n    \"path\": \"/a\",\n    \"name\": \"A \\\"quoted\\\"\",\n"
                       "    \"opened_at\": "))
      << text;
  EXPECT_TRUE(text.ends_with("\n  }\n]")) << text;

  // In the file an absent opening time is left out altogether, while the compact reply for the
  // same field writes null.
  EXPECT_EQ(recent_trees_text({{"/z", "Z", 0}, {"/y", "Y", std::nullopt}}),
            "[\n  {\n    \"path\": \"/z\",\n    \"name\": \"Z\",\n    \"opened_at\": 0\n  },\n"
            "  {\n    \"path\": \"/y\",\n    \"name\": \"Y\"\n  }\n]");

  LaunchPreferences p;
  p.send_crash_reports = true;
  ASSERT_TRUE(store.set_preferences(p));
  EXPECT_EQ(read_file(dir.path() / LAUNCH_PREFERENCES_FILE),
            "{\n  \"reopen_last_tree\": true,\n  \"check_for_updates\": false,\n"
            "  \"share_usage_statistics\": false,\n  \"send_crash_reports\": true,\n"
            "  \"privacy_prompted\": false,\n  \"updates_prompted\": false\n}");

  // The top-level names come out sorted, "a" before "z", although they were given the other way
  // round. Nested objects keep their own order, so "k" stays before "e".
  ASSERT_TRUE(store.set_user_preferences(
      {{"z", nlohmann::ordered_json::parse(R"({"k":[1,"x",[]],"e":{}})")}, {"a", true}}));
  EXPECT_EQ(read_file(dir.path() / USER_PREFERENCES_FILE),
            "{\n  \"a\": true,\n  \"z\": {\n    \"k\": [\n      1,\n      \"x\",\n      []\n"
            "    ],\n    \"e\": {}\n  }\n}");

  // Unlike the recent list, this file writes empty values as null, so a status has the same keys
  // whatever it holds.
  store.record_backup("/t.kvr", {7, false, "manual", "manual", std::nullopt, "no", {}},
                      std::nullopt);
  EXPECT_EQ(read_file(dir.path() / BACKUP_STATUS_FILE),
            "{\n  \"/t.kvr\": {\n    \"last\": {\n      \"time\": 7,\n      \"ok\": false,\n"
            "      \"kind\": \"manual\",\n      \"reason\": \"manual\",\n      \"path\": null,\n"
            "      \"error\": \"no\",\n      \"pruned\": []\n    },\n    \"last_success\": null,\n"
            "    \"modified_at\": null,\n    \"change_id\": null\n  }\n}");
}

TEST(RecentStore, RecordBackupKeepsTheMarkerOfTheLastSuccess) {
  kvr_test::TempDir dir;
  auto store = RecentStore::load(dir.path());
  store.record_backup("/t", record(1, true), ChangeMarker{"m1", 5});
  // A failed backup replaces only "last". Taking its marker would make the changes since backup 1
  // look as if they were already saved, so "m1" and 5 must stay.
  store.record_backup("/t", record(2, false), ChangeMarker{"m2", 6});
  auto status = store.backup_status("/t");
  EXPECT_EQ(status.last, record(2, false));
  EXPECT_EQ(status.last_success, record(1, true));
  EXPECT_EQ(status.modified_at, "m1");
  EXPECT_EQ(status.change_id, 5);
  // A success without a marker moves "last_success" on but has nothing to replace the old marker
  // with, so 5 is still there.
  store.record_backup("/t", record(3, true), std::nullopt);
  status = store.backup_status("/t");
  EXPECT_EQ(status.last_success, record(3, true));
  EXPECT_EQ(status.change_id, 5);
  EXPECT_EQ(RecentStore::load(dir.path()).backup_status("/t"), status);
  // A tree without a record answers with an empty status, not an error.
  EXPECT_EQ(store.backup_status("/other"), TreeBackupStatus{});
}

TEST(RecentStore, OneTreeUnderTwoSpellingsHasOneStatus) {
  kvr_test::TempDir dir;
  const auto file = dir.path() / "Tree.kvr";
  write_file(file, "x");
  fs::create_symlink(file, dir.path() / "link.kvr");
  // The "state" folder does not exist yet: loading accepts that, and the first save creates it.
  auto store = RecentStore::load(dir.path() / "state");
  store.record_backup(file.string(), record(1, true), std::nullopt);
  // The second record goes to the entry already kept under the first spelling, so the map keeps
  // that key. Looking up by the link finds the same entry, with the success recorded under the
  // other name.
  store.record_backup((dir.path() / "link.kvr").string(), record(2, false), std::nullopt);
  ASSERT_EQ(store.statuses().size(), 1u);
  EXPECT_EQ(store.statuses().at(file.string()).last, record(2, false));
  EXPECT_EQ(store.backup_status((dir.path() / "link.kvr").string()).last_success, record(1, true));
  // Letter case alone makes another tree.
  store.record_backup((dir.path() / "tree.kvr").string(), record(3, true), std::nullopt);
  EXPECT_EQ(store.statuses().size(), 2u);
}

TEST(RecentStore, PreferenceNamesAndValuesAreCheckedBeforeAnythingChanges) {
  kvr_test::TempDir dir;
  auto store = RecentStore::load(dir.path());
  const std::string long_text(4094, 'x');  // 4096 bytes with its quotes
  // Both sizes are exactly at their limits, 128 bytes for the name and 4096 for the value as
  // written, and are accepted. The cases below go one byte over.
  ASSERT_TRUE(store.set_user_preferences({{std::string(128, 'n'), long_text}}));
  struct Case {
    PreferenceMap values;
    std::string message;
  };
  // Entries are checked in name order, not in the order given, so the long "a" name is reported
  // before the long "b" name. Each entry is checked in full before the next: in the last case the
  // size of "a" is reported ahead of the bad name after it.
  const Case cases[] = {
      {{{std::string(129, 'n'), 1}}, "Invalid preference name: " + std::string(129, 'n')},
      {{{"", 1}}, "Invalid preference name: "},
      {{{"big", long_text + "y"}}, "Preference big is too large"},
      {{{"ok", 1}, {std::string(129, 'b'), 1}, {std::string(129, 'a'), 1}},
       "Invalid preference name: " + std::string(129, 'a')},
      {{{"a", long_text + "y"}, {std::string(129, 'b'), 1}}, "Preference a is too large"},
  };
  for (const auto& c : cases) {
    auto result = store.set_user_preferences(c.values);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  // Still only the first preference: a refused call stores none of its values, not even the valid
  // "ok", in memory or on disk.
  EXPECT_EQ(store.user_preferences().size(), 1u);
  EXPECT_EQ(RecentStore::load(dir.path()).user_preferences(), store.user_preferences());
}

TEST(RecentStore, NullRemovesAPreferenceAndStillRewritesTheFile) {
  kvr_test::TempDir dir;
  auto store = RecentStore::load(dir.path());
  ASSERT_TRUE(store.set_user_preferences({{"a", 1}, {"b", 2}}));
  ASSERT_TRUE(store.set_user_preferences({{"a", nullptr}}));
  EXPECT_EQ(read_file(dir.path() / USER_PREFERENCES_FILE), "{\n  \"b\": 2\n}");
  // Spoils the file behind the store's back. Removing an unknown name changes nothing in memory,
  // so only an unconditional write can bring the good text back.
  write_file(dir.path() / USER_PREFERENCES_FILE, "garbage");
  ASSERT_TRUE(store.set_user_preferences({{"unknown", nullptr}}));
  EXPECT_EQ(read_file(dir.path() / USER_PREFERENCES_FILE), "{\n  \"b\": 2\n}");
}

TEST(RecentStore, AFailedWriteLeavesTheStoredPreferences) {
  kvr_test::TempDir dir;
  write_file(dir.path() / "file", "x");
  // The state folder would have to lie inside a plain file, so it cannot be created and the write
  // fails with the system's message.
  auto store = RecentStore::load(dir.path() / "file" / "state");
  auto result = store.set_user_preferences({{"a", 1}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory");
  // The new values must not show up in memory after a failed write, or the store would disagree
  // with the disk.
  EXPECT_TRUE(store.user_preferences().empty());
}

TEST(RecentStore, WithoutAFolderChangesStayInMemory) {
  // A store made without load has no folder to write to.
  RecentStore store;
  LaunchPreferences p;
  p.reopen_last_tree = false;
  // Launch preferences report the missing folder but still take effect in memory. User preferences
  // and recent trees change just the same, and the former report success.
  auto result = store.set_preferences(p);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no app-data directory");
  EXPECT_EQ(store.preferences(), p);
  EXPECT_TRUE(store.set_user_preferences({{"a", 1}}));
  EXPECT_EQ(store.user_preferences().at("a"), 1);
  store.touch("/t", "T");
  EXPECT_EQ(store.recent().size(), 1u);
}

TEST(StateFiles, AWriterKilledBeforeTheRenameLeavesTheOldFile) {
  kvr_test::TempDir dir;
  auto store = RecentStore::load(dir.path());
  store.touch("/old", "Old");
  const auto before = read_file(dir.path() / RECENT_TREES_FILE);
  // The child plays a writer that dies after filling the temporary file and before the rename. The
  // parent then looks at the folder as the next start would find it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto written = state_files::write_temporary(dir.path() / RECENT_TREES_FILE, "[{\"path\":");
    // Leaves at once without destructors or exit handlers, so the child neither goes on with the
    // test run nor touches the objects it shares a copy of. The exit code tells the parent whether
    // the temporary file was written.
    _exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "recent-trees.json.tmp"));
  // The half-written JSON is only in the temporary file, so the real list is unchanged and still
  // loads.
  EXPECT_EQ(read_file(dir.path() / RECENT_TREES_FILE), before);
  EXPECT_EQ(paths_of(RecentStore::load(dir.path())), std::vector<std::string>{"/old"});
  // The next save goes through the leftover temporary file.
  store.touch("/new", "New");
  EXPECT_FALSE(fs::exists(dir.path() / "recent-trees.json.tmp"));
  EXPECT_EQ(paths_of(RecentStore::load(dir.path())), (std::vector<std::string>{"/new", "/old"}));
}

TEST(LaunchTarget, ExplicitThenNewestRecentTree) {
  kvr_test::TempDir dir;
  write_file(dir.path() / "t.kvr", "x");
  auto store = RecentStore::load(dir.path() / "state");
  EXPECT_EQ(launch_target(store, std::nullopt), LaunchTarget{});
  // A folder is not a tree file, so the newest entry is reported as missing, with its name,
  // instead of being opened.
  store.touch(dir.path().string(), "Folder");
  EXPECT_EQ(launch_target(store, std::nullopt),
            (LaunchTarget{MissingTree{dir.path().string(), "Folder"}}));
  // With an empty name the message shows the path in its place, so the path appears twice.
  EXPECT_EQ(
      missing_tree_message({"/x/t.kvr", ""}),
      "The tree you last worked on, “/x/t.kvr”, could not be found at /x/t.kvr. It may have "
      "been moved, renamed or deleted. Open it from its new location, or choose another tree.");
  store.touch((dir.path() / "t.kvr").string(), "T");
  EXPECT_EQ(launch_target(store, std::nullopt),
            (LaunchTarget{OpenTree{(dir.path() / "t.kvr").string()}}));
  // Turning reopening off ignores the list even though its newest tree exists. A path given
  // explicitly still wins, and is passed on although the test never creates that file.
  LaunchPreferences off;
  off.reopen_last_tree = false;
  (void)store.set_preferences(off);
  EXPECT_EQ(launch_target(store, std::nullopt), LaunchTarget{});
  EXPECT_EQ(launch_target(store, "/given.kvr"), (LaunchTarget{OpenTree{"/given.kvr"}}));
  EXPECT_EQ(reopen_failed_message("/a.kvr", "locked"),
            "The tree you last worked on could not be reopened (/a.kvr): locked");
}

TEST(MigrateLegacyStore, CopiesOnceAndOnlyWhatExists) {
  kvr_test::TempDir dir;
  const auto folder = dir.path() / "org.kivtree.app";
  const auto former = dir.path() / "org.osmerine.app";
  // There is no earlier folder yet, so nothing is copied and the empty list is the normal answer.
  EXPECT_TRUE(migrate_legacy_store(folder).empty());
  write_file(former / RECENT_TREES_FILE, R"([{"path":"/a","name":"A"}])");
  write_file(former / BACKUP_STATUS_FILE, "{}");
  fs::create_directories(former / USER_PREFERENCES_FILE);  // not a file: skipped
  // The result lists the new files in the folder, and the originals stay where they were, so this
  // is a copy and not a move.
  EXPECT_EQ(migrate_legacy_store(folder),
            (std::vector<fs::path>{folder / RECENT_TREES_FILE, folder / BACKUP_STATUS_FILE}));
  EXPECT_EQ(paths_of(RecentStore::load(folder)), std::vector<std::string>{"/a"});
  EXPECT_TRUE(fs::exists(former / RECENT_TREES_FILE));
  // The copies were written through temporary siblings, none of which is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

  kvr_test::TempDir other;
  // The target folder already holds one of the files, so nothing is copied, not even the recent
  // list it lacks. Mixing both folders could combine old and new state.
  write_file(other.path() / "org.osmerine.app" / RECENT_TREES_FILE, "[]");
  write_file(other.path() / "org.kivtree.app" / BACKUP_STATUS_FILE, "{}");
  EXPECT_TRUE(migrate_legacy_store(other.path() / "org.kivtree.app").empty());
  // Starting from the earlier folder itself must not copy its files onto themselves.
  EXPECT_TRUE(migrate_legacy_store(former).empty());
}

TEST(RecentForms, CompactReplies) {
  std::string out;
  // The text is appended to the string, so it has to be cleared before each of the next forms.
  append_json(out, RecentTreeEntry{"/a", "A", false, std::nullopt});
  EXPECT_EQ(out, R"({"path":"/a","name":"A","exists":false,"opened_at":null})");
  out.clear();
  append_json(out, LaunchPreferences{});
  EXPECT_EQ(out,
            R"({"reopen_last_tree":true,"check_for_updates":false,"share_usage_statistics":false,)"
            R"("send_crash_reports":false,"privacy_prompted":false,"updates_prompted":false})");
  out.clear();
  // The preferences keep their defaults, so their own "folder" stays empty while the reply's
  // "folder" is "/b". The two are separate fields.
  auto_backup::BackupStatusReply reply;
  reply.folder = "/b";
  reply.last = BackupRecord{5, true, "auto", "now", "/b/x", std::nullopt, {"/b/old"}};
  reply.unverified_backups = {{"/b/y", "bad"}};
  append_json(out, reply);
  EXPECT_EQ(
      out,
      R"({"prefs":{"enabled":true,"on_close":true,"interval_minutes":0,"after_edits":0,)"
      R"("keep":5,"folder":"","include_media":false},"folder":"/b","last":{"time":5,"ok":true,)"
      R"("kind":"auto","reason":"now","path":"/b/x","error":null,"pruned":["/b/old"]},)"
      R"("last_success":null,"auto_backups":[],"unverified_backups":[{"path":"/b/y","reason":"bad"}]})");
}

// --- The commands, through the handler -------------------------------------------------------

using test_calls::call;

TEST(PreferenceCommands, AnswerThroughTheHandler) {
  kvr_test::TempDir dir;
  AppState state;
  *state.recent.lock() = RecentStore::load(dir.path());
  EXPECT_EQ(call(state, "user_preferences", "{}"), (Answer{true, "{}"}));
  // The name "a" is given twice and its last value, "y", is kept. The reply below lists the names
  // sorted, not in the order sent.
  EXPECT_EQ(call(state, "set_user_preferences", R"({"values":{"b":[1],"a":"x","a":"y"}})"),
            (Answer{true, "null"}));
  EXPECT_EQ(call(state, "user_preferences", "{}"), (Answer{true, R"({"a":"y","b":[1]})"}));
  EXPECT_EQ(call(state, "set_user_preferences", R"({"values":{"":1}})"),
            (Answer{false, "Invalid preference name: "}));
  // 4095 letters and two quotes make 4097 bytes, one over the limit.
  const std::string big = R"({"values":{"v":")" + std::string(4095, 'x') + "\"}}";
  EXPECT_EQ(call(state, "set_user_preferences", big), (Answer{false, "Preference v is too large"}));
  EXPECT_FALSE(call(state, "set_user_preferences", R"({"values":[1]})").ok);
  // After this both reading and writing are refused, even when there are no values to set.
  state.recent.poison();
  EXPECT_EQ(call(state, "user_preferences", "{}"), (Answer{false, "state poisoned"}));
  EXPECT_EQ(call(state, "set_user_preferences", R"({"values":{}})"),
            (Answer{false, "state poisoned"}));
}

}  // namespace
