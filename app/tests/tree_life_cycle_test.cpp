/*
 * Exercises the commands that create, open, close, save and describe a window's tree, through the
 * command handler and in places by direct calls. Tests have their own temporary folder and
 * application state, act as one or more windows by label, and check answers next to titles,
 * announced events and the path left in the window. Several put real files or deliberately damaged
 * stores in place first, then check that a refused command leaves the earlier tree installed.
 * Event lists are cleared between steps where the next check must see one command's events alone.
 */
#include "trees/tree_life_cycle.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "commands/command_frame.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store_testing/connection.hpp"
#include "tree_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::TreeApp;
using Event = HeadlessApp::Event;
using Labels = std::vector<std::string>;
namespace fs = std::filesystem;

// A failed answer is plain error text, not JSON, so it is replaced by null here: the expectation
// reports the failure and parsing does not throw as well. The ordered type keeps the keys as sent,
// which the key order check relies on.
nlohmann::ordered_json reply(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.text;
  return nlohmann::ordered_json::parse(answer.ok ? answer.text : "null");
}

// A tree created and closed, ready to be opened.
void make_tree(const fs::path& path, std::string_view name) {
  fs::create_directories(path.parent_path());
  auto store = kvr_store::Store::create_kvr(path, name);
  ASSERT_TRUE(store) << store.error().message();
  ASSERT_TRUE(kvr_store::Store::close_kvr(std::move(*store)));
}

// The address only serves to tell connections apart; it must not be used as a connection, since
// the store may have been closed in the meantime. It stays null when the window has no tree.
const void* connection_of(TreeApp& t, std::string_view label) {
  const void* handle = nullptr;
  t.with_store(label, [&](kvr_store::Store& store) { handle = connection(store).handle(); });
  return handle;
}

TEST(TreeLifeCycle, NewTreeNamesItselfAfterItsFileAndAnswersInOrder) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "tree_info"), (Answer{false, "no tree is open"}));

  // The folder Family Records does not exist yet, so new_tree has to create it; the tree's name is
  // the file name without its extension.
  auto created = reply(t.run("main", "new_tree", t.path_arg("Family Records/Family Records.kvr")));
  Labels keys;
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  EXPECT_EQ(keys, (Labels{"path", "stats", "name", "tree_id", "privatized"}));
  EXPECT_EQ(created["path"], t.path_of("Family Records/Family Records.kvr"));
  EXPECT_EQ(created["name"], "Family Records");
  EXPECT_EQ(created["stats"]["persons"], 0);
  EXPECT_EQ(created["privatized"], false);
  EXPECT_NE(created["tree_id"], "unknown");
  EXPECT_EQ(t.app.events(), (std::vector<Event>{{"tree-changed", R"({"windows":["main"]})"},
                                                {"windows-changed", "null"}}));
  EXPECT_EQ(t.app.titles().back().second, "Family Records \u2014 Kivora");
  EXPECT_EQ(reply(t.run("main", "tree_info")), created);

  // A name given wins; the recent list has both, newest first.
  auto named = reply(
      t.run("main", "new_tree", R"({"path":")" + t.path_of("b.kvr") + R"(","name":"Lee family"})"));
  EXPECT_EQ(named["name"], "Lee family");
  auto recent = reply(t.run("main", "recent_trees"));
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0]["name"], "Lee family");
  EXPECT_EQ(recent[1]["path"], t.path_of("Family Records/Family Records.kvr"));
}

