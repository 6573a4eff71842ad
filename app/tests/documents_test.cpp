/*
 * Checks how tree files are named, placed, scanned and listed, first by calling the document
 * functions directly and at the end by sending JSON commands through the handler. Tests that need
 * real files make them in a temporary folder of their own, while two of the scans take an
 * in-memory folder map as their lister. The scan results are paths plus problem texts, and the
 * browser entries merge such paths with the recent trees. Order matters in the command tests: one
 * sets a document path between two calls and poisons the shared state last, the other changes the
 * process environment step by step and puts HOME and XDG_CONFIG_HOME back at its end.
 */
#include "trees/documents.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "command_call.hpp"
#include "commands/app_state.hpp"
#include "kvr_test/testdata.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::documents;
namespace fs = std::filesystem;

// Missing parent folders are made first, because an ofstream does not create them. The temporary
// stream closes at the end of its statement, so the file is complete on return. It holds exactly
// one byte, which the size check in the BrowserEntries test relies on.
void touch_file(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(Documents, SafeFileNameAndTheProposedTreePath) {
  // Replacement goes by character, not by byte: the nine characters after the d, from < to U+0085,
  // give nine underscores although U+0085 takes two bytes in UTF-8. The é is also two bytes and
  // stays as it is.
  EXPECT_EQ(safe_file_name("a/b:c\td<>\"\\|?*\x7f\xc2\x85é"), "a_b_c_d_________é");
  kvr_test::TempDir dir;
  const auto& folder = dir.path();
  struct Case {
    std::string_view name;
    std::string_view base;
  };
  // Dots and spaces are stripped from both ends only, so "..a . b.." keeps its inner " . " and
  // gives "a . b". A name with nothing left after that falls back to "Untitled Tree".
  const Case cases[] = {
      {"Smith", "Smith"},         {"  .Smith Family.  ", "Smith Family"},
      {". . .", "Untitled Tree"}, {"", "Untitled Tree"},
      {" . . ", "Untitled Tree"}, {"a/b:c\td", "a_b_c_d"},
      {"..a . b..", "a . b"},
  };
  for (const auto& c : cases) {
    const std::string base(c.base);
    // The folder and the file in it share one base name. Three of the names lead to the same
    // "Untitled Tree" path, which also shows that a suggestion creates nothing on disk; otherwise
    // the second of them would get a number.
    EXPECT_EQ(suggest_tree_path_in(folder, c.name), folder / base / (base + ".kvr")) << c.name;
  }
  // With the plain name taken by a folder and "(2)" by a file, the first free number is 3, and it
  // must appear in the folder name and the file name alike.
  fs::create_directory(folder / "Untitled Tree");
  touch_file(folder / "Untitled Tree (2)");  // a file of that name moves it on too
  EXPECT_EQ(suggest_tree_path_in(folder, ". . ."),
            folder / "Untitled Tree (3)" / "Untitled Tree (3).kvr");
}

TEST(Documents, TreeDocumentExtensionsAndSaveNames) {
  // Both tree extensions count in any letter case, and for "x.y.kvr" the last extension decides.
  for (auto path : {"a.kvr", "/x/a.KVR", "a.Kvr", "b.osmr", "b.OSMR", "x.y.kvr"}) {
    EXPECT_TRUE(is_kvr(path)) << path;
  }
  // ".kvr" is a file name without an extension in std::filesystem terms, and the last part of
  // "a.kvr/.." is "..". The byte 0xff can never occur in UTF-8, so that path checks that odd bytes
  // get a plain false.
  for (auto path : {".kvr", "a.kvr.bak", "kvr", "a.ged", "", "/", "a.kvr/..", "a.\xff"}) {
    EXPECT_FALSE(is_kvr(path)) << path;
  }
  // An .osmr ending is replaced, a .kvr ending is kept in its own letter case, and any other name
  // has .kvr added after whatever it ends in, so "Tree." gives "Tree..kvr". Blank names come back
  // unchanged, and spaces around a real name are not trimmed.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"Tree.osmr", "Tree.kvr"},
      {"/a/Tree.OSMR", "/a/Tree.kvr"},
      {"Tree.KVR", "Tree.KVR"},
      {"family.ged", "family.ged.kvr"},
      {"Tree", "Tree.kvr"},
      {"Tree.", "Tree..kvr"},
      {"", ""},
      {"  ", "  "},
      {" a ", " a .kvr"},
  };
  for (auto [given, offered] : names) EXPECT_EQ(kvr_file_name(given), offered) << given;
}

