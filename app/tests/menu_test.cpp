/*
 * Follows a page's menu description from JSON to the native bar and follows clicks back to a
 * window. read_menus turns JSON into models or an error text, planning adds the application menu
 * and the standard entries, and set_native_menu has the shell build the result. A fake shell
 * records bars, build counts, events and closed windows as plain text, so whole menus can be
 * compared line by line. A window must be open before its description is set, and descriptions,
 * remembered focus and built bars persist in the shell between calls.
 */
#include "menus/menu.hpp"

#include <gtest/gtest.h>

#include "commands/app_state.hpp"
#include "fake_shell.hpp"

namespace {

using namespace kivora_app;
using namespace kivora_app::menu;
using test_shell::FakeShell;
using Lines = std::vector<std::string>;

// The parsed value is dereferenced even after a failed check, so the text must be valid JSON. A
// description that is refused fails the test and gives an empty list.
std::vector<MenuModel> menus_of(std::string_view text) {
  auto value = kvr_core::json::parse(text);
  EXPECT_TRUE(value) << text;
  auto menus = read_menus(*value);
  EXPECT_TRUE(menus) << menus.error().message();
  return menus ? *menus : std::vector<MenuModel>{};
}

// Returns "read" for an accepted description, so a case that should have been refused shows up as
// a plain text mismatch.
std::string read_error(std::string_view text) {
  auto menus = read_menus(*kvr_core::json::parse(text));
  return menus ? std::string("read") : menus.error().text();
}

TEST(MenuModel, ReadsItemsWithTheirDefaults) {
  // The items cover the loose ends of the format: kind need not come first, null stands for an
  // absent checked or accelerator, and a separator may carry fields that are ignored.
  auto menus = menus_of(R"([{"label":"File","items":[
      {"kind":"item","id":"open","label":"Open"},
      {"id":"check","label":"Check","checked":false,"kind":"item","accelerator":null},
      {"kind":"item","id":"plain","label":"Plain","checked":null,"enabled":false},
      {"kind":"separator","id":"ignored","label":"ignored"},
      {"kind":"submenu","id":"recent","label":"Recent","items":[]}]}])");
  ASSERT_EQ(menus.size(), 1u);
  const auto& items = menus[0].items;
  ASSERT_EQ(items.size(), 5u);
  // An item that leaves them out is enabled and has neither an accelerator nor a check state.
  EXPECT_EQ(std::get<ItemModel::Item>(items[0].entry),
            (ItemModel::Item{"open", "Open", std::nullopt, true, std::nullopt}));
  // An explicit false is kept apart from absence, because false still makes a checkable item while
  // absence makes a plain one.
  EXPECT_EQ(std::get<ItemModel::Item>(items[1].entry).checked, false);
  EXPECT_EQ(std::get<ItemModel::Item>(items[2].entry),
            (ItemModel::Item{"plain", "Plain", std::nullopt, false, std::nullopt}));
  EXPECT_TRUE(std::holds_alternative<ItemModel::Separator>(items[3].entry));
  EXPECT_EQ(std::get<ItemModel::Submenu>(items[4].entry).label, "Recent");
}