TEST(TreeLifeCycle, NewTreeOnAnExistingFileKeepsTheWindowsTree) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  // The path is the window's own open tree, and it still counts as an existing file; the refusal
  // must leave that tree open.
  Answer again = t.run("main", "new_tree", t.path_arg("a.kvr"));
  EXPECT_FALSE(again.ok);
  EXPECT_TRUE(
      again.text.starts_with("cannot create '" + t.path_of("a.kvr") + "'; choose a new path: "))
      << again.text;
  EXPECT_EQ(t.path_in("main"), t.path_of("a.kvr"));
  EXPECT_TRUE(t.run("main", "tree_info").ok);

  // A plain file stands where the folder would have to be, so creating the folder fails and the
  // message names that folder, not the tree.
  std::ofstream(t.dir.path() / "file") << "x";
  Answer blocked = t.run("main", "new_tree", t.path_arg("file/c.kvr"));
  EXPECT_FALSE(blocked.ok);
  EXPECT_TRUE(blocked.text.starts_with("Cannot create " + t.path_of("file") + ": "))
      << blocked.text;
}

TEST(TreeLifeCycle, DefaultNamesFollowTheFileName) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Only the last extension goes, so a.b.kvr gives a.b, and a leading dot starts no extension. A
  // trailing slash is ignored, while .. and / hold no usable name and give the fixed one. The byte
  // 0xff is not UTF-8 and becomes the replacement character U+FFFD.
  for (const Case& c :
       {Case{"/t/Family Records.kvr", "Family Records"}, Case{"/t/a.b.kvr", "a.b"},
        Case{"/t/.hidden", ".hidden"}, Case{"/t/Tree/", "Tree"}, Case{"/t/..", "Untitled Tree"},
        Case{"/", "Untitled Tree"}, Case{"/t/\xff.kvr", "\xEF\xBF\xBD"}}) {
    EXPECT_EQ(commands::default_tree_name(c.path), c.name) << c.path;
  }
}