TEST(Documents, RelatedPathsShareOneStamp) {
  auto paths = related_paths("/home/u/Trees/Smith/Smith.kvr");
  EXPECT_EQ(paths.folder, "/home/u/Trees/Smith");
  EXPECT_EQ(paths.media, "/home/u/Trees/Smith/media");
  ASSERT_TRUE(paths.backup.starts_with("/home/u/Trees/Smith/backups/Smith-"));
  ASSERT_TRUE(paths.backup.ends_with(".kvrb"));
  // The stamp cannot be known in advance, so it is cut out of the backup path and then expected in
  // the export path. The prefix "/home/u/Trees/Smith/backups/Smith-" has 34 characters and ".kvrb"
  // has 5. The two assertions above must stop the test first, since substr throws when the start
  // lies beyond the end.
  const auto stamp = paths.backup.substr(34, paths.backup.size() - 34 - 5);
  EXPECT_EQ(paths.export_, "/home/u/Trees/Smith/exports/Smith-" + stamp + ".ged");
  // A bare file name has an empty folder, and its media and backup paths stay relative. A path
  // without any file name, as in the two checks further down, gives "." instead.
  auto bare = related_paths("t.kvr");
  EXPECT_EQ(bare.folder, "");
  EXPECT_EQ(bare.media, "media");
  EXPECT_TRUE(bare.backup.starts_with("backups/t-"));
  EXPECT_EQ(related_paths("/").folder, ".");
  EXPECT_EQ(related_paths("").folder, ".");
  // The leading dot belongs to the stem, so ".hidden" is not taken for an extension and dropped.
  EXPECT_TRUE(related_paths("/a/.hidden").backup.starts_with("/a/backups/.hidden-"));
  std::string out;
  append_json(out, DocumentPaths{"f", "m", "b", "e"});
  EXPECT_EQ(out, R"({"folder":"f","media":"m","backup":"b","export":"e"})");
}

TEST(Documents, PrepareParentCreatesTheFolderOrSaysWhy) {
  kvr_test::TempDir dir;
  EXPECT_TRUE(prepare_parent(dir.path() / "a" / "b" / "t.kvr"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));
  // A bare file name has no parent folder to create, and that counts as success.
  EXPECT_TRUE(prepare_parent("t.kvr"));
  touch_file(dir.path() / "file");
  // A regular file stands where a folder is needed, so creating "sub" below it must fail. The
  // message names the folder that could not be made, not the tree file.
  auto failed = prepare_parent(dir.path() / "file" / "sub" / "t.kvr");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "Cannot create " + (dir.path() / "file" / "sub").string() + ": Not a directory");
}

TEST(Scan, OneLevelDeepWithoutLinks) {
  kvr_test::TempDir dir;
  const auto& root = dir.path();
  touch_file(root / "b.kvr");
  touch_file(root / "a.OSMR");
  touch_file(root / "notes.txt");
  touch_file(root / "Smith" / "Smith.kvr");
  // Two levels below the root, so the scan must not find it.
  touch_file(root / "Smith" / "deeper" / "lost.kvr");
  // Both links lead to trees the scan already finds by their real paths; following them would list
  // those trees twice.
  fs::create_symlink(root / "b.kvr", root / "link.kvr");
  fs::create_directory_symlink(root / "Smith", root / "linked folder");
  auto report = scan_library_report(root, true);
  // The order is that of the paths by character code, where capitals come before small letters:
  // "Smith", then "a.OSMR", then "b.kvr".
  EXPECT_EQ(report.paths,
            (std::vector<fs::path>{root / "Smith" / "Smith.kvr", root / "a.OSMR", root / "b.kvr"}));
  EXPECT_TRUE(report.problems.empty());
}

TEST(Scan, AMissingFolderIsAProblemOnlyWhenConfigured) {
  kvr_test::TempDir dir;
  const auto missing = dir.path() / "gone";
  // The second argument tells whether the user chose this folder. The same missing folder is
  // silent with false and a problem with true.
  EXPECT_TRUE(scan_library_report(missing, false).problems.empty());
  EXPECT_EQ(scan_library_report(missing, true).problems,
            std::vector<std::string>{"The tree folder " + missing.string() +
                                     " cannot be found. If it is on a removable or network drive, "
                                     "connect it and try again."});
  // Something exists at this path but cannot be listed, so the text gives the system's reason
  // instead of the advice about drives.
  touch_file(dir.path() / "file");
  EXPECT_EQ(scan_library_report(dir.path() / "file", true).problems,
            std::vector<std::string>{"Kivora cannot read the tree folder " +
                                     (dir.path() / "file").string() + ": Not a directory"});
  auto defaults = scan_default_libraries(dir.path());
  EXPECT_TRUE(defaults.paths.empty());
  EXPECT_TRUE(defaults.problems.empty());
}