TEST(MenuModel, RefusesWithTheReadersTexts) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text has one fault, so the expected message is unambiguous. Kinds are case-sensitive, and
  // enabled rejects null although checked and accelerator accept it.
  const Case cases[] = {
      {R"(["File"])", "invalid type: string \"File\", expected struct MenuModel"},
      {R"([{"items":[]}])", "missing field `label`"},
      {R"([{"label":"File"}])", "missing field `items`"},
      {R"([{"label":3,"items":[]}])", "invalid type: integer `3`, expected a string"},
      {R"([{"label":"F","items":{}}])", "invalid type: map, expected a sequence"},
      {R"([{"label":"F","items":[true]}])",
       "invalid type: boolean `true`, expected internally tagged enum ItemModel"},
      {R"([{"label":"F","items":[{"id":"x"}]}])", "missing field `kind`"},
      {R"([{"label":"F","items":[{"kind":"Item","id":"x","label":"X"}]}])",
       "unknown variant `Item`, expected one of `separator`, `item`, `submenu`"},
      {R"([{"label":"F","items":[{"kind":true}]}])",
       "invalid type: boolean `true`, expected variant identifier"},
      {R"([{"label":"F","items":[{"kind":"item","label":"X"}]}])", "missing field `id`"},
      {R"([{"label":"F","items":[{"kind":"submenu","id":"s","label":"S"}]}])",
       "missing field `items`"},
      {R"([{"label":"F","items":[{"kind":"item","id":"x","label":"X","enabled":null}]}])",
       "invalid type: unit value, expected a boolean"},
      {R"([{"label":"F","items":[{"kind":"item","id":"x","label":"X","checked":"yes"}]}])",
       "invalid type: string \"yes\", expected a boolean"},
      {R"([{"label":"F","items":[{"kind":"item","id":"x","label":"X","accelerator":1}]}])",
       "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(MenuPlan, AcceleratorKeysAndValidity) {
  // The key serves comparison, not display. Blanks go, letters become upper case and modifiers
  // take a fixed order, so the first two spellings give the same key.
  EXPECT_EQ(accelerator_key("CmdOrCtrl+Shift+Z"), "CMDORCTRL+SHIFT+Z");
  EXPECT_EQ(accelerator_key(" shift + cmdorctrl + z"), "CMDORCTRL+SHIFT+Z");
  // A comma and the arrow get names: "," becomes COMMA and Left becomes ARROWLEFT.
  EXPECT_EQ(accelerator_key("CmdOrCtrl+,"), "CMDORCTRL+COMMA");
  EXPECT_EQ(accelerator_key("Alt+CmdOrCtrl+Left"), "ALT+CMDORCTRL+ARROWLEFT");
  EXPECT_EQ(accelerator_key(""), "");

  // Function keys are read as numbers from 1 to 12, so F012 passes as 12 while F0 and F13 below
  // fail.
  for (auto good : {"CmdOrCtrl+S", "Alt+CmdOrCtrl+Left", "CmdOrCtrl+F3", "CmdOrCtrl+F012",
                    "CmdOrCtrl+,", "Shift+CmdOrCtrl+9"}) {
    EXPECT_TRUE(valid_accelerator(good)) << good;
  }
  // Validity is stricter than the key: a lower-case letter, a blank, a missing CmdOrCtrl or a
  // repeated one is refused.
  for (auto bad : {"CmdOrCtrl+s", "S", "Ctrl+S", "CmdOrCtrl+CmdOrCtrl+S", "CmdOrCtrl+F13",
                   "CmdOrCtrl+F0", "CmdOrCtrl+Home", "CmdOrCtrl+ S", ""}) {
    EXPECT_FALSE(valid_accelerator(bad)) << bad;
  }
}

TEST(MenuPlan, SeparatorsAreTidied) {
  Planned sep{Planned::Separator{}};
  Planned item{Planned::Item{"a", "A", std::nullopt, true, std::nullopt}};
  EXPECT_TRUE(tidy_separators({}).empty());
  EXPECT_TRUE(tidy_separators({sep, sep}).empty());
  // Separators at either end go and a run shrinks to one, so six entries become three.
  EXPECT_EQ(tidy_separators({sep, item, sep, sep, item, sep}),
            (std::vector<Planned>{item, sep, item}));
}

// The bar that a window's description gives, as the facility was asked to build it.
Lines bar_of(std::string_view description) {
  AppState state;
  FakeShell shell(&state);
  // The window has to be open before its menus are set.
  shell.open("main", true);
  EXPECT_TRUE(set_native_menu(menus_of(description), "main", shell));
  return shell.bars["main"];
}

TEST(MenuPlan, AnEmptyDescriptionGivesTheApplicationMenuAlone) {
  // The fake shell writes one line per entry, indented by depth, with the accelerator in brackets
  // and "std" plus a number for a predefined entry. These 13 lines come first in every bar, which
  // is why later tests compare from index 13 on.
  const Lines expected = {"menu app Kivora",
                          "  item about About Kivora",
                          "  item check-updates Check for Updates\u2026",
                          "  ---",
                          "  item options Settings\u2026 [CmdOrCtrl+,]",
                          "  ---",
                          "  std 0",
                          "  ---",
                          "  std 1 Hide Kivora",
                          "  std 2",
                          "  std 3",
                          "  ---",
                          "  std 4 Quit Kivora"};
  EXPECT_EQ(bar_of("[]"), expected);
}

TEST(MenuPlan, ShortcutsGoToTheFirstClaimant) {
  // The File menu's options and about items move to the application menu, while the submenu with
  // the id about stays. Options claims CmdOrCtrl+O, so open loses it, and CmdOrCtrl+Q is already
  // taken when quit-ish asks. Redo claims its key from inside a submenu, so other-redo, the same
  // keys in another order, gets none. The invalid CmdOrCtrl+s is not shown but still claims the
  // key, so upper goes without too.
  auto bar = bar_of(R"([
    {"label":"File","items":[
      {"kind":"item","id":"options","label":"Options…","enabled":false,"accelerator":"CmdOrCtrl+O"},
      {"kind":"item","id":"quit-ish","label":"Q","accelerator":"CmdOrCtrl+Q"},
      {"kind":"submenu","id":"sub","label":"Sub","items":[
        {"kind":"item","id":"redo","label":"Redo","enabled":false,"accelerator":"Shift+CmdOrCtrl+Z"}]},
      {"kind":"item","id":"other-redo","label":"R","accelerator":"CmdOrCtrl+Shift+Z"},
      {"kind":"item","id":"lower","label":"s","accelerator":"CmdOrCtrl+s"},
      {"kind":"item","id":"upper","label":"S","accelerator":"CmdOrCtrl+S"},
      {"kind":"item","id":"open","label":"Open","accelerator":"CmdOrCtrl+O"},
      {"kind":"item","id":"window:2","label":"tree-2"},
      {"kind":"item","id":"about","label":"About"},
      {"kind":"submenu","id":"about","label":"About & more","items":[]}]}])");
  const Lines file = {"menu menu:File File",
                      "  item quit-ish Q",
                      "  menu sub Sub",
                      "    item redo Redo [Shift+CmdOrCtrl+Z]",
                      "  item other-redo R",
                      "  item lower s",
                      "  item upper S",
                      "  item open Open",
                      "  item window:2 tree-2",
                      "  menu about About & more"};
  // Guards the iterator arithmetic below, which would run past the end of a shorter bar.
  ASSERT_GE(bar.size(), 13u);
  // The moved entry keeps the application menu's label but takes the accelerator and disabled
  // state from the page's item.
  EXPECT_EQ(bar[4], "  item options Settings\u2026 [CmdOrCtrl+O] off");
  EXPECT_EQ(Lines(bar.begin() + 13, bar.end()), file);
}