// The state table of a window's tree, on real trees in three windows.
TEST(TreeLifeCycle, WindowsOpenJoinSwitchAndLeaveTrees) {
  TreeApp t;
  make_tree(t.dir.path() / "A.kvr", "Tree A");
  make_tree(t.dir.path() / "B.kvr", "Tree B");

  // none → own
  ASSERT_EQ(reply(t.run("main", "open_tree", t.path_arg("A.kvr")))["name"], "Tree A");
  // none → shared, twice; the payload lists the windows in byte order
  ASSERT_TRUE(t.run("tree-2", "open_tree", t.path_arg("A.kvr")).ok);
  t.app.clear();
  auto joined = reply(t.run("tree-10", "open_tree", t.path_arg("A.kvr")));
  EXPECT_EQ(joined["path"], t.path_of("A.kvr"));
  EXPECT_EQ(t.state.registry.sharing("main"), (Labels{"main", "tree-10", "tree-2"}));
  EXPECT_EQ(t.app.events().front(),
            (Event{"tree-changed", R"({"windows":["main","tree-10","tree-2"]})"}));
  // One title for each of the three sharing windows, not just for the one that joined.
  EXPECT_EQ(t.app.titles().size(), 3u);

  // shared, its own path → the reply alone
  t.app.clear();
  EXPECT_TRUE(t.run("tree-2", "open_tree", t.path_arg("A.kvr")).ok);
  EXPECT_TRUE(t.app.events().empty());

  // shared → own: the window leaves, the others keep the tree
  ASSERT_EQ(reply(t.run("tree-2", "open_tree", t.path_arg("B.kvr")))["name"], "Tree B");
  EXPECT_EQ(t.state.registry.sharing("main"), (Labels{"main", "tree-10"}));
  EXPECT_EQ(t.path_in("main"), t.path_of("A.kvr"));

  // shared → none
  ASSERT_TRUE(t.run("tree-10", "close_tree").ok);
  EXPECT_EQ(t.run("tree-10", "tree_info"), (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.path_in("main"), t.path_of("A.kvr"));

  // own → shared: the own tree is closed, then the window joins
  ASSERT_EQ(reply(t.run("main", "open_tree", t.path_arg("B.kvr")))["name"], "Tree B");
  EXPECT_EQ(t.state.registry.sharing("main"), (Labels{"main", "tree-2"}));
  // main was the last window on A: tree-2 had moved to B and tree-10 had closed. SQLite removes
  // the write-ahead log when the last connection closes, so its absence shows that A was really
  // closed.
  EXPECT_FALSE(fs::exists(t.dir.path() / "A.kvr-wal"));

  // own, its own path → reopened on a new connection
  ASSERT_TRUE(t.run("tree-2", "close_tree").ok);
  const void* before = connection_of(t, "main");
  ASSERT_TRUE(t.run("main", "open_tree", t.path_arg("B.kvr")).ok);
  EXPECT_NE(connection_of(t, "main"), before);

  // own → none
  ASSERT_TRUE(t.run("main", "close_tree").ok);
  EXPECT_EQ(t.path_in("main"), std::nullopt);
  EXPECT_EQ(t.run("main", "tree_info"), (Answer{false, "no tree is open"}));
}

// On Linux two names that differ in letter case are two trees.
TEST(TreeLifeCycle, PathsDifferingInCaseAreDifferentTrees) {
  TreeApp t;
  make_tree(t.dir.path() / "Smith.kvr", "Upper");
  make_tree(t.dir.path() / "smith.kvr", "Lower");
  ASSERT_TRUE(t.run("main", "open_tree", t.path_arg("Smith.kvr")).ok);
  EXPECT_EQ(reply(t.run("tree-2", "open_tree", t.path_arg("smith.kvr")))["name"], "Lower");
  EXPECT_EQ(t.state.registry.sharing("main"), (Labels{"main"}));
  EXPECT_EQ(reply(t.run("main", "recent_trees")).size(), 2u);
}

TEST(TreeLifeCycle, AFailedCheckOfTheOldTreeKeepsIt) {
  TreeApp t;
  make_tree(t.dir.path() / "B.kvr", "Tree B");
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("A.kvr")).ok);
  // With enforcement off, the row can point at person 9999, who does not exist. Turning it on
  // again does not check rows already stored, so the damage waits for the check made before the
  // tree is closed or saved.
  t.with_store("main", [](kvr_store::Store& store) {
    ASSERT_TRUE(connection(store).execute_batch(
        "PRAGMA foreign_keys=OFF; INSERT INTO person_name(person_id, given) VALUES(9999, 'x'); "
        "PRAGMA foreign_keys=ON;"));
  });
  const std::string failure = "SQLite foreign key check failed: 1 violations";
  // Opening B means giving up A, so A's failed check refuses the open as well; one bad row gives
  // the count 1.
  EXPECT_EQ(t.run("main", "open_tree", t.path_arg("B.kvr")), (Answer{false, failure}));
  EXPECT_EQ(t.run("main", "close_tree"), (Answer{false, failure}));
  EXPECT_EQ(t.run("main", "save_tree"), (Answer{false, failure}));
  EXPECT_EQ(t.path_in("main"), t.path_of("A.kvr"));
  EXPECT_EQ(reply(t.run("main", "tree_info"))["path"], t.path_of("A.kvr"));
}