// A folder tree in memory, so that unreadable folders need no permissions (tests may run as
// root, who reads everything).
struct FakeFolders {
  // A folder without an entry here counts as unreadable; an empty list would be a readable, empty
  // folder.
  std::map<fs::path, std::vector<ListedEntry>> folders;
  // The returned function holds a pointer to this object, so the object must outlive it. It looks
  // folders up at call time, so entries added after lister() are seen too.
  ListFolder lister() const {
    return
        [this](const fs::path& folder) -> std::expected<std::vector<ListedEntry>, std::error_code> {
          auto found = folders.find(folder);
          if (found == folders.end())
            return std::unexpected(std::make_error_code(std::errc::permission_denied));
          return found->second;
        };
  }
};

TEST(Scan, FiveSkippedFoldersThenACount) {
  FakeFolders fake;
  auto& root = fake.folders["/t"];
  // None of the seven has an entry of its own in the map, so listing each fails with permission
  // denied.
  for (int i = 0; i < 7; ++i) root.push_back({"/t/locked" + std::to_string(i), EntryKind::Folder});
  root.push_back({"/t/odd.kvr", EntryKind::Unreadable});
  root.push_back({"/t/what.kvr", EntryKind::Unknown});
  root.push_back({"/t/fine.kvr", EntryKind::File});
  auto report = scan_library_report("/t", true, fake.lister());
  // Five texts that name a folder, then one that counts what is left. The loop makes seven locked
  // folders, so locked5 and locked6 are no longer named. Neither odd.kvr nor what.kvr may turn up
  // as a path, although both have the right extension.
  ASSERT_EQ(report.problems.size(), 6u);
  EXPECT_EQ(report.problems[0], "Skipped /t/locked0: Permission denied");
  EXPECT_EQ(report.problems[4], "Skipped /t/locked4: Permission denied");
  EXPECT_EQ(report.problems[5], "3 more item(s) in /t could not be read.");
  EXPECT_EQ(report.paths, std::vector<fs::path>{"/t/fine.kvr"});
}

TEST(Scan, StopsAtFiveHundredAfterListingASubfolderToItsEnd) {
  FakeFolders fake;
  auto& root = fake.folders["/t"];
  // Starting at 1000 gives all numbers four digits, so sorting as text keeps them in numeric
  // order.
  for (int i = 0; i < 499; ++i)
    root.push_back({"/t/f" + std::to_string(1000 + i) + ".kvr", EntryKind::File});
  root.push_back({"/t/sub", EntryKind::Folder});
  // Adding this key leaves the root reference valid, because std::map never moves its elements;
  // root is used again below.
  auto& sub = fake.folders["/t/sub"];
  for (int i = 0; i < 3; ++i)
    sub.push_back({"/t/sub/" + std::to_string(i) + ".kvr", EntryKind::File});
  root.push_back({"/t/late.kvr", EntryKind::File});
  auto report = scan_library_report("/t", false, fake.lister());
  // The 499 files and the 3 in the subfolder make 502, and the sorted list is cut to 500. The
  // names f1000 to f1498 fill the first 499 places and sub/0.kvr takes the last, so sub/1.kvr and
  // sub/2.kvr fall away.
  ASSERT_EQ(report.paths.size(), MAX_SCANNED_PATHS);
  EXPECT_EQ(report.paths.front(), "/t/f1000.kvr");
  EXPECT_EQ(report.paths.back(), "/t/sub/0.kvr");  // sorted, then cut
  // By name late.kvr would sort before everything in sub and so survive the cut. Its absence shows
  // that the scan had stopped before reaching it.
  EXPECT_TRUE(std::ranges::find(report.paths, fs::path("/t/late.kvr")) == report.paths.end());
}

