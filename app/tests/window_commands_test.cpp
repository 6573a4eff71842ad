// The window, menu, usage and update commands as a page calls them.
#include <gtest/gtest.h>

#include "command_call.hpp"
#include "commands/app_state.hpp"
#include "fake_shell.hpp"

namespace {

using namespace kivora_app;
using test_shell::FakeShell;

// The shell is built from the address of state, so state has to be declared first: members are
// constructed in order and destroyed in reverse, which keeps state alive for the whole life of the
// shell.
struct Page {
  AppState state;
  FakeShell shell{&state};
  Page() { shell.open("main", true); }
  // Passes the page's own shell along, so what a command does to windows or menus can be read back
  // from p.shell afterwards.
  Answer run(std::string_view command, std::string_view payload = "{}") {
    return test_calls::call(state, command, payload, &shell);
  }
};

TEST(WindowCommands, RepliesOfTheCommandsWithoutFailures) {
  Page p;
  struct Case {
    const char* command;
    const char* payload;
    Answer answer;
  };
  // The rows run in this order on one Page, so each sees the state the earlier ones left. An
  // accepted call answers with JSON text, a refused one with the bare message, without quotes.
  const Case cases[] = {
      {"set_native_menu", R"({"menus":[]})", {true, "true"}},
      {"report_ui_error", R"({"message":"boom","stack":null})", {true, "null"}},
      {"report_ui_error", R"({"message":"boom"})", {true, "null"}},
      {"track_ui_event", R"({"name":"chart_exported"})", {true, "null"}},
      {"track_ui_event", R"({"name":"x","props":{"a":1}})", {true, "null"}},
      {"update_progress", R"([1,"raw"])", {true, "null"}},
      {"user_preferences", "{}", {true, "{}"}},
      {"close_all_windows", "{}", {true, "null"}},
      {"tree_file_info", R"({"treePath":"/x.kvr"})", {false, "no tree is open"}},
      {"focus_window", R"({"label":"tree-9"})", {false, "tree-9 is not open"}},
      {"answer_update_prompt",
       R"({"check":"true"})",
       {false,
        "invalid args `check` for command `answer_update_prompt`: invalid type: string "
        "\"true\", expected a boolean"}},
      {"set_native_menu",
       R"({"menus":[{"label":"File","items":[{"kind":"Item"}]}]})",
       {false,
        "invalid args `menus` for command `set_native_menu`: unknown variant `Item`, expected "
        "one of `separator`, `item`, `submenu`"}},
      {"report_ui_error",
       "{}",
       {false,
        "invalid args `message` for command `report_ui_error`: command report_ui_error missing "
        "required key message"}},
  };
  for (const auto& c : cases) EXPECT_EQ(p.run(c.command, c.payload), c.answer) << c.command;
  // Two rows send set_native_menu, yet one build is counted: the row refused for its unknown
  // variant adds none.
  EXPECT_EQ(p.shell.builds["main"], 1);  // the description that was read
}

TEST(WindowCommands, TheUpdateQuestionIsAskedOnceAndItsAnswerKept) {
  Page p;
  // Asking is itself what uses the question up: the second call answers false although no answer
  // was given in between, so the order of these two lines matters.
  EXPECT_EQ(p.run("update_prompt_needed"), (Answer{true, "true"}));
  EXPECT_EQ(p.run("update_prompt_needed"), (Answer{true, "false"}));
  // Without a data folder the answer cannot be written, but the switches change in memory.
  EXPECT_EQ(p.run("answer_update_prompt", R"({"check":true})"),
            (Answer{false, "no app-data directory"}));
  EXPECT_TRUE(p.state.recent.lock()->preferences().updates_prompted);
}

}  // namespace
