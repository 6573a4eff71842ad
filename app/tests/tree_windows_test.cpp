/*
 * Checks how windows are built, titled, listed and closed, against a fake shell that records
 * titles, events and window states. Documents live in the registry under a window's label, apart
 * from the shell's windows, so a test can have one without the other. A window's tree is prepared
 * or opened first; titles then follow from comparing the trees of the open windows, which is why a
 * change in one window can retitle others. The last test covers turning file URLs into paths.
 */
#include "trees/tree_windows.hpp"

#include <gtest/gtest.h>

#include "command_call.hpp"
#include "commands/command_frame.hpp"
#include "fake_shell.hpp"
#include "kvr_store_testing/connection.hpp"
#include "kvr_test/testdata.hpp"
#include "trees/documents.hpp"

namespace {

using namespace kivora_app;
using test_shell::FakeShell;
using Labels = std::vector<std::string>;
namespace fs = std::filesystem;

struct Windows {
  // dir is declared first and so destroyed last: the state and its open stores go before the
  // folder they lie in.
  kvr_test::TempDir dir;
  AppState state;
  FakeShell shell{&state};

  // Creates the file and closes it, so no connection is left on it. A tree without a name is made
  // by creating one with a temporary name and deleting the row afterwards.
  std::string tree(std::string_view file, std::optional<std::string_view> name) {
    fs::path path = dir.path() / file;
    auto store = kvr_store::Store::create_kvr(path, name.value_or("x"));
    EXPECT_TRUE(store);
    if (!name) {
      EXPECT_TRUE(connection(*store).execute("DELETE FROM kvr_metadata WHERE key='tree_name'"));
    }
    EXPECT_TRUE(kvr_store::Store::close_kvr(std::move(*store)));
    return path.string();
  }
  Answer run(std::string_view label, std::string_view command, std::string_view payload = "{}") {
    return test_calls::call(state, command, payload, &shell, label);
  }
};

TEST(TreeWindows, NewWindowsAreTitledAfterTheirTree) {
  Windows w;
  ASSERT_TRUE(windows::build_window(w.shell, "main"));
  EXPECT_EQ(w.shell.windows["main"].title, "Kivora");

  const auto smith = w.tree("smith.kvr", "Smith");
  // The document comes before the window: build_window takes the title from what is registered
  // under the label.
  ASSERT_TRUE(windows::prepare_window_document(w.state, w.shell, "main", "tree-1", smith, false));
  ASSERT_TRUE(windows::build_window(w.shell, "tree-1"));
  EXPECT_EQ(w.shell.windows["tree-1"].title, "Smith \u2014 Kivora");

  ASSERT_TRUE(windows::prepare_window_document(w.state, w.shell, "tree-1", "tree-2", {}, true));
  EXPECT_EQ(w.state.registry.sharing("tree-2"), (Labels{"tree-1", "tree-2"}));

  w.shell.failing.insert("create");
  EXPECT_EQ(windows::build_window(w.shell, "tree-3").error(),
            "Could not open a new window: no more windows");
  EXPECT_FALSE(windows::prepare_window_document(w.state, w.shell, "main", "tree-4",
                                                (w.dir.path() / "none.kvr").string(), false));
}

TEST(TreeWindows, TitlesNameTheFileWhereTreesShareAName) {
  using windows::TreeTitle;
  const std::optional<TreeTitle> none;
  const TreeTitle smith{"Smith", false, "/a/Smith.kvr"};
  const TreeTitle other{"Smith", true, "/b/Smith 1900.kvr"};
  const TreeTitle copy{"Smith", false, "/c/Smith.kvr"};
  const TreeTitle jones{"Jones", false, "/c/Jones.kvr"};
  struct Case {
    std::vector<std::optional<TreeTitle>> trees;
    std::vector<std::string> titles;
  };
  // The name alone is used while one tree has it, the file name is added when another tree has the
  // same name, and the full path when the file name is the same too. In the last case smith and
  // copy are both Smith.kvr and get paths, while other is alone with Smith 1900.kvr and keeps the
  // short form. Equal paths count as one tree.
  const std::vector<Case> cases = {
      {{smith, none, jones}, {"Smith \u2014 Kivora", "Kivora", "Jones \u2014 Kivora"}},
      // two windows of one tree are one tree
      {{smith, smith}, {"Smith \u2014 Kivora", "Smith \u2014 Kivora"}},
      {{smith, other, jones},
       {"Smith (Smith.kvr) \u2014 Kivora", "Smith (Smith 1900.kvr) - Privatized \u2014 Kivora",
        "Jones \u2014 Kivora"}},
      {{smith, copy, other, smith},
       {"Smith (/a/Smith.kvr) \u2014 Kivora", "Smith (/c/Smith.kvr) \u2014 Kivora",
        "Smith (Smith 1900.kvr) - Privatized \u2014 Kivora", "Smith (/a/Smith.kvr) \u2014 Kivora"}},
  };
  for (const auto& c : cases) EXPECT_EQ(windows::titles_for(c.trees), c.titles);
}

// The windows follow each other's titles: opening, renaming and closing retitle the windows of
// the other tree of the name too, and "windows-changed" tells every window's list.
TEST(TreeWindows, AnotherTreeOfTheNameRetitlesTheWindowsOfBoth) {
  Windows w;
  const auto first = w.tree("Smith.kvr", "Smith");
  const auto second = w.tree("Smith 1900.kvr", "Smith");
  fs::create_directories(w.dir.path() / "copy");
  const auto third = w.tree("copy/Smith.kvr", "Smith");
  auto title = [&](const std::string& label) { return w.shell.windows[label].title; };
  auto open_window = [&](const std::string& path) {
    const Answer answer = w.run("main", "open_window", nlohmann::json{{"path", path}}.dump());
    EXPECT_TRUE(answer.ok) << answer.text;
    return nlohmann::json::parse(answer.ok ? answer.text : "\"\"").get<std::string>();
  };
  ASSERT_TRUE(windows::build_window(w.shell, "main"));
  ASSERT_TRUE(windows::open_tree_in_window("main", first, w.shell));
  EXPECT_EQ(title("main"), "Smith \u2014 Kivora");

  w.shell.events.clear();
  const std::string later = open_window(second);
  EXPECT_EQ(title("main"), "Smith (Smith.kvr) \u2014 Kivora");
  EXPECT_EQ(title(later), "Smith (Smith 1900.kvr) \u2014 Kivora");
  EXPECT_EQ(w.shell.event_names(), (Labels{"tree-changed", "windows-changed", "windows-changed"}));

  const std::string copy = open_window(third);
  // The third tree brings a second Smith.kvr, so main goes from file name to full path; later
  // keeps its form, as no other tree has its file name.
  EXPECT_EQ(title("main"), "Smith (" + first + ") \u2014 Kivora");
  EXPECT_EQ(title(copy), "Smith (" + third + ") \u2014 Kivora");
  EXPECT_EQ(title(later), "Smith (Smith 1900.kvr) \u2014 Kivora");

  // A rename in one window retitles the windows of the other trees of the old name.
  {
    // Written straight to the store, the new name changes no title until changed runs. The block
    // ends the lock and the label before that call.
    windows::InvokingLabel calling(copy);
    auto held = windows::lock_document(w.state.store);
    ASSERT_TRUE(
        connection(**held).execute("UPDATE kvr_metadata SET value='Jones' WHERE key='tree_name'"));
  }
  w.shell.events.clear();
  {
    windows::InvokingLabel calling(copy);
    commands::changed(w.shell);
  }
  EXPECT_EQ(title(copy), "Jones \u2014 Kivora");
  // With copy renamed, only Smith 1900.kvr still shares main's name, so the file name is enough
  // again.
  EXPECT_EQ(title("main"), "Smith (Smith.kvr) \u2014 Kivora");
  EXPECT_EQ(w.shell.event_names(), (Labels{"tree-changed", "windows-changed"}));

  // An edit that changes no title tells only the tree's windows.
  w.shell.events.clear();
  {
    windows::InvokingLabel calling(copy);
    commands::changed(w.shell);
  }
  EXPECT_EQ(w.shell.event_names(), (Labels{"tree-changed"}));

  // The shell drops its window first and window_closed then tidies up, so the closed tree must no
  // longer count when main is retitled.
  w.shell.windows.erase(later);
  windows::window_closed(w.shell, later);
  EXPECT_EQ(title("main"), "Smith \u2014 Kivora");
}

TEST(TreeWindows, ListWindowsMarksTheCallerAndItsSharers) {
  Windows w;
  const auto a = w.tree("a.kvr", "A");
  const auto b = w.tree("b.kvr", std::nullopt);
  for (auto label : {"main", "tree-2", "tree-3", "tree-4"}) w.shell.open(label);
  ASSERT_TRUE(windows::open_tree_in_window("main", a, w.shell));
  ASSERT_TRUE(windows::open_tree_in_window("tree-2", a, w.shell));  // shares main's
  ASSERT_TRUE(windows::open_tree_in_window("tree-3", b, w.shell));
  w.shell.windows.erase("tree-4");
  // Asking the registry for a document registers the label; list_windows must still leave it out,
  // so three rows come back for four labels.
  w.state.registry.document("tree-4");  // registered, but its window is gone

  auto answer = w.run("tree-2", "list_windows");
  ASSERT_TRUE(answer.ok) << answer.text;
  auto rows = nlohmann::ordered_json::parse(answer.text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["label"], "main");
  EXPECT_EQ(rows[1]["label"], "tree-2");
  EXPECT_EQ(rows[2]["label"], "tree-3");
  EXPECT_EQ(rows[1]["title"], "A \u2014 Kivora");  // retitled by the open
  EXPECT_EQ(rows[2]["title"], "Untitled Tree \u2014 Kivora");
  EXPECT_EQ(rows[2]["path"], b);
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(rows[i]["current"], i == 1);
    EXPECT_EQ(rows[i]["same_document"], i != 2);
  }
}