TEST(Scan, TheDefaultFoldersTogether) {
  kvr_test::TempDir dir;
  touch_file(dir.path() / "Kivora" / "b.kvr");
  touch_file(dir.path() / "Osmerine" / "a.osmr");
  EXPECT_EQ(legacy_library(dir.path()), dir.path() / "Osmerine");
  auto report = scan_default_libraries(dir.path());
  EXPECT_EQ(report.paths, (std::vector<fs::path>{dir.path() / "Kivora" / "b.kvr",
                                                 dir.path() / "Osmerine" / "a.osmr"}));
  // The older folder is reported only while it exists, so removing it turns the answer into
  // nullopt.
  fs::remove_all(dir.path() / "Osmerine");
  EXPECT_EQ(legacy_library(dir.path()), std::nullopt);
}

TEST(BrowserEntries, RecentFirstThenFoundTreesOnce) {
  kvr_test::TempDir dir;
  const auto tree = dir.path() / "Smith.kvr";
  touch_file(tree);
  // Differs from the other tree in letter case only, which needs a file system that tells the two
  // names apart.
  touch_file(dir.path() / "smith.kvr");
  fs::create_symlink(tree, dir.path() / "alias.kvr");
  const std::vector<recent::RecentTreeEntry> recent = {{tree.string(), "The Smiths", true, 10},
                                                       {"/gone/Lost.kvr", "", true, std::nullopt}};
  // The first two lead to the tree that is already in the recent list, so from three found paths
  // only smith.kvr adds an entry.
  const std::vector<fs::path> found = {dir.path() / "alias.kvr", tree, dir.path() / "smith.kvr"};
  // The open tree is given through its link, and the entry with the real path must still be marked
  // as open.
  auto entries = browser_entries(recent, found, (dir.path() / "alias.kvr").string());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "The Smiths");
  EXPECT_EQ(entries[0].folder, dir.path().string());
  EXPECT_TRUE(entries[0].exists && entries[0].recent && entries[0].open);
  EXPECT_EQ(entries[0].size, 1u);
  EXPECT_TRUE(entries[0].modified.has_value());
  EXPECT_EQ(entries[0].opened_at, 10u);
  // A recent tree whose file is gone stays listed, with exists false and no size or times. Its
  // stored name is empty, so the file name without extension, "Lost", is shown.
  EXPECT_EQ(entries[1], (BrowserEntry{"/gone/Lost.kvr", "Lost", "/gone", false, std::nullopt,
                                      std::nullopt, std::nullopt, true, false}));
  // The link and the same text are the recent tree; another letter case is another file.
  EXPECT_EQ(entries[2].path, (dir.path() / "smith.kvr").string());
  EXPECT_EQ(entries[2].name, "smith");
  EXPECT_FALSE(entries[2].recent || entries[2].open);
  std::string out;
  append_json(out, BrowserListing{"/t", {entries[1]}, {"p"}});
  EXPECT_EQ(out,
            R"({"folder":"/t","entries":[{"path":"/gone/Lost.kvr","name":"Lost","folder":"/gone",)"
            R"("exists":false,"size":null,"modified":null,"opened_at":null,"recent":true,)"
            R"("open":false}],"problems":["p"]})");
}

TEST(MissingMediaItems, KeepsTheItemsWithoutARegularFile) {
  kvr_test::TempDir dir;
  const auto& folder = dir.path();
  touch_file(folder / "present.jpg");
  fs::create_directory(folder / "now a folder.jpg");
  fs::create_symlink(folder / "nothing.jpg", folder / "dangling.jpg");
  fs::create_symlink(folder / "present.jpg", folder / "link.jpg");
  touch_file(folder / "abs.jpg");
  // Item 5 counts as present because its link ends at a regular file, while the link of item 4
  // ends nowhere. Item 7 is built with an explicit length of 13 to keep the zero byte; cut at that
  // byte it would read "present.jpg" and wrongly be found. Item 8 is absolute and does not depend
  // on the folder.
  std::vector<MediaItem> items = {
      {1, "missing.jpg", "g1"},
      {2, "present.jpg", "g2"},
      {3, "now a folder.jpg", "g3"},
      {4, "dangling.jpg", "g4"},
      {5, "link.jpg", "g5"},
      {6, "", "g6"},
      {7, std::string("present.jpg\0x", 13), "g7"},
      {8, (folder / "abs.jpg").string(), "g8"},
      {9, "Present.jpg", "g9"},
  };
  // The call below removes the items it finds from the vector it is given, so a full copy is kept
  // for the second run.
  std::vector<MediaItem> all = items;
  missing_media_items(folder.string(), items);
  std::vector<std::int64_t> ids;
  for (const auto& item : items) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 4, 6, 7, 9}));
  EXPECT_EQ(items[0], all[0]);
  missing_media_items("/elsewhere", all);
  EXPECT_EQ(all.size(), 8u);  // only the absolute path is found
}

