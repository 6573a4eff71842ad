// The menu bar of each window.
//
// Every page keeps one menu description (`MenuModel`s with their `ItemModel` entries) and sends
// it with "set_native_menu". `MenuState` keeps the latest description per window. A refresh
// turns a window's description into a plan, a tree of `Planned` entries that holds every native
// decision (the application menu, standard items, which item keeps which shortcut), and builds
// that window's native bar only when the plan differs from the one applied to it last. A click
// on a native item comes back through `on_event`.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/poison.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::menu {

// One entry of a menu or submenu, as the page describes it.
struct ItemModel {
  struct Separator {
    bool operator==(const Separator&) const = default;
  };
  struct Item {
    std::string id;
    std::string label;
    std::optional<std::string> accelerator;
    bool enabled = true;
    std::optional<bool> checked;  // none: a plain item
    bool operator==(const Item&) const = default;
  };
  struct Submenu {
    std::string id;
    std::string label;
    bool enabled = true;
    std::vector<ItemModel> items;
    bool operator==(const Submenu&) const = default;
  };
  std::variant<Separator, Item, Submenu> entry;
  bool operator==(const ItemModel&) const = default;
};

// One top-level menu of a window's description.
struct MenuModel {
  std::string label;
  std::vector<ItemModel> items;
  bool operator==(const MenuModel&) const = default;
};

kvr_core::json::Result<ItemModel> read_item_model(const kvr_core::json::Value& value);
kvr_core::json::Result<MenuModel> read_menu_model(const kvr_core::json::Value& value);
// The argument "menus" of set_native_menu: a list of menus; the first fault stops the reading.
kvr_core::json::Result<std::vector<MenuModel>> read_menus(const kvr_core::json::Value& value);

// The standard items that the native menu facility supplies, with their own behaviour.
enum class PredefinedKind {
  Services,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Zoom,
  CloseWindow
};

// The title a plan gives a standard item; none leaves the facility's own.
std::optional<std::string> predefined_title(PredefinedKind kind);

// One entry of a plan.
struct Planned {
  struct Separator {
    bool operator==(const Separator&) const = default;
  };
  struct Predefined {
    PredefinedKind kind;
    bool operator==(const Predefined&) const = default;
  };
  struct Item {
    std::string id;
    std::string label;
    std::optional<std::string> accelerator;
    bool enabled = true;
    std::optional<bool> checked;
    bool operator==(const Item&) const = default;
  };
  struct Submenu {
    std::string id;
    std::string label;
    bool enabled = true;
    std::vector<Planned> entries;
    bool operator==(const Submenu&) const = default;
  };
  std::variant<Separator, Predefined, Item, Submenu> entry;
  bool operator==(const Planned&) const = default;
};

// A whole bar: top-level submenus only, the application menu first.
using Plan = std::vector<Planned>;

// The ids the facility reserves for the window menu and the help menu; their submenus are
// titled plainly "Window" and "Help".
inline constexpr std::string_view WINDOW_MENU_ID = "__window_menu__";
inline constexpr std::string_view HELP_MENU_ID = "__help_menu__";

// The canonical keys of the accelerators claimed so far while planning.
using TakenSet = std::set<std::string, std::less<>>;

Plan plan_macos(const std::vector<MenuModel>& menus);
std::vector<Planned> plan_items(const std::vector<ItemModel>& items, TakenSet& taken);
Planned app_menu_item(const std::vector<MenuModel>& menus, std::string_view id,
                      std::string_view title, std::optional<std::string_view> default_accelerator,
                      TakenSet& taken);
const ItemModel::Item* find_item(const std::vector<ItemModel>& items, std::string_view id);
// "shift + cmdorctrl + z" and "CmdOrCtrl+Shift+Z" both give "CMDORCTRL+SHIFT+Z".
std::string accelerator_key(std::string_view accelerator);
std::vector<Planned> tidy_separators(std::vector<Planned> entries);
// Whether the native menu may be given the accelerator: modifiers from Alt, Shift and CmdOrCtrl
// (at least one, none twice), then A-Z, 0-9, ",", Left, Right or F1-F12.
bool valid_accelerator(std::string_view accelerator);
// What builds one window's native bar. Calls come in plan order: a submenu's entries between
// its `begin_submenu` and `end_submenu`; `set_bar` last, once everything was built. The first
// failure stops the build, and nothing built so far is shown.
class MenuFacility {
 public:
  using Step = Reply<void>;
  virtual ~MenuFacility() = default;
  virtual Step begin_submenu(std::string_view id, std::string_view title, bool enabled) = 0;
  virtual Step end_submenu() = 0;
  virtual Step item(std::string_view id, std::string_view title,
                    std::optional<std::string_view> accelerator, bool enabled,
                    std::optional<bool> checked) = 0;
  virtual Step separator() = 0;
  virtual Step predefined(PredefinedKind kind, std::optional<std::string_view> title) = 0;
  virtual Step set_bar() = 0;
};

// Builds the entries of the submenu that is open in `facility`: each title exactly as the page
// wrote its label (the facility shows it literally, marks no mnemonic), an accelerator only when
// `valid_accelerator` accepts it.
MenuFacility::Step build_native_items(MenuFacility& facility, const std::vector<Planned>& entries);
// Builds the whole bar of a plan and sets it. Top-level titles stay as they are.
MenuFacility::Step build_bar(MenuFacility& facility, const Plan& plan);

// The menu state of the application, one per run, managed by the shell.
struct MenuState {
  Poisonable<std::map<std::string, std::vector<MenuModel>, std::less<>>> menus;
  Poisonable<std::optional<std::string>> focused_label;
  // The plan last set on each window's bar.
  Poisonable<std::map<std::string, Plan, std::less<>>> applied;

  // The window that most recently gained focus; none before any, or when its lock is unusable.
  std::optional<std::string> focused();
};

// Body of "set_native_menu": keeps the menus as `window`'s description and refreshes. Always
// true once the arguments were read.
bool set_native_menu(std::vector<MenuModel> menus, std::string_view window, AppHandle& app);
// A window gained focus (the shell's event loop).
void window_focused(AppHandle& app, std::string_view label);
// A window was destroyed: its description goes; focus and applied plans stay.
void forget_window(AppHandle& app, std::string_view label);

// The window that should show things: the focused one, else the last focused one while it is
// open, else the smallest open label in byte order; none without windows.
std::optional<std::string> target_window(AppHandle& app);
// Gives every open window that has a description the bar of its plan, building only where the
// plan changed since the last successful build. A failed build keeps the old plan applied, so
// the next refresh tries again.
void refresh_native_menu(AppHandle& app);
// A click on an item of `window`'s bar: "check-updates" and "window-close-all" are acted on
// here, any other id goes to the window as "menu-command". Without a window a new one opens.
void on_event(AppHandle& app, std::string_view id, std::optional<std::string_view> window);

}  // namespace kivora_app::menu
