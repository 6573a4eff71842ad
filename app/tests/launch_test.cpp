/*
 * Drives start-up and run events through a fake shell, on a temporary folder that each Launch
 * makes for itself. A test first arranges tree files and the stored recent list, then calls setup
 * or sends events, and reads the outcome from the window registry, the windows and events the
 * shell recorded, and the pending start-up message. Documents that arrive before setup wait for
 * it, while later ones are opened at once, so the order of these calls decides what a test checks.
 */
#include "run/launch.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/app_state.hpp"
#include "fake_shell.hpp"
#include "kvr_test/testdata.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/tree_life_cycle.hpp"
#include "trees/tree_windows.hpp"

namespace {

using namespace kivora_app;
using test_shell::FakeShell;
using Labels = std::vector<std::string>;
namespace fs = std::filesystem;

// The order of the members matters: the shell is built with the address of the state, so the state
// must be declared before it. Members are destroyed in reverse, so the folder is still there while
// the shell and the state go.
struct Launch {
  kvr_test::TempDir dir;
  AppState state;
  FakeShell shell{&state};

  Launch() { shell.open("main"); }
  fs::path data() const { return dir.path() / "data"; }
  // Makes a new tree named after the file's stem, so "a.kvr" holds a tree "a". The store is closed
  // again before the path is returned, leaving the program to open the file for itself.
  std::string tree(std::string_view file) {
    fs::path path = dir.path() / file;
    auto store = kvr_store::Store::create_kvr(path, fs::path(file).stem().string());
    EXPECT_TRUE(store);
    EXPECT_TRUE(kvr_store::Store::close_kvr(std::move(*store)));
    return path.string();
  }
  // The recent list as a former run left it, newest first.
  void recent(std::string_view path, std::string_view name, bool reopen = true) {
    // data() only names a folder, and setup has not run yet, so the folder is made here before the
    // list is written into it.
    fs::create_directories(data());
    recent::RecentStore store = recent::RecentStore::load(data());
    store.touch(path, name);
    // The preferences are saved as a whole, so they are read back and one field changed; the
    // others keep their values.
    auto preferences = store.preferences();
    preferences.reopen_last_tree = reopen;
    ASSERT_TRUE(store.set_preferences(preferences));
  }
  // The program's name is put in front, as in a real argument list, so tests pass just what
  // follows it.
  void setup(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), "kivora");
    run::setup(shell, {std::move(arguments), data()});
  }
  // Reading the message also takes it: a second call gives nullopt. Keep the value if it is needed
  // twice.
  std::optional<std::string> message() { return commands::startup_error(state); }
  // Copies the path out while the lock is held. An empty result means that the window has no tree
  // open.
  std::optional<std::string> path_in(std::string_view label) {
    return *state.registry.document(label).path.lock();
  }
  // Nothing is percent-encoded here, so the path must be free of characters that need it. A test
  // that wants an encoded byte appends it to the result.
  std::string url(const std::string& path) { return "file://" + path; }
};

TEST(Setup, FirstStartOpensNothing) {
  Launch l;
  l.setup();
  EXPECT_TRUE(*l.state.ready.lock());
  EXPECT_EQ(l.message(), std::nullopt);
  EXPECT_EQ(l.path_in("main"), std::nullopt);
  EXPECT_EQ(l.shell.tasks, 0);  // update checks are off by default
}

// What an export killed part-way left in the program's own folder goes at start-up.
TEST(Setup, StartUpClearsPartialFilesOfKilledExports) {
  Launch l;
  fs::create_directories(l.data());
  const fs::path left = l.data() / ".kivora-export-0123abcd-4567-89ef-0123-456789abcdef.partial";
  std::ofstream(left) << "partial";
  l.setup();
  EXPECT_FALSE(fs::exists(left));
}

TEST(Setup, OnlyTheFirstTreeArgumentCounts) {
  Launch l;
  const auto first = l.tree("First.KVR");
  const auto second = l.tree("second.kvr");
  // The first four arguments are passed over without a message: an option, another file type, a
  // name with .kvr in the middle, and a bare ".kvr" with nothing before the dot. "First.KVR" is
  // taken although its ending is in capitals.
  l.setup({"--automation", "notes.ged", "x.kvr.bak", ".kvr", first, second});
  EXPECT_EQ(l.message(), std::nullopt);
  EXPECT_EQ(l.path_in("main"), first);
  EXPECT_EQ(l.shell.windows["main"].title, "First \u2014 Kivora");
}

