/*
 * Drives the save_tree_as, open_window and tree_browser commands through the command handler and
 * checks each answer together with the state it leaves: window paths, registry labels, recent
 * entries and the fake shell's windows. The label passed with a call decides which window's
 * document the command works on, so one test can play several windows. Setup commands run first
 * under spare labels, and later expectations depend on the trees and recent entries they leave.
 */
#include "trees/tree_browser.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_shell.hpp"
#include "kvr_store_testing/connection.hpp"
#include "long_commands.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::test_calls;
using test_shell::FakeShell;
using Json = nlohmann::json;
namespace fs = std::filesystem;

std::string dest_payload(const fs::path& path) {
  return "{" + text_arg("destPath", path.string()) + "}";
}

using SaveAs = LongCommands;

TEST_F(SaveAs, TheCopyReplacesTheTreeOnlyInTheCallingWindow) {
  EXPECT_EQ(t.run("tree-2", "save_tree_as", dest_payload(t.dir.path() / "x.kvr")),
            (Answer{false, "no tree is open"}));
  // tree-3 joins main's document before the save, so the copy has to take main off a shared
  // document and leave tree-3 on Tree.kvr.
  t.state.registry.share("main", "tree-3");
  // The path is taken as given, trailing blank included.
  const fs::path copy = t.dir.path() / "copies" / "Copy.kvr ";
  const Answer saved = t.run("main", "save_tree_as", dest_payload(copy));
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_EQ(Json::parse(saved.text)["path"], copy.string());
  EXPECT_EQ(t.path_in("main"), copy.string());
  EXPECT_EQ(t.path_in("tree-3"), t.path_of("Tree.kvr"));
  // The entry takes the name stored in the tree, not the file name: the file is Copy.kvr with a
  // blank, the entry is still Tree.
  EXPECT_EQ(t.state.recent.lock()->entries().at(0).name, "Tree");

  // Onto an existing file: refused, and the window stays on its tree.
  const Answer refused = t.run("main", "save_tree_as", dest_payload(t.path_of("Tree.kvr")));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(t.path_in("main"), copy.string());

  // main now holds the copy, so the row is deleted there; the next copy inherits the gap and is
  // listed under the fallback name, although its file is called Untitled.kvr.
  t.with_store("main", [](kvr_store::Store& store) {
    ASSERT_TRUE(
        connection(store).execute_batch("DELETE FROM kvr_metadata WHERE key = 'tree_name'"));
  });
  ASSERT_TRUE(t.run("main", "save_tree_as", dest_payload(t.dir.path() / "Untitled.kvr")).ok);
  EXPECT_EQ(t.state.recent.lock()->entries().at(0).name, "Untitled Tree");
}

struct OpenWindow : ::testing::Test {
  kvr_test::TempDir dir;
  AppState state;
  FakeShell shell{&state};

  // Leaves main on Family.kvr and a closed family.kvr on disk. tree-9 only serves to create the
  // second file; it is closed and then detached so that the registry holds main alone, which the
  // failure test compares exactly.
  void SetUp() override {
    shell.open("main", true);
    ASSERT_TRUE(run("main", "new_tree", path_arg("Family.kvr")).ok);
    ASSERT_TRUE(run("tree-9", "new_tree", path_arg("family.kvr")).ok);
    ASSERT_TRUE(run("tree-9", "close_tree").ok);
    state.registry.detach("tree-9");
  }
  Answer run(std::string_view label, std::string_view command, std::string_view payload = "{}") {
    return call(state, command, payload, &shell, label);
  }
  std::string path_arg(std::string_view name) const {
    return "{" + text_arg("path", (dir.path() / name).string()) + "}";
  }
  // state.path resolves through the calling label, so the label must be set before the lock is
  // taken. The value is copied out while the lock is still held.
  std::optional<std::string> path_in(const std::string& label) {
    windows::InvokingLabel calling(label);
    return *windows::lock_document(state.path);
  }
  bool shares_main(const std::string& label) {
    auto sharing = state.registry.sharing("main");
    return std::ranges::find(sharing, label) != sharing.end();
  }
  bool registered(const std::string& label) {
    auto labels = state.registry.labels();
    return std::ranges::find(labels, label) != labels.end();
  }
};