// --- The commands, through the handler -------------------------------------------------------

using test_calls::call;

// Adds the quotes of a JSON string but escapes nothing, so it suits paths without quotes or
// backslashes.
std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

TEST(DocumentCommands, AnswerThroughTheHandler) {
  kvr_test::TempDir dir;
  AppState state;
  // The spaces and the newline around the folder must not reach the answer below.
  ASSERT_TRUE(state.recent.lock()->set_user_preferences(
      {{"general.defaultTreeFolder", "  " + dir.path().string() + " \n"}}));
  EXPECT_EQ(call(state, "default_tree_path", R"({"name":"Smith"})"),
            (Answer{true, quoted(dir.path() / "Smith" / "Smith.kvr")}));
  EXPECT_EQ(call(state, "document_paths", "{}"), (Answer{false, "no tree is open"}));
  *state.registry.document("main").path.lock() = "/trees/A/A.kvr";
  // Nothing here creates /trees/A, so the paths follow from the document's path alone.
  auto paths = call(state, "document_paths", "{}");
  EXPECT_TRUE(paths.ok);
  EXPECT_TRUE(paths.text.starts_with(R"({"folder":"/trees/A","media":"/trees/A/media",)"));

  touch_file(dir.path() / "here.kvr");
  // The file exists and the path to it is right from the working directory, yet a relative path
  // gets the same answer as a missing file.
  const std::string relative = fs::relative(dir.path() / "here.kvr").string();
  EXPECT_EQ(call(state, "reveal_path", R"({"path":""})"), (Answer{false, " could not be found."}));
  EXPECT_EQ(call(state, "reveal_path", "{\"path\":\"" + relative + "\"}"),
            (Answer{false, relative + " could not be found."}));
  EXPECT_EQ(call(state, "reveal_path", R"({"path":"/no/such/file"})"),
            (Answer{false, "/no/such/file could not be found."}));
  // This has to come last: from here on, a command that needs the recent state answers with an
  // error.
  state.recent.poison();
  EXPECT_EQ(call(state, "default_tree_path", R"({"name":"x"})"), (Answer{false, "state poisoned"}));
}

TEST(DocumentCommands, TheDefaultTreeFolderIsInDocuments) {
  kvr_test::TempDir dir;
  // The values are copied into strings because a later setenv may invalidate what getenv returned.
  const char* saved_home = std::getenv("HOME");
  const std::string home = saved_home ? saved_home : "";
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const std::string config = saved_config ? saved_config : "";
  setenv("HOME", dir.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  AppState state;
  // A folder of nothing but spaces counts as not set, so the default below the documents folder
  // applies.
  ASSERT_TRUE(state.recent.lock()->set_user_preferences({{"general.defaultTreeFolder", "  "}}));
  EXPECT_EQ(call(state, "default_tree_path", R"({"name":""})"),
            (Answer{true, quoted(dir.path() / "Documents" / "Kivora" / "Untitled Tree" /
                                 "Untitled Tree.kvr")}));
  fs::create_directories(dir.path() / "config");
  // The stream is a temporary and closes with this statement, so the file is on disk before
  // documents_folder reads it. The $HOME in the entry must be expanded to the temporary folder.
  std::ofstream(dir.path() / "config" / "user-dirs.dirs")
      << "# x\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(documents_folder(), dir.path() / "Dokumente");
  setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(app_data_folder(), fs::path("/data/org.kivtree.app"));
  setenv("XDG_DATA_HOME", "relative", 1);  // the XDG rules ignore a relative one
  EXPECT_EQ(app_data_folder(), dir.path() / ".local" / "share" / "org.kivtree.app");
  unsetenv("XDG_DATA_HOME");
  // With neither variable left there is no base for any default folder, so the function returns
  // nothing and the command reports an error.
  unsetenv("HOME");
  EXPECT_EQ(app_data_folder(), std::nullopt);
  EXPECT_EQ(call(state, "default_tree_path", R"({"name":"x"})"), (Answer{false, "unknown path"}));
  if (saved_home) setenv("HOME", home.c_str(), 1);
  // A variable that was unset before must be unset again rather than set to an empty text. HOME
  // needs no such branch, as it is already unset here.
  if (saved_config) {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