// What the user reads when a chosen file is no tree: the system's words for a file that is not
// there or cannot be read, never SQLite's "unable to open database file"; the window keeps its
// tree and nothing is announced.
TEST(TreeLifeCycle, AFileThatIsNoTreeSaysWhatItIs) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> make;
    std::string expected;  // "{}" stands for the path
    bool needs_permissions = false;
  };
  // The codes are the system's own: 2 for a missing entry, 13 for no permission, 20 for a file
  // used as a folder, 21 for a folder used as a file. A dangling link counts as missing because
  // its target is. Opening a FIFO for reading waits for a writer, so that case would hang if the
  // command simply opened the file.
  const std::vector<Case> cases = {
      {"missing", "B.kvr", [](const fs::path&) {}, "No such file or directory (os error 2)"},
      {"dangling link", "B.kvr",
       [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); },
       "No such file or directory (os error 2)"},
      {"below a file", "plain/B.kvr",
       [](const fs::path& p) { std::ofstream(p.parent_path()) << "x"; },
       "Not a directory (os error 20)"},
      {"folder", "B.kvr", [](const fs::path& p) { fs::create_directory(p); },
       "Is a directory (os error 21)"},
      {"FIFO", "B.kvr", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "'{}' is not a Kivora family tree file. It may be a different application's database or "
       "an unrelated SQLite file."},
      {"unreadable", "B.kvr",
       [](const fs::path& p) {
         // The tree is valid, so the permissions are the only obstacle; they are replaced, not
         // added to, which takes the read right away.
         make_tree(p, "Locked");
         fs::permissions(p, fs::perms::owner_write);
       },
       "Permission denied (os error 13)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_permissions && ::geteuid() == 0) continue;  // root reads every file
    TreeApp t;
    ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("A.kvr")).ok);
    c.make(t.dir.path() / c.file);
    t.app.clear();
    std::string expected = c.expected;
    if (auto at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, t.path_of(c.file));
    EXPECT_EQ(t.run("main", "open_tree", t.path_arg(c.file)), (Answer{false, expected}));
    EXPECT_EQ(t.path_in("main"), t.path_of("A.kvr"));
    EXPECT_TRUE(t.app.events().empty());
  }
}

TEST(TreeLifeCycle, APoisonedPathLockInstallsNothing) {
  TreeApp t;
  make_tree(t.dir.path() / "B.kvr", "Tree B");
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("A.kvr")).ok);
  const void* before = connection_of(t, "main");
  // Only the path lock is poisoned; the store lock stays usable, which lets connection_of still
  // read the handle afterwards.
  t.state.registry.document("main").path.poison();

  // replace_active is called without the handler here, so the calling window must be named by
  // hand.
  windows::InvokingLabel calling("main");
  auto fresh = kvr_store::Store::open_kvr(t.dir.path() / "B.kvr");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(commands::replace_active(t.state, std::move(*fresh), t.path_of("B.kvr")),
            std::unexpected(std::string("state poisoned")));
  // The same handle as before shows that the new store was not installed halfway, with B's store
  // beside A's path.
  EXPECT_EQ(connection_of(t, "main"), before);
  EXPECT_EQ(t.run("main", "open_tree", t.path_arg("B.kvr")), (Answer{false, "state poisoned"}));
  EXPECT_EQ(t.run("main", "tree_info"), (Answer{false, "state poisoned"}));
}

TEST(TreeLifeCycle, FileInfoCountsTheWriteAheadLog) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "tree_file_info"), (Answer{false, "no tree is open"}));
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  const fs::path file = t.dir.path() / "a.kvr";
  auto info = reply(t.run("main", "tree_file_info"));
  ASSERT_TRUE(fs::exists(t.path_of("a.kvr-wal")));
  // Recent writes may still sit in the log, so both files count: a main file of 4096 bytes and a
  // log of 8192 would give 12288.
  EXPECT_EQ(info["size"], fs::file_size(file) + fs::file_size(t.path_of("a.kvr-wal")));
  EXPECT_TRUE(info["created_at"].is_string());
  EXPECT_TRUE(info["modified_at"].is_string());

  ASSERT_TRUE(t.run("main", "save_tree").ok);  // truncates the log
  EXPECT_EQ(reply(t.run("main", "tree_file_info"))["size"], fs::file_size(file));
}