TEST(TreeWindows, ClosingTheLastWindowOnATreeClosesIt) {
  Windows w;
  const auto a = w.tree("a.kvr", "A");
  w.shell.open("main");
  w.shell.open("tree-1");
  ASSERT_TRUE(windows::open_tree_in_window("main", a, w.shell));
  ASSERT_TRUE(windows::open_tree_in_window("tree-1", a, w.shell));
  // Parts of the tree's data each page has yet to read.
  auto& kept = w.state.kept_snapshots;
  // One snapshot for each window, so that closing tree-1 can be seen to free its own and leave
  // main's, although both windows show the same tree.
  const auto kept_main = kept.keep("main", {"{}"});
  const auto kept_closed = kept.keep("tree-1", {"{}"});

  w.shell.windows.erase("tree-1");
  windows::window_closed(w.shell, "tree-1");
  EXPECT_FALSE(windows::window_has_no_tree("main", w.state.store));
  EXPECT_EQ(w.state.registry.labels(), (Labels{"main"}));
  EXPECT_FALSE(kept.take("tree-1", kept_closed.handle, 0)) << "freed with its window";
  EXPECT_TRUE(kept.take("main", kept_main.handle, 0));

  w.shell.windows.erase("main");
  windows::window_closed(w.shell, "main");
  EXPECT_TRUE(w.state.registry.labels().empty());
  EXPECT_EQ(w.shell.event_names().back(), "windows-changed");
  // Closed for good: the file opens again at once (its checkpoint left no write-ahead log).
  EXPECT_FALSE(fs::exists(a + "-wal"));
}