// GTK marks no mnemonic in these labels, so any escaping would show: "Research Tasks && Tags…".
TEST(MenuPlan, LabelsReachTheBarAsThePageWroteThem) {
  const char* labels[] = {"Research Tasks & Tags…", "Smith && Jones", "&", "_",
                          "my_tree__2", "_Open", "A & B_C"};
  for (const char* label : labels) {
    std::string quoted;
    // Writes the label as a quoted JSON string, so it survives parsing unchanged and any
    // difference in the bar comes from the menu code.
    kvr_core::json::append_string(quoted, label);
    auto bar = bar_of(R"([{"label":"Tools","items":[)"
                      R"({"kind":"item","id":"plain","label":)" + quoted + "},"
                      R"({"kind":"item","id":"check","label":)" + quoted + R"(,"checked":true},)"
                      R"({"kind":"submenu","id":"sub","label":)" + quoted + R"(,"items":[]}]}])");
    // A plain item, a checkable item and a submenu are tried with each label, since each is a
    // separate kind of entry in the bar.
    const Lines tools = {"menu menu:Tools Tools", "  item plain " + std::string(label),
                         "  item check " + std::string(label) + " checked",
                         "  menu sub " + std::string(label)};
    ASSERT_GE(bar.size(), 13u);
    EXPECT_EQ(Lines(bar.begin() + 13, bar.end()), tools) << label;
  }
}