// A tree whose metadata lost its name, id and times still answers with every key.
TEST(TreeLifeCycle, MissingMetadataGivesTheFixedNamesAndNulls) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  t.with_store("main", [](kvr_store::Store& store) {
    ASSERT_TRUE(
        connection(store).execute("DELETE FROM kvr_metadata WHERE key IN "
                                  "('tree_name', 'tree_id', 'created_at', 'modified_at')"));
  });
  const std::string path = kvr_core::json::to_text(t.path_of("a.kvr"));
  // Compared as raw text, so the order of the keys and the zero counts are fixed too.
  EXPECT_EQ(t.run("main", "tree_info").text,
            R"({"path":)" + path +
                R"(,"stats":{"persons":0,"relationships":0,"marriages":0,"facts":0,)"
                R"("master_sources":0,"citations":0,"notes":0,"media":0,"places":0,"tasks":0},)"
                R"("name":"Untitled Tree","tree_id":"unknown","privatized":false})");
  auto info = reply(t.run("main", "tree_file_info"));
  EXPECT_TRUE(info["created_at"].is_null());
  EXPECT_TRUE(info["modified_at"].is_null());

  // A missing time is written as null, not left out.
  const commands::TreeFileInfo file{"/t/a.kvr", 12, "2026-01-02T03:04:05", std::nullopt};
  EXPECT_EQ(kvr_core::json::to_text(file),
            R"({"path":"/t/a.kvr","size":12,"created_at":"2026-01-02T03:04:05",)"
            R"("modified_at":null})");
}

TEST(TreeLifeCycle, StartupErrorAnswersOnce) {
  TreeApp t;
  *t.state.startup_message.lock() = "The tree could not be opened";
  EXPECT_EQ(t.run("main", "startup_error"), (Answer{true, R"("The tree could not be opened")"}));
  EXPECT_EQ(t.run("main", "startup_error"), (Answer{true, "null"}));
}

TEST(TreeLifeCycle, CloseWithoutATreeRetitlesAndAnnounces) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "close_tree"), (Answer{true, "null"}));
  EXPECT_EQ(t.app.titles(), (std::vector<std::pair<std::string, std::string>>{{"main", "Kivora"}}));
  EXPECT_EQ(t.app.events(), (std::vector<Event>{{"tree-changed", R"({"windows":["main"]})"},
                                                {"windows-changed", "null"}}));
}

TEST(TreeLifeCycle, APrivatizedTreeStaysPrivatizedWhenOpenedAgain) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "set_privatized", R"({"on":true})"), (Answer{false, "no tree is open"}));
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Lee.kvr")).ok);
  t.app.clear();
  EXPECT_EQ(t.run("main", "set_privatized", R"({"on":true})"), (Answer{true, "true"}));
  EXPECT_EQ(t.app.titles().back().second, "Lee - Privatized \u2014 Kivora");
  EXPECT_EQ(t.app.events().size(), 1u);
  EXPECT_EQ(reply(t.run("main", "tree_info"))["privatized"], true);

  ASSERT_TRUE(t.run("main", "close_tree").ok);
  // The flag has to come from the file, since the close dropped the open store.
  EXPECT_EQ(reply(t.run("main", "open_tree", t.path_arg("Lee.kvr")))["privatized"], true);
  EXPECT_EQ(reply(t.run("main", "tree_info"))["privatized"], true);
  EXPECT_EQ(t.run("main", "set_privatized", R"({"on":false})"), (Answer{true, "false"}));
  EXPECT_EQ(reply(t.run("main", "tree_info"))["privatized"], false);
}

TEST(TreeLifeCycle, SaveAsCopiesWithTheOpenTreesDescription) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  // state.store and state.path resolve to the calling window's document, so the label must be set
  // before the call and stay in scope.
  windows::InvokingLabel calling("main");
  auto copy = commands::save_tree_as_in_tree(t.state.store, t.dir.path() / "copies" / "b.kvr",
                                             t.state.path);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->path, t.path_of("copies/b.kvr"));
  // The description is that of the open tree, so the name is a although the file is b.kvr. Unlike
  // the save_tree_as command, this step leaves the window on its old path.
  EXPECT_EQ(copy->name, "a");
  EXPECT_TRUE(fs::exists(t.dir.path() / "copies" / "b.kvr"));
  EXPECT_EQ(t.path_in("main"), t.path_of("a.kvr"));
}

}  // namespace
