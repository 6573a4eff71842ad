/*
 * Runs choose_path, choose_folder and choose_tree_path with scripted dialogs in place of the
 * desktop's and checks both ends: what the dialog was asked, and what the caller was told. The
 * fixture hangs FakeDialogs on a FakeShell, run() passes that shell with each command, and last()
 * reads back the newest request. Each fixture test has its own home folder, because the tree
 * dialogs look for their start folder there. The last test stands apart and checks only how an
 * extension becomes a filter pattern.
 */
#include "commands/file_dialogs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "command_call.hpp"
#include "fake_shell.hpp"
#include "kvr_test/testdata.hpp"
#include "platform/file_dialogs.hpp"

namespace {

using namespace kivora_app;
using dialogs::DialogMode;
using dialogs::DialogRequest;
using dialogs::FileFilter;
namespace fs = std::filesystem;

// Answers each dialog with the next scripted answer (cancel when none is left) and keeps what
// it was asked.
class FakeDialogs final : public dialogs::FileDialogs {
 public:
  // The request is kept before the answer is chosen, so a cancelled dialog can be inspected too.
  // The lock lets commands on different threads call this, but the tests read the members without
  // it, so they must wait until run() has returned.
  dialogs::DialogAnswer show(const DialogRequest& request) override {
    std::lock_guard lock(mutex_);
    requests.push_back(request);
    if (answers.empty()) return std::optional<fs::path>();
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  // Used from the front. A path is a choice, an empty optional is a cancel, and an unexpected
  // holds the sentence of a dialog that failed.
  std::deque<dialogs::DialogAnswer> answers;
  std::vector<DialogRequest> requests;

 private:
  std::mutex mutex_;
};

// A home of its own, with the desktop's folder settings out of the way.
class DialogCommands : public ::testing::Test {
 protected:
  // The old values must be saved before they are overwritten. An unset variable is kept as
  // nullopt, so that TearDown can tell it from one set to an empty string.
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    shell.dialogs = &fake;
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a variable left changed would reach the
    // tests that run next. One that was unset is removed again, not set to empty.
    for (const auto& [name, value] : saved_) {
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
  }
  Answer run(std::string_view command, std::string_view payload) {
    return test_calls::call(state, command, payload, &shell);
  }
  // Call it only after a dialog was shown; back() on an empty vector is undefined.
  DialogRequest last() const { return fake.requests.back(); }
  fs::path make_folder(const fs::path& relative) {
    fs::create_directories(dir.path() / relative);
    return dir.path() / relative;
  }