// A path decides which tree is opened, even when sameTree is true; without a path, sameTree true
// joins the caller's tree, and false or absent gives an empty window. Naming the file main already
// shows joins it even without sameTree.
TEST_F(OpenWindow, ThreeFormsAndFilesToldApartByLetterCase) {
  struct Case {
    std::string payload;
    std::optional<std::string> path;
    bool shared;
  };
  const std::string family = (dir.path() / "Family.kvr").string();
  const std::string lower = (dir.path() / "family.kvr").string();
  const Case cases[] = {
      {"{}", std::nullopt, false},
      {R"({"sameTree":true})", family, true},
      {R"({"sameTree":false})", std::nullopt, false},
      // On this system family.kvr is another file, not the one main shows.
      {"{" + text_arg("path", lower) + R"(,"sameTree":true})", lower, false},
      {"{" + text_arg("path", family) + "}", family, true},
  };
  for (const auto& c : cases) {
    shell.events.clear();
    const Answer answer = run("main", "open_window", c.payload);
    ASSERT_TRUE(answer.ok) << answer.text;
    const std::string label = Json::parse(answer.text).get<std::string>();
    EXPECT_TRUE(shell.windows.contains(label)) << c.payload;
    EXPECT_EQ(path_in(label), c.path) << c.payload;
    EXPECT_EQ(shares_main(label), c.shared) << c.payload;
    EXPECT_EQ(shell.event_names().back(), "windows-changed") << c.payload;
  }
}

TEST_F(OpenWindow, AFailureLeavesNoWindowAndFreesTheLabel) {
  const Answer missing = run("main", "open_window", path_arg("missing.kvr"));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Could not open " + (dir.path() / "missing.kvr").string() +
                              ": No such file or directory (os error 2)");
  EXPECT_EQ(shell.windows.size(), 1u);
  EXPECT_EQ(state.registry.labels(), (std::vector<std::string>{"main"}));

  // family.kvr can be opened, so this failure comes from creating the window; the label taken for
  // it must be given back.
  shell.failing.insert("create");
  EXPECT_EQ(run("main", "open_window", path_arg("family.kvr")),
            (Answer{false, "Could not open a new window: no more windows"}));
  EXPECT_EQ(state.registry.labels(), (std::vector<std::string>{"main"}));
  shell.failing.clear();
  const Answer next = run("main", "open_window", R"({"sameTree":true})");
  ASSERT_TRUE(next.ok) << next.text;
  EXPECT_TRUE(registered(Json::parse(next.text).get<std::string>()));
  EXPECT_EQ(path_in("main"), (dir.path() / "Family.kvr").string());
}

using TreeBrowser = LongCommands;

// Tree.kvr, Family.kvr and Gone.kvr were opened in that order, so the recent part lists them
// backwards. The library part then adds a.osmr, family.kvr and sub/b.KVR, leaves out notes.txt and
// does not repeat Family.kvr.
TEST_F(TreeBrowser, RecentTreesFirstThenTheLibraryEachOnce) {
  const fs::path library = t.dir.path() / "library";
  fs::create_directories(library / "sub");
  ASSERT_TRUE(
      t.run("tree-5", "new_tree", "{" + text_arg("path", (library / "Family.kvr").string()) + "}")
          .ok);
  ASSERT_TRUE(t.run("tree-6", "new_tree", t.path_arg("Gone.kvr")).ok);
  ASSERT_TRUE(t.run("tree-6", "close_tree").ok);
  fs::remove(t.path_of("Gone.kvr"));
  // The content is no valid tree; listing goes by file name and must not report these files as
  // problems.
  for (const char* name : {"family.kvr", "sub/b.KVR", "a.osmr", "notes.txt"}) {
    std::ofstream(library / name) << "x";
  }
  ASSERT_TRUE(t.state.recent.lock()->set_user_preferences(
      {{"general.defaultTreeFolder", library.string()}}));

  const Answer answer = t.run("main", "tree_browser");
  ASSERT_TRUE(answer.ok) << answer.text;
  const Json listing = Json::parse(answer.text);
  EXPECT_EQ(listing["folder"], library.string());
  EXPECT_EQ(listing["problems"], Json::array());
  std::vector<std::string> paths;
  for (const auto& entry : listing["entries"]) paths.push_back(entry["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{
                       t.path_of("Gone.kvr"), (library / "Family.kvr").string(),
                       t.path_of("Tree.kvr"), (library / "a.osmr").string(),
                       (library / "family.kvr").string(), (library / "sub/b.KVR").string()}));
  const Json& gone = listing["entries"][0];
  EXPECT_EQ(gone["exists"], false);
  EXPECT_TRUE(gone["size"].is_null());
  EXPECT_TRUE(gone["modified"].is_null());
  EXPECT_EQ(listing["entries"][2]["open"], true) << "main shows Tree.kvr";
  EXPECT_EQ(listing["entries"][1]["open"], false) << "shown by another window only";
  EXPECT_EQ(listing["entries"][4]["recent"], false);
  EXPECT_EQ(listing["entries"][4]["open"], false) << "family.kvr is not Family.kvr";

  // Only the three recent entries survive the loss of the folder; the three that came from
  // scanning it are gone.
  fs::remove_all(library);
  const Json lost = Json::parse(t.run("main", "tree_browser").text);
  EXPECT_EQ(lost["problems"],
            Json::array({"The tree folder " + library.string() +
                         " cannot be found. If it is on a removable or network drive, connect it "
                         "and try again."}));
  EXPECT_EQ(lost["entries"].size(), 3u);
}

}  // namespace