TEST(MenuPlan, EditWindowAndHelpMenusGetTheirStandardParts) {
  // Menus are recognised by their exact label: "Edit " with a trailing blank gets no standard
  // entries. The window-* ids turn into predefined entries in place, with their own labels. Help
  // keeps its menu although its lone separator is tidied away, and an empty label still gives a
  // menu.
  auto bar = bar_of(R"([
    {"label":"Edit","items":[{"kind":"item","id":"undo","label":"Undo"},
                             {"kind":"item","id":"redo","label":"Redo"}]},
    {"label":"Edit ","items":[{"kind":"item","id":"x","label":"X"}]},
    {"label":"Window","items":[{"kind":"item","id":"window-minimize","label":"Min"},
                               {"kind":"separator"},{"kind":"item","id":"window-zoom","label":"Z"},
                               {"kind":"item","id":"window-close","label":"C"}]},
    {"label":"Help","items":[{"kind":"separator"}]},
    {"label":"","items":[]}])");
  const Lines rest = {"menu menu:Edit Edit",
                      "  item undo Undo",
                      "  item redo Redo",
                      "  ---",
                      "  std 5",
                      "  std 6",
                      "  std 7",
                      "  std 8",
                      "menu menu:Edit  Edit ",
                      "  item x X",
                      "menu __window_menu__ Window",
                      "  std 9",
                      "  ---",
                      "  std 10 Zoom",
                      "  std 11 Close Window",
                      "menu __help_menu__ Help",
                      "menu menu: "};
  EXPECT_EQ(Lines(bar.begin() + 13, bar.end()), rest);

  // Without a redo item the four standard entries have nothing to follow, and the lone separator
  // is dropped, so Cut comes first. Index 1 is the Edit menu because the application menu is at 0.
  auto no_redo = plan_macos(menus_of(R"([{"label":"Edit","items":[{"kind":"separator"}]}])"));
  const auto& edit = std::get<Planned::Submenu>(no_redo[1].entry);
  ASSERT_EQ(edit.entries.size(), 4u);
  EXPECT_EQ(edit.entries[0], (Planned{Planned::Predefined{PredefinedKind::Cut}}));
}

// A text field undoes its own typing through the native Undo and Redo, whatever the tree's
// history says; every other disabled item stays disabled.
TEST(MenuPlan, UndoAndRedoStayEnabledForTextFields) {
  auto bar = bar_of(R"([{"label":"Edit","items":[
      {"kind":"item","id":"undo","label":"Undo","enabled":false,"accelerator":"CmdOrCtrl+Z"},
      {"kind":"item","id":"redo","label":"Redo","enabled":false,"accelerator":"Shift+CmdOrCtrl+Z"},
      {"kind":"item","id":"find","label":"Find…","enabled":false}]}])");
  // The standard entries go directly after redo, so Find follows them. It keeps its "off", while
  // undo and redo lose theirs.
  const Lines edit = {"menu menu:Edit Edit",
                      "  item undo Undo [CmdOrCtrl+Z]",
                      "  item redo Redo [Shift+CmdOrCtrl+Z]",
                      "  ---",
                      "  std 5",
                      "  std 6",
                      "  std 7",
                      "  std 8",
                      "  item find Find… off"};
  ASSERT_GE(bar.size(), 13u);
  EXPECT_EQ(Lines(bar.begin() + 13, bar.end()), edit);
}

// GTK has no list of windows of its own: the page's entries are the Window menu's, and a choice
// goes back to the page, which focuses that window.
TEST(MenuPlan, TheWindowMenuListsThePagesWindows) {
  AppState state;
  FakeShell shell(&state);
  shell.open("main", true);
  ASSERT_TRUE(set_native_menu(menus_of(R"([{"label":"Window","items":[
      {"kind":"item","id":"window-minimize","label":"Minimize"},
      {"kind":"separator"},
      {"kind":"item","id":"window:main","label":"Smith \u2014 Kivora","checked":true},
      {"kind":"item","id":"window:tree-1","label":"Smith & Jones_2 \u2014 Kivora","checked":false}]}])"),
                              "main", shell));
  // Checked false shows as "unchecked" rather than as nothing, so both windows stay checkable
  // items.
  const Lines window = {"menu __window_menu__ Window", "  std 9", "  ---",
                        "  item window:main Smith \u2014 Kivora checked",
                        "  item window:tree-1 Smith & Jones_2 \u2014 Kivora unchecked"};
  const Lines& bar = shell.bars["main"];
  ASSERT_GE(bar.size(), 13u);
  EXPECT_EQ(Lines(bar.begin() + 13, bar.end()), window);

  // The event goes to the window whose menu was used, main, and carries the chosen entry's id; it
  // is not sent to tree-1 itself.
  on_event(shell, "window:tree-1", "main");
  ASSERT_EQ(shell.events.size(), 1u);
  EXPECT_EQ(shell.events[0].payload, R"({"window":"main","id":"window:tree-1"})");
}

