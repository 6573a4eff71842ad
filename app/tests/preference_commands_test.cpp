/*
 * Runs the recent-tree and launch-preference commands through a TreeApp and checks their replies,
 * the files they write and the consent flags they switch. The commands share one store, held
 * behind a lock in the app state. A test that needs files on disk first replaces that store with
 * one loaded from a folder, and one that needs a broken state poisons the lock. The consent flags
 * are read outside the store, so they can change even when the store refuses.
 */
#include "state/preference_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "telemetry/telemetry.hpp"
#include "tree_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::TreeApp;
namespace fs = std::filesystem;

// A failed answer is parsed as "null", so the test reports the failed expectation instead of a
// parse exception on the error text.
nlohmann::ordered_json reply(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.text;
  return nlohmann::ordered_json::parse(answer.ok ? answer.text : "null");
}

TEST(RecentTrees, ElevenTreesKeepTenNewestFirst) {
  TreeApp t;
  for (int i = 1; i <= 11; ++i) {
    ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("t" + std::to_string(i) + ".kvr")).ok) << i;
  }
  auto recent = reply(t.run("main", "recent_trees"));
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent[0]["path"], t.path_of("t11.kvr"));
  EXPECT_EQ(recent[0]["name"], "t11");
  EXPECT_EQ(recent[0]["exists"], true);
  // Newest first, index 0 is t11 and index 9 is t2, so t1 is the one that fell off.
  EXPECT_EQ(recent[9]["path"], t.path_of("t2.kvr"));
}

TEST(RecentTrees, ExistsIsFalseForAMovedFileOrAFolder) {
  TreeApp t;
  fs::create_directories(t.dir.path() / "folder.kvr");
  std::ofstream(t.dir.path() / "moved.kvr") << "x";
  {
    // The inner scope releases the lock before the command below needs the same store.
    auto store = t.state.recent.lock();
    store->touch(t.path_of("folder.kvr"), "Folder");
    store->touch(t.path_of("moved.kvr"), "Moved");
  }
  // The rename comes after the touch, so the entry still holds the old path. Existence is looked
  // up when the list is asked for, and a folder does not count as a tree file.
  fs::rename(t.dir.path() / "moved.kvr", t.dir.path() / "elsewhere.kvr");
  auto recent = reply(t.run("main", "recent_trees"));
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0]["exists"], false);
  EXPECT_EQ(recent[1]["exists"], false);
}

TEST(RecentTrees, RemoveAndClearRewriteTheListOnlyWhenItChanged) {
  TreeApp t;
  const fs::path folder = t.dir.path() / "data";
  *t.state.recent.lock() = recent::RecentStore::load(folder);
  const fs::path file = folder / recent::RECENT_TREES_FILE;

  // Removing a path that is not listed succeeds but changes nothing, and the file that still does
  // not exist shows that no write took place.
  EXPECT_EQ(t.run("main", "remove_recent_tree", R"({"path":"/not/listed.kvr"})"),
            (Answer{true, "null"}));
  EXPECT_FALSE(fs::exists(file));

  commands::add_recent_tree(t.state, "/trees/Smith.kvr", "Smith");
  commands::add_recent_tree(t.state, "/trees/smith.kvr", "smith");
  ASSERT_TRUE(fs::exists(file));
  // Letter case makes another tree: removing one keeps the other.
  EXPECT_TRUE(t.run("main", "remove_recent_tree", R"({"path":"/trees/smith.kvr"})").ok);
  auto recent = reply(t.run("main", "recent_trees"));
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0]["path"], "/trees/Smith.kvr");
  // Loading a second store from the folder shows that the removal reached the disk, not just
  // memory.
  EXPECT_EQ(recent::RecentStore::load(folder).recent().size(), 1u);

  EXPECT_TRUE(t.run("main", "clear_recent_trees").ok);
  EXPECT_TRUE(recent::RecentStore::load(folder).recent().empty());
  EXPECT_EQ(reply(t.run("main", "recent_trees")).size(), 0u);
}

TEST(LaunchPreferences, SetChangesTheConsentFlagsFirst) {
  TreeApp t;
  EXPECT_EQ(reply(t.run("main", "launch_preferences"))["reopen_last_tree"], true);
  const std::string sharing =
      R"({"preferences":{"reopen_last_tree":false,"check_for_updates":true,)"
      R"("share_usage_statistics":true,"send_crash_reports":true,"privacy_prompted":true,)"
      R"("updates_prompted":false}})";
  // Without a data folder the switches change in memory and the write is refused.
  EXPECT_EQ(t.run("main", "set_launch_preferences", sharing),
            (Answer{false, "no app-data directory"}));
  // Both flags are on although the command has just failed: consent is applied before the write is
  // tried.
  EXPECT_TRUE(telemetry::usage_consent());
  EXPECT_TRUE(telemetry::crash_consent());
  EXPECT_EQ(reply(t.run("main", "launch_preferences"))["reopen_last_tree"], false);

  *t.state.recent.lock() = recent::RecentStore::load(t.dir.path());
  EXPECT_EQ(t.run("main", "set_launch_preferences", sharing), (Answer{true, "null"}));
  EXPECT_TRUE(fs::exists(t.dir.path() / recent::LAUNCH_PREFERENCES_FILE));

  t.state.recent.poison();
  // Empty preferences take the defaults, where both kinds of sharing are off. The flags are
  // switched before the poisoned store refuses, so withdrawn consent takes effect even then.
  EXPECT_EQ(t.run("main", "set_launch_preferences", R"({"preferences":{}})"),
            (Answer{false, "state poisoned"}));
  EXPECT_FALSE(telemetry::usage_consent());
  EXPECT_FALSE(telemetry::crash_consent());
  EXPECT_EQ(t.run("main", "launch_preferences"), (Answer{false, "state poisoned"}));
  EXPECT_EQ(t.run("main", "recent_trees"), (Answer{false, "state poisoned"}));

  // The store is still poisoned, yet the answer is about the argument, so arguments are decoded
  // before the store is asked for.
  Answer bad = t.run("main", "set_launch_preferences", R"({"preferences":7})");
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(
      bad.text.starts_with("invalid args `preferences` for command "
                           "`set_launch_preferences`: "))
      << bad.text;
}

}  // namespace
