/*
 * Checks what commands share around their own work: finding the calling window's tree, announcing
 * changes, titling windows and wording errors. The calling window is known through a label held in
 * scope, which a test must set before it uses a frame function directly. Announcing a change
 * retitles windows that exist and sends an event naming the windows of the tree.
 */
#include "commands/command_frame.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "kvr_store_testing/connection.hpp"
#include "tree_commands.hpp"

namespace {

using namespace kivora_app;
using kivora_app::test_calls::TreeApp;
using Event = HeadlessApp::Event;

TEST(CommandFrame, AWindowThatNeverHadATreeGetsAnEmptyDocument) {
  TreeApp t;
  EXPECT_EQ(t.run("tree-7", "history_depth"), (Answer{false, "no tree is open"}));
  // The failed call still leaves an entry for the window in the registry.
  EXPECT_EQ(t.state.registry.labels(), (std::vector<std::string>{"tree-7"}));
}

TEST(CommandFrame, ACommandThatAnnouncesNeedsTheApplicationHandle) {
  TreeApp t;
  EXPECT_EQ(test_calls::call(t.state, "close_tree", "{}"),
            (Answer{false,
                    "invalid args `app` for command `close_tree`: no application handle for "
                    "command `close_tree`"}));
}

TEST(CommandFrame, ChangedRetitlesTheWindowsOfTheTreeAndNamesThem) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Lee.kvr")).ok);
  ASSERT_TRUE(t.run("tree-2", "open_tree", t.path_arg("Lee.kvr")).ok);
  t.app.set_windows({"main"});  // tree-2 is gone: its title is skipped
  t.app.clear();
  {
    windows::InvokingLabel calling("tree-2");
    commands::changed(t.app);
  }
  EXPECT_EQ(t.app.titles(),
            (std::vector<std::pair<std::string, std::string>>{{"main", "Lee \u2014 Kivora"}}));
  EXPECT_EQ(t.app.events(),
            (std::vector<Event>{{"tree-changed", R"({"windows":["main","tree-2"]})"}}));
}

// The second thread keeps the tree locked until `done` is counted down, which happens after
// changed() returns. If changed() waited for the lock, the test would hang. It skips the title
// instead and still sends the event.
TEST(CommandFrame, ChangedNeverWaitsForABusyTree) {
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Lee.kvr")).ok);
  t.app.clear();
  std::latch held(1);
  std::latch done(1);
  std::thread holder([&] {
    windows::InvokingLabel calling("main");
    auto store = windows::lock_document(t.state.store);
    held.count_down();
    done.wait();
  });
  held.wait();
  {
    windows::InvokingLabel calling("main");
    commands::changed(t.app);
  }
  done.count_down();
  holder.join();
  EXPECT_TRUE(t.app.titles().empty());
  EXPECT_EQ(t.app.events(), (std::vector<Event>{{"tree-changed", R"({"windows":["main"]})"}}));
}

// Null means that the windows are unknown, which differs from a list of none.
TEST(CommandFrame, ChangedWithoutStateSendsNoWindowList) {
  HeadlessApp app(nullptr);
  commands::changed(app);
  EXPECT_EQ(app.events(), (std::vector<Event>{{"tree-changed", R"({"windows":null})"}}));
}

TEST(CommandFrame, TitlesNameTheTree) {
  EXPECT_EQ(windows::title_for(nullptr), "Kivora");
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Lee.kvr")).ok);
  t.with_store("main", [](kvr_store::Store& store) {
    EXPECT_EQ(windows::title_for(&store), "Lee \u2014 Kivora");
    // Titles fall back in two stages: a missing name row gives "Untitled Tree", and a missing
    // table, where the query itself fails, gives "Family tree".
    ASSERT_TRUE(connection(store).execute("DELETE FROM kvr_metadata WHERE key='tree_name'"));
    EXPECT_EQ(windows::title_for(&store), "Untitled Tree \u2014 Kivora");
    ASSERT_TRUE(connection(store).execute_batch("DROP TABLE kvr_metadata"));
    EXPECT_EQ(windows::title_for(&store), "Family tree \u2014 Kivora");
  });
}

TEST(CommandFrame, TreeDirIsTheFolderOfTheTreeFile) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // A trailing slash does not count as an empty file name, so "/home/ann/Trees/" gives
  // "/home/ann"; std::filesystem's parent_path would give "/home/ann/Trees". The root has no
  // folder above it and gives ".".
  for (const Case& c :
       {Case{"/home/ann/Trees/Lee.kvr", "/home/ann/Trees"}, Case{"/Lee.kvr", "/"}, Case{"/", "."},
        Case{"Lee.kvr", ""}, Case{"/home/ann/Trees/", "/home/ann"}}) {
    TreeApp t;
    *t.state.registry.document("main").path.lock() = c.path;
    windows::InvokingLabel calling("main");
    EXPECT_EQ(commands::tree_dir(t.state), std::filesystem::path(c.folder)) << c.path;
  }
  TreeApp none;
  windows::InvokingLabel calling("main");
  EXPECT_EQ(commands::tree_dir(none.state), std::unexpected(std::string("no tree is open")));
}

// store_error_text puts "database: " before an SQLite message and sql_error_text leaves it bare,
// but a ready message text passes through sql_error_text unchanged, even when it begins with that
// word.
TEST(CommandFrame, ErrorTexts) {
  const kvr_store::StoreError sqlite = kvr_store::SqliteError{1, "no such table: x"};
  EXPECT_EQ(commands::store_error_text(sqlite), "database: no such table: x");
  EXPECT_EQ(workspaces::err(sqlite), "database: no such table: x");
  EXPECT_EQ(commands::sql_error_text(sqlite), "no such table: x");
  EXPECT_EQ(commands::sql_error_text(kvr_store::StoreError::message_text("database: kept")),
            "database: kept");
  EXPECT_EQ(workspaces::io_error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
            "No such file or directory (os error 2)");
}

}  // namespace