TEST(Setup, LaunchMessagesAreExact) {
  struct Case {
    const char* name;
    std::function<void(Launch&)> arrange;
    std::vector<std::string> arguments;
    std::string expected;  // "{}" stands for the missing path
  };
  // The expected texts are compared as beginnings, so a case can stop where the system's own
  // wording starts. The first two cases share one argument, and the second pins that wording as
  // well.
  const std::vector<Case> cases = {
      {"missing argument", [](Launch&) {}, {"none.kvr"}, "Could not open none.kvr: "},
      {"missing argument, said plainly",
       [](Launch&) {},
       {"none.kvr"},
       "Could not open none.kvr: No such file or directory (os error 2)"},
      {"recent tree gone, named",
       [](Launch& l) { l.recent((l.dir.path() / "gone.kvr").string(), "Smith"); },
       {},
       "The tree you last worked on, \u201cSmith\u201d, could not be found at {}. It may have "
       "been moved, renamed or deleted. Open it from its new location, or choose another tree."},
      {"recent tree is a folder, unnamed",
       [](Launch& l) {
         // A folder at the recorded path counts as a tree not found. As the stored name is empty,
         // the path stands in for it, which is why the expected text has "{}" twice.
         fs::create_directories(l.dir.path() / "gone.kvr");
         l.recent((l.dir.path() / "gone.kvr").string(), "");
       },
       {},
       "The tree you last worked on, \u201c{}\u201d, could not be found at {}. It may have been "
       "moved, renamed or deleted. Open it from its new location, or choose another tree."},
      {"recent tree unreadable",
       [](Launch& l) {
         // This file exists but holds no tree, so another message is due: it gives the path and
         // leaves out the name "Smith".
         std::ofstream(l.dir.path() / "gone.kvr") << "not a tree";
         l.recent((l.dir.path() / "gone.kvr").string(), "Smith");
       },
       {},
       "The tree you last worked on could not be reopened ({}): "},
      {"not UTF-8",
       [](Launch&) {},
       {"bad\xff.kvr"},
       "Could not open bad\uFFFD.kvr: the name is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    // A new Launch for each case keeps the recent list and the message of one case out of the
    // next.
    Launch l;
    c.arrange(l);
    l.setup(c.arguments);
    auto message = l.message().value_or("(none)");
    std::string expected = c.expected;
    const std::string gone = (l.dir.path() / "gone.kvr").string();
    // The search starts from the beginning after each replacement, so it ends only because the
    // path itself contains no "{}".
    for (auto at = expected.find("{}"); at != std::string::npos; at = expected.find("{}"))
      expected.replace(at, 2, gone);
    EXPECT_TRUE(message.starts_with(expected)) << c.name << ": " << message;
    EXPECT_EQ(l.path_in("main"), std::nullopt) << c.name;
    EXPECT_EQ(l.message(), std::nullopt) << "taken once";
  }
}

TEST(Setup, ReopensTheRecentTreeUnlessSwitchedOff) {
  Launch on;
  on.recent(on.tree("smith.kvr"), "smith");
  on.setup();
  EXPECT_EQ(on.path_in("main"), (on.dir.path() / "smith.kvr").string());
  EXPECT_EQ(on.message(), std::nullopt);

  Launch off;
  // The recorded tree does not exist, so an attempt to reopen it would leave a message. Having
  // none shows that the preference was heeded before the path was tried.
  off.recent((off.dir.path() / "gone.kvr").string(), "Smith", false);
  off.setup();
  EXPECT_EQ(off.message(), std::nullopt);
}

TEST(Setup, SetsTheConsentFlagsAndStartsTheUpdateCheck) {
  Launch l;
  fs::create_directories(l.data());
  auto store = recent::RecentStore::load(l.data());
  ASSERT_TRUE(store.set_preferences({.check_for_updates = true, .send_crash_reports = true}));
  l.shell.run_tasks = false;  // the check waits five seconds before it starts
  l.setup();
  EXPECT_EQ(l.shell.tasks, 1);
  EXPECT_FALSE(telemetry::usage_consent());
  EXPECT_TRUE(telemetry::crash_consent());
  // The consent flags belong to the process and outlive this Launch, so they are switched off
  // again for the tests that follow.
  telemetry::set_consents(false, false);
}

TEST(RunEvents, DocumentsBeforeSetupWaitForIt) {
  Launch l;
  const auto a = l.tree("a.kvr");
  const auto b = l.tree("b.kvr");
  const auto c = l.tree("c.kvr");
  run::on_run_event(l.shell, run::Opened{{l.url(a), l.url(b)}});
  // The http address is skipped, which makes b the first usable path. This event takes the place
  // of the earlier one, and of its paths just b is opened: a gets no window of its own.
  run::on_run_event(l.shell, run::Opened{{"http://x/y.kvr", l.url(b), l.url(a)}});
  l.setup({c});
  EXPECT_EQ(l.path_in("main"), b);  // the later event's first path, ahead of the argument
  EXPECT_EQ(l.state.registry.labels(), (Labels{"main"}));

  Launch failing;
  run::on_run_event(failing.shell, run::Opened{{failing.url(failing.dir.path() / "none.kvr")}});
  failing.setup();
  EXPECT_TRUE(failing.message().value_or("").starts_with("Could not open "));
}

TEST(RunEvents, HandedOverDocumentsFindTheirWindow) {
  Launch l;
  l.setup();
  // Focus decides which window is offered the first document, so the test sets it by hand.
  l.shell.windows["main"].focused = true;
  const auto a = l.tree("a.kvr");
  const auto b = l.tree("b.kvr");
  const auto c = l.tree("c.kvr");
  run::on_run_event(l.shell, run::Opened{{l.url(a), l.url(b)}});
  EXPECT_EQ(l.path_in("main"), a);  // the empty focused window takes the first
  EXPECT_EQ(l.path_in("tree-1"), b);
  EXPECT_EQ(l.shell.windows["tree-1"].title, "b \u2014 Kivora");

  // Focus is taken away first, so finding a focused window below can only be the work of the
  // event.
  l.shell.windows["main"].focused = false;
  run::on_run_event(l.shell, run::Opened{{l.url(b)}});
  EXPECT_TRUE(l.shell.windows["tree-1"].focused);  // already shown: brought to the front
  EXPECT_EQ(l.state.registry.labels(), (Labels{"main", "tree-1"}));

  const auto none = (l.dir.path() / "none.kvr").string();
  run::on_run_event(l.shell, run::Opened{{l.url(none), l.url(c)}});
  // The new window is "tree-3" although no "tree-2" is listed: numbers can be skipped, so a label
  // does not tell how many windows there are.
  EXPECT_EQ(l.state.registry.labels(), (Labels{"main", "tree-1", "tree-3"}));
  EXPECT_EQ(l.path_in("tree-3"), c);
  EXPECT_EQ(l.message(), std::nullopt);  // cleared by the later success
  // The success of c cleared the stored message, but the failure of the first path had already
  // been sent out as an event.
  auto names = l.shell.event_names();
  EXPECT_NE(std::ranges::find(names, "open-error"), names.end());
}

TEST(RunEvents, ANameThatIsNotUtf8IsReportedNotOpenedUnderAnother) {
  Launch l;
  l.setup();
  std::ofstream(l.dir.path() / "bad\uFFFD.kvr") << "";  // what a lossy reading would open
  // "%FF" decodes to a byte that UTF-8 never contains. Shown with U+FFFD in its place, the name
  // equals that of the file made above, so opening the shown name would open the wrong file.
  run::on_run_event(l.shell, run::Opened{{l.url(l.dir.path() / "bad") + "%FF.kvr"}});
  const std::string message = "Could not open " + (l.dir.path() / "bad\uFFFD.kvr").string() +
                              ": the name is not valid UTF-8";
  ASSERT_FALSE(l.shell.events.empty());
  EXPECT_EQ(l.shell.events.back().name, "open-error");
  EXPECT_EQ(l.message(), message);
  EXPECT_TRUE(l.state.registry.labels().empty());  // nothing was opened anywhere
}

TEST(RunEvents, ClosingTheLastWindowKeepsTheProcessAndReopenMakesOne) {
  Launch l;
  l.setup();
  ASSERT_TRUE(windows::open_tree_in_window("main", l.tree("a.kvr"), l.shell));
  // The shell's window goes before the event is sent, since the event tells of a window already
  // destroyed.
  l.shell.windows.clear();
  run::on_run_event(l.shell, run::WindowDestroyed{"main"});
  EXPECT_TRUE(l.state.registry.labels().empty());

  bool prevented = false;
  // What counts is whether a code is present, not its value: without one the exit is prevented,
  // while code 0 lets the process end.
  run::on_run_event(l.shell, run::ExitRequested{std::nullopt, [&] { prevented = true; }});
  EXPECT_TRUE(prevented);
  prevented = false;
  run::on_run_event(l.shell, run::ExitRequested{0, [&] { prevented = true; }});
  EXPECT_FALSE(prevented);

  l.shell.events.clear();
  // Both Reopen events carry the same false, yet just the first makes a window, so that flag alone
  // does not decide.
  run::on_run_event(l.shell, run::Reopen{false});
  EXPECT_EQ(l.state.registry.labels(), (Labels{"tree-1"}));
  EXPECT_TRUE(l.shell.windows.contains("tree-1"));
  EXPECT_EQ(l.shell.event_names(), (Labels{"windows-changed"}));
  run::on_run_event(l.shell, run::Reopen{false});  // a window exists: nothing
  EXPECT_EQ(l.state.registry.labels(), (Labels{"tree-1"}));
}

TEST(RunEvents, FocusAndDestructionReachTheMenu) {
  Launch l;
  l.shell.open("tree-1");
  run::on_run_event(l.shell, run::WindowFocus{"tree-1", true});
  // The loss of focus in "main" arrives after "tree-1" has gained it, and must not clear the newer
  // entry.
  run::on_run_event(l.shell, run::WindowFocus{"main", false});
  EXPECT_EQ(l.shell.menus.focused(), "tree-1");
  // Gives "tree-1" a menu of its own, so that there is something for the destruction to remove.
  menu::set_native_menu({}, "tree-1", l.shell);
  l.shell.windows.erase("tree-1");
  run::on_run_event(l.shell, run::WindowDestroyed{"tree-1"});
  EXPECT_FALSE(l.shell.menus.menus.lock()->contains("tree-1"));
}

}  // namespace
