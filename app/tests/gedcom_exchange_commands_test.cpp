/*
 * Runs the GEDCOM import, merge, preview and export commands and checks their answers, the files
 * they write and two separate records: the reported events read with events(), and the window
 * events and titles kept by t.app. Commands that must overlap go through start(), which gives back
 * a future, so a test can hold a lock or begin a second command meanwhile. The main concern is
 * that a long command stays with the window that called it, whichever window acts in the meantime.
 */
#include "trees/gedcom_exchange_commands.hpp"

#include <gtest/gtest.h>

#include "long_commands.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::test_calls;
using Json = nlohmann::json;
namespace fs = std::filesystem;

using GedcomExchange = LongCommands;

// text_arg gives only the name and value, so the braces are added here.
std::string path_payload(const fs::path& path) {
  return "{" + text_arg("path", path.string()) + "}";
}

TEST_F(GedcomExchange, FailuresBeforeTheTreeWork) {
  KVR_REQUIRE_TESTDATA(data);
  const std::string sample = path_payload(gedcom_file(data, "gedcom7/minimal70.ged"));
  EXPECT_EQ(t.run("main", "merge_gedcom", "{}"),
            (Answer{false,
                    "invalid args `path` for command `merge_gedcom`: command merge_gedcom missing "
                    "required key path"}));
  EXPECT_EQ(t.run("main", "export_gedcom", R"({"path":"x.ged","version":7,"options":{}})").text,
            "invalid args `version` for command `export_gedcom`: invalid type: integer `7`, "
            "expected a string");
  // Has to be checked here, because the calls that follow do report events.
  EXPECT_TRUE(no_events()) << "an argument failure sends nothing";
  EXPECT_EQ(t.run("tree-2", "merge_gedcom", sample), (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-2", "import_gedcom", sample), (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-2", "preview_export", R"({"options":{}})"),
            (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-2", "export_gedcom", R"({"path":"x.ged","version":"7","options":{}})"),
            (Answer{false, "no tree is open"}));
  // The merge and the import are the two failures reported, in the order they were called.
  auto sent = events(2);
  ASSERT_EQ(sent.size(), 2u);
  // The version is known although no tree is open, so the file was looked at before the command
  // gave up.
  EXPECT_EQ(sent[0], (Json{{"event", "gedcom_import_failed"},
                           {"properties", {{"how", "merge"}, {"gedcom_version", "7.0"}}}}));
  EXPECT_EQ(sent[1]["properties"]["how"], "import");
}

TEST_F(GedcomExchange, AMergeRetitlesTheCallersWindowsNotTheLastInvokers) {
  KVR_REQUIRE_TESTDATA(data);
  ASSERT_TRUE(t.run("tree-3", "new_tree", t.path_arg("Other.kvr")).ok);
  t.app.clear();
  // Declared outside the block so that get() runs after the lock is released. Waiting inside would
  // hang: the merge needs the tree that the block holds.
  std::future<Answer> merged;
  {
    // The merge waits for main's tree while tree-3 becomes the last window to invoke.
    windows::InvokingLabel holder("main");
    auto held = windows::lock_document(t.state.store);
    merged = start(t.state, "merge_gedcom", path_payload(gedcom_file(data, "misc/bronte.ged")),
                   &t.app, "main");
    // Works on another tree, so the held lock does not stop it, and it leaves tree-3 as the latest
    // window to have invoked a command.
    ASSERT_TRUE(t.run("tree-3", "ui_setting_get", R"({"name":"x"})").ok);
  }
  const Answer answer = merged.get();
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_TRUE(Json::parse(answer.text)["individuals"].get<int>() > 0);
  // Had the merge asked for the latest invoker when it finished, the title and the event would
  // name tree-3.
  EXPECT_EQ(t.app.titles(),
            (std::vector<std::pair<std::string, std::string>>{{"main", "Tree \u2014 Kivora"}}));
  EXPECT_EQ(t.app.events(),
            (std::vector<HeadlessApp::Event>{{"tree-changed", R"({"windows":["main"]})"}}));
  // The whole merge is one undo step in main's tree, and the other tree has none.
  EXPECT_EQ(t.run("main", "history_depth").text, "[1,0]");
  EXPECT_EQ(t.run("tree-3", "history_depth").text, "[0,0]");
}

TEST_F(GedcomExchange, OnlySevenOrSevenPointZeroExportsGedcom7) {
  KVR_REQUIRE_TESTDATA(data);
  ASSERT_TRUE(
      t.run("main", "import_gedcom", path_payload(gedcom_file(data, "misc/bronte.ged"))).ok);
  t.app.clear();
  // The version is compared as exact text. A trailing space, a further digit group or an empty
  // string all fall back to 5.5.1 without an error.
  const std::pair<const char*, const char*> cases[] = {
      {"7", "7.0"},     {"7.0", "7.0"},    {"5.5.1", "5.5.1"}, {"", "5.5.1"},
      {"7.1", "5.5.1"}, {"7.0 ", "5.5.1"}, {"7.0.1", "5.5.1"},
  };
  int n = 0;
  for (const auto& [version, written] : cases) {
    // The folder does not exist before the first pass, so the export has to create it. Each pass
    // needs a new number, because an existing file is refused.
    const fs::path out = t.dir.path() / "new folder" / (std::to_string(++n) + ".ged");
    const Answer answer = t.run("main", "export_gedcom",
                                "{" + text_arg("path", out.string()) + "," +
                                    text_arg("version", version) + R"(,"options":{}})");
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_NE(kvr_test::read_file(out).find(std::string("2 VERS ") + written), std::string::npos)
        << version;
  }
  // One import and seven exports make eight events, which is why case i is found at i + 1.
  auto sent = events(1 + std::size(cases));  // the import's event first
  ASSERT_EQ(sent.size(), 1 + std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(sent[i + 1]["event"], "gedcom_exported");
    EXPECT_EQ(sent[i + 1]["properties"]["gedcom_version"], cases[i].second);
    EXPECT_GT(sent[i + 1]["properties"]["people"].get<int>(), 0);
  }
  EXPECT_TRUE(t.app.events().empty()) << "an export changes nothing";

  const fs::path first = t.dir.path() / "new folder" / "1.ged";
  const std::string before = kvr_test::read_file(first);
  // The first export's path is used again. The refusal must also leave the old file as it was, so
  // its content is compared afterwards.
  const Answer again =
      t.run("main", "export_gedcom",
            "{" + text_arg("path", first.string()) + R"(,"version":"7","options":{}})");
  EXPECT_EQ(again, (Answer{false, "cannot create " + first.string() +
                                      ": a file with that name already exists; choose a new "
                                      "path"}));
  EXPECT_EQ(kvr_test::read_file(first), before);
}

TEST_F(GedcomExchange, TwoWindowsExportingAtOnceExportTheirOwnTrees) {
  KVR_REQUIRE_TESTDATA(data);
  ASSERT_TRUE(t.run("tree-3", "new_tree", t.path_arg("Other.kvr")).ok);
  ASSERT_TRUE(
      t.run("main", "import_gedcom", path_payload(gedcom_file(data, "misc/bronte.ged"))).ok);
  ASSERT_TRUE(
      t.run("tree-3", "import_gedcom", path_payload(gedcom_file(data, "gedcom7/remarriage1.ged")))
          .ok);
  // Starts an export for the given window without waiting and names the file after it, so the two
  // outputs cannot collide.
  auto export_from = [&](std::string_view label) {
    const fs::path out = t.dir.path() / (std::string(label) + ".ged");
    return start(t.state, "export_gedcom",
                 "{" + text_arg("path", out.string()) + R"(,"version":"7","options":{}})", &t.app,
                 label);
  };
  // Both are started before either result is fetched; calling get() in between would run them one
  // after the other.
  auto main_export = export_from("main");
  auto other_export = export_from("tree-3");
  const Json from_main = Json::parse(main_export.get().text);
  const Json from_other = Json::parse(other_export.get().text);
  // Gives the expected number of people in the tree of tree-3 without writing a file.
  const Json preview = Json::parse(t.run("tree-3", "preview_export", R"({"options":{}})").text);
  EXPECT_EQ(from_other["individuals"], preview["individuals"]);
  // The two samples differ in their number of people, so an export of the wrong tree would show
  // here.
  EXPECT_NE(from_main["individuals"], from_other["individuals"]);
  EXPECT_EQ(from_main["path"], (t.dir.path() / "main.ged").string());
}

}  // namespace