  // Members are destroyed in reverse order, so the folder outlives the state that may use it. The
  // shell takes the state's address and therefore comes after it; the fake is attached in SetUp,
  // when all of them exist.
  kvr_test::TempDir dir;
  AppState state;
  test_shell::FakeShell shell{&state};
  FakeDialogs fake;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Quotes and escapes a path, so that an expected answer can be compared as exact text.
std::string json_text(std::string_view text) {
  std::string out;
  kvr_core::json::append_string(out, text);
  return out;
}

TEST_F(DialogCommands, ChoosePathOffersTheKindsFilterAndSuggestsANameOnlyWhenSaving) {
  struct Case {
    const char* payload;
    DialogRequest request;
  };
  const std::vector<std::string> media = {"jpg",  "jpeg", "png", "gif", "bmp", "webp", "tif",
                                          "tiff", "heic", "jp2", "pdf", "txt", "doc",  "docx",
                                          "rtf",  "md",   "mp3", "mp4", "wav", "ogg"};
  // A request lists mode, filter, start folder and suggested name. Saving can offer fewer
  // extensions than opening: a tree opens as kvr or osmr but saves only as kvr. A default name is
  // dropped when opening. When saving, the tree kind turns Lee into Lee.kvr, while gedcom leaves
  // Lee bare and chart keeps its colon.
  const Case cases[] = {
      {R"({"kind":"backup","save":false,"defaultName":"x"})",
       {DialogMode::OpenFile, FileFilter{"backup", {"kvrb", "osmrb"}}, {}, {}}},
      {R"({"kind":"backup","save":true})",
       {DialogMode::SaveFile, FileFilter{"backup", {"kvrb"}}, {}, {}}},
      {R"({"kind":"tree","save":true,"defaultName":"Lee"})",
       {DialogMode::SaveFile, FileFilter{"tree", {"kvr"}}, {}, "Lee.kvr"}},
      {R"({"kind":"tree","save":false})",
       {DialogMode::OpenFile, FileFilter{"tree", {"kvr", "osmr"}}, {}, {}}},
      {R"({"kind":"gedcom","save":true,"defaultName":"Lee"})",
       {DialogMode::SaveFile, FileFilter{"gedcom", {"ged", "gedcom"}}, {}, "Lee"}},
      {R"({"kind":"migration","save":false,"defaultName":null})",
       {DialogMode::OpenFile, FileFilter{"migration", {"ged", "gedcom", "ftm", "ftmb"}}, {}, {}}},
      {R"({"kind":"chart","save":true,"defaultName":"Chart: 1.svg"})",
       {DialogMode::SaveFile, FileFilter{"chart", {"svg"}}, {}, "Chart: 1.svg"}},
      {R"({"kind":"media","save":false})",
       {DialogMode::OpenFile, FileFilter{"media", media}, {}, {}}},
  };
  for (const auto& c : cases) {
    // No answers are scripted, so each dialog is cancelled and the command answers null, which is
    // a success.
    EXPECT_EQ(run("choose_path", c.payload), (Answer{true, "null"})) << c.payload;
    EXPECT_EQ(last(), c.request) << c.payload;
  }
  // For these kinds the single extension is the kind's own name, asked of the filter function
  // directly.
  for (const char* kind : {"pdf", "csv", "png"}) {
    EXPECT_EQ(dialogs::path_filter(kind, true), (FileFilter{kind, {kind}}));
  }
}

TEST_F(DialogCommands, FailuresComeBeforeAnyDialog) {
  struct Case {
    const char* command;
    const char* payload;
    const char* failure;
  };
  // The kind is matched by exact letter case, so Tree is unknown; save has no default; and the
  // string "true" does not pass for a boolean.
  const Case cases[] = {
      {"choose_path", R"({"kind":"Tree","save":true})", "Unknown file category"},
      {"choose_path", R"({"kind":"tree"})",
       "invalid args `save` for command `choose_path`: command choose_path missing required key "
       "save"},
      {"choose_path", R"({"save":false})",
       "invalid args `kind` for command `choose_path`: command choose_path missing required key "
       "kind"},
      {"choose_tree_path", R"({"save":"true"})",
       "invalid args `save` for command `choose_tree_path`: invalid type: string \"true\", "
       "expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.command, c.payload), (Answer{false, c.failure})) << c.payload;
  }
  EXPECT_TRUE(fake.requests.empty());
}

TEST_F(DialogCommands, TheAnswerIsThePathNullOrASentence) {
  // The four commands below use these up in this order, so a call added between them would shift
  // the rest. The byte 0xff cannot occur in UTF-8, which makes the last name invalid.
  fake.answers = {
      std::optional<fs::path>("/home/a/Lee family.ged"),
      std::optional<fs::path>(),
      std::unexpected(std::string("The chosen location is not a file on this computer.")),
      std::optional<fs::path>("/home/a/Lee\xff.ged"),
  };
  EXPECT_EQ(run("choose_path", R"({"kind":"gedcom","save":false})"),
            (Answer{true, json_text("/home/a/Lee family.ged")}));
  EXPECT_EQ(run("choose_folder", "{}"), (Answer{true, "null"}));
  EXPECT_EQ(last(), (DialogRequest{DialogMode::PickFolder, {}, {}, {}}));
  EXPECT_EQ(run("choose_tree_path", R"({"save":false})"),
            (Answer{false, "The chosen location is not a file on this computer."}));
  // A name that is not UTF-8 would come back as another file's name.
  EXPECT_EQ(run("choose_path", R"({"kind":"gedcom","save":false})"),
            (Answer{false,
                    "The chosen name is not valid UTF-8, so it cannot be used. Rename the file or "
                    "folder, or choose another."}));
  // Without a dialog provider the command must answer with a failure instead of using the null
  // pointer.
  shell.dialogs = nullptr;
  EXPECT_FALSE(run("choose_folder", "{}").ok);
}

TEST_F(DialogCommands, ChooseTreePathStartsInTheLibraryOrTheFormerProductsFolder) {
  // Only the former product's folder exists at first. Opening starts there, but saving gets no
  // start folder, so new trees are not steered into it.
  const fs::path legacy = make_folder("Documents/Osmerine");
  EXPECT_EQ(run("choose_tree_path", R"({"save":false})"), (Answer{true, "null"}));
  EXPECT_EQ(last(),
            (DialogRequest{
                DialogMode::OpenFile, FileFilter{"Kivora tree", {"kvr", "osmr"}}, legacy, {}}));
  struct Case {
    const char* payload;
    std::optional<std::string> suggested;
  };
  // The old extension is replaced and kvr is recognised in capitals, so neither name ends up with
  // two extensions. A blank name passes through as it is, and a missing one suggests nothing.
  const Case names[] = {
      {R"({"save":true,"defaultName":"Old.osmr"})", "Old.kvr"},
      {R"({"save":true,"defaultName":"Lee.KVR"})", "Lee.KVR"},
      {R"({"save":true,"defaultName":"  "})", "  "},
      {R"({"save":true})", std::nullopt},
  };
  for (const auto& c : names) {
    EXPECT_EQ(run("choose_tree_path", c.payload), (Answer{true, "null"}));
    EXPECT_EQ(last(), (DialogRequest{DialogMode::SaveFile, FileFilter{"Kivora tree", {"kvr"}},
                                     std::nullopt, c.suggested}))
        << c.payload;
  }

  // Once the library folder exists it wins for both opening and saving, although the former folder
  // is still there.
  const fs::path library = make_folder("Documents/Kivora");
  EXPECT_EQ(dialogs::tree_start_folder(false, state), library);
  EXPECT_EQ(dialogs::tree_start_folder(true, state), library);

  // A chosen library folder that does not exist starts nowhere, Osmerine or not.
  std::string values = R"({"values":{"general.defaultTreeFolder":)";
  // append_string adds the quotes and escapes the path; the two braces added in the call close the
  // inner and the outer object.
  kvr_core::json::append_string(values, (dir.path() / "missing").string());
  ASSERT_TRUE(run("set_user_preferences", values + "}}").ok);
  EXPECT_EQ(dialogs::tree_start_folder(false, state), std::nullopt);
}

// Letters turn into a pair in brackets because the pattern itself is matched by exact case. A
// digit has no case and stays bare, as the 2 of jp2 shows.
TEST(GtkFileDialogs, FiltersMatchExtensionsInAnyLetterCase) {
  EXPECT_EQ(platform::any_case_pattern("ged"), "*.[gG][eE][dD]");
  EXPECT_EQ(platform::any_case_pattern("jp2"), "*.[jJ][pP]2");
}

}  // namespace