TEST(MenuRefresh, BuildsOnlyWhenThePlanChanges) {
  AppState state;
  FakeShell shell(&state);
  shell.open("main", true);
  shell.open("tree-1");
  refresh_native_menu(shell);
  EXPECT_TRUE(shell.builds.empty());  // no window described its menus yet

  // Both windows get the same description, and each needs its own build. Neither the focus change
  // nor setting the same description again may build a second time.
  const auto file = menus_of(R"([{"label":"File","items":[]}])");
  set_native_menu(file, "main", shell);
  set_native_menu(file, "tree-1", shell);
  window_focused(shell, "tree-1");
  set_native_menu(file, "main", shell);
  EXPECT_EQ(shell.builds["main"], 1);
  EXPECT_EQ(shell.builds["tree-1"], 1);

  // The failed attempt adds nothing to the count and must not be remembered as built, or the
  // refresh would see no change and skip it. The new description is kept despite the failure, so
  // the retry builds the 13 lines of the empty one.
  shell.failing.insert("bar");
  set_native_menu(menus_of("[]"), "main", shell);
  shell.failing.clear();
  refresh_native_menu(shell);  // the failed bar is tried again
  EXPECT_EQ(shell.builds["main"], 2);
  EXPECT_EQ(shell.bars["main"].size(), 13u);

  // A replaced description is not merged with the old one.
  set_native_menu(menus_of(R"([{"label":"View","items":[]}])"), "main", shell);
  EXPECT_EQ(shell.bars["main"].back(), "menu menu:View View");
}

TEST(MenuRefresh, WithoutMenuStateNothingIsStoredButTheReplyIsTrue) {
  AppState state;
  FakeShell shell(&state);
  shell.open("main", true);
  shell.with_menu_state = false;
  EXPECT_TRUE(set_native_menu({}, "main", shell));
  EXPECT_TRUE(shell.builds.empty());
  // The state is made reachable again just to look inside: the description given in between must
  // not have been stored.
  shell.with_menu_state = true;
  EXPECT_TRUE(shell.menus.menus.lock()->empty());
}

TEST(MenuTarget, FocusThenRememberedFocusThenSmallestLabel) {
  AppState state;
  FakeShell shell(&state);
  // With no window open there is no target, which the event code has to handle.
  EXPECT_EQ(target_window(shell), std::nullopt);
  shell.open("tree-10");
  shell.open("tree-2");
  // Labels are compared as text, so tree-10 comes before tree-2.
  EXPECT_EQ(target_window(shell), "tree-10");
  // A remembered label without an open window is passed over, and the smallest label decides
  // again.
  window_focused(shell, "tree-9");  // since closed
  EXPECT_EQ(target_window(shell), "tree-10");
  window_focused(shell, "tree-2");
  EXPECT_EQ(target_window(shell), "tree-2");
  // A window that has the focus now wins over the remembered tree-2.
  shell.windows["tree-10"].focused = true;
  EXPECT_EQ(target_window(shell), "tree-10");

  set_native_menu(menus_of("[]"), "tree-2", shell);
  // Forgetting drops the window's description but not the remembered focus; a label that is no
  // longer open is skipped when a target is sought.
  forget_window(shell, "tree-2");
  EXPECT_FALSE(shell.menus.menus.lock()->contains("tree-2"));
  EXPECT_EQ(shell.menus.focused(), "tree-2");
}

TEST(MenuEvents, ClicksReachTheirWindowOrOpenOne) {
  AppState state;
  FakeShell shell(&state);
  // Checking for updates starts a task and needs no window, so none is opened for it.
  on_event(shell, "check-updates", std::nullopt);
  EXPECT_EQ(shell.tasks, 1);
  EXPECT_TRUE(shell.windows.empty());

  // With nothing open, the click opens a window. The one event is windows-changed, so the click
  // itself is not passed on to the new window.
  on_event(shell, "new-person", std::nullopt);
  ASSERT_EQ(shell.windows.size(), 1u);
  EXPECT_EQ(shell.windows.begin()->first, "tree-1");
  EXPECT_EQ(shell.event_names(), (Lines{"windows-changed"}));

  shell.events.clear();
  shell.open("main");
  // A click that names its window goes there. The next one names none and reaches main, the
  // smaller of the two open labels.
  on_event(shell, "new-person", "tree-1");
  on_event(shell, "edit", std::nullopt);
  ASSERT_EQ(shell.events.size(), 2u);
  EXPECT_EQ(shell.events[0].payload, R"({"window":"tree-1","id":"new-person"})");
  EXPECT_EQ(shell.events[1].payload, R"({"window":"main","id":"edit"})");

  // Closes the open windows in label order, whichever was opened first.
  on_event(shell, "window-close-all", std::nullopt);
  EXPECT_EQ(shell.closed, (Lines{"main", "tree-1"}));
}

}  // namespace