TEST(TreeWindows, WindowCommandsActOnTheCallingWindow) {
  Windows w;
  w.shell.open("main");
  w.shell.open("tree-1");
  EXPECT_TRUE(w.run("main", "zoom_window").ok);
  EXPECT_EQ(w.shell.windows["main"].maximized, true);
  EXPECT_TRUE(w.run("main", "zoom_window").ok);
  EXPECT_EQ(w.shell.windows["main"].maximized, false);
  w.shell.windows["main"].maximized = std::nullopt;  // unreadable: maximize
  EXPECT_TRUE(w.run("main", "zoom_window").ok);
  EXPECT_EQ(w.shell.windows["main"].maximized, true);

  // The window is set back to not maximized, so zoom_window chooses maximizing and meets the
  // failure.
  w.shell.failing.insert("maximize");
  w.shell.windows["main"].maximized = false;
  EXPECT_EQ(w.run("main", "zoom_window"), (Answer{false, "cannot maximize"}));

  EXPECT_TRUE(w.run("main", "minimize_window").ok);
  EXPECT_TRUE(w.shell.windows["main"].minimized);
  // Here the target comes from the payload, not from the calling label; focusing also brings a
  // minimized window back.
  EXPECT_EQ(w.run("tree-1", "focus_window", R"({"label":"main"})"), (Answer{true, "null"}));
  EXPECT_FALSE(w.shell.windows["main"].minimized);
  EXPECT_TRUE(w.shell.windows["main"].focused);
  EXPECT_EQ(w.run("main", "focus_window", R"({"label":"tree-9"})"),
            (Answer{false, "tree-9 is not open"}));
  EXPECT_TRUE(w.run("tree-1", "close_window").ok);
  EXPECT_TRUE(w.run("tree-1", "close_all_windows").ok);
  // The fake shell records each request and keeps its windows, so close_all_windows still reaches
  // tree-1 after its own close: one entry from the first command, two from the second.
  EXPECT_EQ(w.shell.closed, (Labels{"tree-1", "main", "tree-1"}));
}

TEST(TreeWindows, WindowHasNoTreeRegistersAnUnknownLabel) {
  Windows w;
  // Asking is enough to register the label, with an empty document behind it.
  EXPECT_TRUE(windows::window_has_no_tree("tree-7", w.state.store));
  EXPECT_EQ(w.state.registry.labels(), (Labels{"tree-7"}));
}

TEST(Documents, PathsFromUrlsTakeOnlyLocalFileUrls) {
  const std::vector<std::string> urls = {"file:///home/ann/My%20Tree.kvr",
                                         "file://localhost/home/ann/b.OSMR",
                                         "FILE:///home/ann/c.kvr",
                                         "file:/home/ann/d.kvr",
                                         "http://localhost/x.kvr",
                                         "https:///x.kvr",
                                         "file://server/share/e.kvr",
                                         "file://127.0.0.1/f.kvr",
                                         "file:///home/ann/notes.txt",
                                         "file:///home/ann/g.kvr.bak",
                                         "file:relative/h.kvr",
                                         "file:///home/ann/nul%00.kvr"};
  EXPECT_EQ(documents::paths_from_urls(urls),
            (std::vector<fs::path>{"/home/ann/My Tree.kvr", "/home/ann/b.OSMR", "/home/ann/c.kvr",
                                   "/home/ann/d.kvr"}));
}

}  // namespace
