/*
 * Maps command names to the functions that carry them out. Each table entry binds a name, a body
 * and the list of parameters to supply: named arguments, optional ones, and the state, application
 * or window of the call. The reader specialisations decode the argument types that have their own
 * JSON shape. Lookup goes through find, which relies on the entries standing in ascending order of
 * name length, the arrangement ordered has to provide.
 */
#include "kivora_app/commands.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kivora_app/backup.hpp"
#include "kivora_app/documents.hpp"
#include "kivora_app/history_commands.hpp"
#include "kivora_app/menu.hpp"
#include "kivora_app/preference_commands.hpp"
#include "kivora_app/recent.hpp"
#include "kivora_app/telemetry.hpp"
#include "kivora_app/tools.hpp"
#include "kivora_app/tree_life_cycle.hpp"
#include "kivora_app/tree_windows.hpp"
#include "kivora_app/updates.hpp"
#include "kivora_app/workspaces.hpp"
#include "wrappers.hpp"

// The argument "values" of set_user_preferences.
template <>
struct kvr_core::json::DefaultReader<kivora_app::recent::PreferenceMap> {
  // The specialisation must stand ahead of TABLE, whose entries name this type: C++ does not allow
  // one to be declared after a use that would already have instantiated the general template.
  Result<kivora_app::recent::PreferenceMap> operator()(const Value& v) const {
    return kivora_app::recent::read_preference_values(v);
  }
};

// The argument "preferences" of set_launch_preferences.
template <>
struct kvr_core::json::DefaultReader<kivora_app::recent::LaunchPreferences> {
  // Parsing is left to the recent namespace, where the type lives, so a change to the accepted
  // fields is made there and not here. A failed read is returned as the error of the Result.
  Result<kivora_app::recent::LaunchPreferences> operator()(const Value& v) const {
    return kivora_app::recent::read_launch_preferences_value(v);
  }
};

// The argument "menus" of set_native_menu.
template <>
struct kvr_core::json::DefaultReader<kivora_app::menu::MenuModel> {
  // Reads a single menu. The command takes a vector of them, so the surrounding array is not
  // handled here.
  Result<kivora_app::menu::MenuModel> operator()(const Value& v) const {
    return kivora_app::menu::read_menu_model(v);
  }
};

// The argument "props" of track_ui_event: any JSON value, handed on as it is.
template <>
struct kvr_core::json::DefaultReader<nlohmann::ordered_json> {
  // An ordered_json keeps object members in insertion order, whereas the plain nlohmann json type
  // would sort them by key.
  Result<nlohmann::ordered_json> operator()(const Value& v) const { return read_any(v); }
};

namespace kivora_app::commands {

namespace {

// One entry per command; the order here does not matter.
constexpr auto TABLE = ordered(std::array{
    command<"backup_info", &backup::backup_info, Arg<"path", std::string>>(),
    command<"date_check", &tools::date_check, Arg<"text", std::string>, Opt<"monthFirst", bool>,
            Opt<"doubleCutoff", std::int32_t>>(),
    command<"user_preferences", &recent::user_preferences, State>(),
    command<"set_user_preferences", &recent::set_user_preferences,
            Arg<"values", recent::PreferenceMap>, State>(),
    command<"default_tree_path", &documents::default_tree_path, Arg<"name", std::string>, State>(),
    command<"document_paths", &documents::document_paths, State>(),
    command<"reveal_path", &documents::reveal_path, Arg<"path", std::string>>(),
    // The tree's life cycle.
    command<"open_tree", &open_tree, Arg<"path", std::string>, State, App>(),
    command<"new_tree", &new_tree, Arg<"path", std::string>, Opt<"name", std::string>, State,
            App>(),
    command<"close_tree", &close_tree, State, App>(),
    command<"save_tree", &save_tree, State>(),
    command<"tree_info", &tree_info, State>(),
    command<"startup_error", &startup_error, State>(),
    command<"tree_file_info", &tree_file_info, State>(),
    command<"set_privatized", &set_privatized, Arg<"on", bool>, State, App>(),
    // Recent trees and launch preferences.
    command<"recent_trees", &recent_trees, State>(),
    command<"clear_recent_trees", &clear_recent_trees, State>(),
    command<"remove_recent_tree", &remove_recent_tree, Arg<"path", std::string>, State>(),
    command<"launch_preferences", &launch_preferences, State>(),
    command<"set_launch_preferences", &set_launch_preferences,
            Arg<"preferences", recent::LaunchPreferences>, State>(),
    // History.
    command<"undo", &undo, State, App>(),
    command<"redo", &redo, State, App>(),
    command<"history_depth", &history_depth, State>(),
    command<"search", &search, Arg<"query", std::string>, Opt<"limit", std::int64_t>, State>(),
    command<"change_log", &change_log, Arg<"limit", std::int64_t>, Arg<"offset", std::int64_t>,
            State>(),
    // Windows, menus, usage and updates.
    command<"report_ui_error", &telemetry::report_ui_error, Arg<"message", std::string>,
            Opt<"stack", std::string>>(),
    command<"track_ui_event", &telemetry::track_ui_event, Arg<"name", std::string>,
            Opt<"props", nlohmann::ordered_json>, App>(),
    command<"answer_update_prompt", &updates::answer_update_prompt, Arg<"check", bool>, State,
            App>(),
    command<"update_prompt_needed", &updates::update_prompt_needed, State>(),
    command<"update_progress", &updates::update_progress>(),
    command<"set_native_menu", &menu::set_native_menu, Arg<"menus", std::vector<menu::MenuModel>>,
            Window, App>(),
    command<"focus_window", &windows::focus_window, Arg<"label", std::string>, App>(),
    command<"zoom_window", &windows::zoom_window, Window, App>(),
    command<"minimize_window", &windows::minimize_window, Window, App>(),
    command<"close_window", &windows::close_window, Window, App>(),
    command<"close_all_windows", &windows::close_all, App>(),
    command<"list_windows", &windows::list_windows, State, App>(),
    // What the user interface keeps in the tree.
    command<"ui_setting_get", &workspaces::ui_setting_get, Arg<"name", std::string>, State>(),
    command<"ui_setting_set", &workspaces::ui_setting_set, Arg<"name", std::string>,
            Opt<"value", std::string>, State>(),
    command<"home_person", &workspaces::home_person, State>(),
    command<"update_note", &workspaces::update_note, Arg<"id", std::int64_t>,
            Arg<"text", std::string>, Opt<"private", bool>, Opt<"format", std::string>,
            Opt<"category", std::string>, State, App>(),
});

}  // namespace

// The array has static storage, so pointers to its entries stay valid for the whole run. Table
// must remain a view of them and not a copy, since find takes it by value and returns a pointer
// into it.
Table table() { return TABLE; }

// Narrows by name length first and compares text only among names of equal length. For
// "save_tree", nine characters, the search skips undo, redo, search and new_tree, then compares at
// most the three names of length nine. The match is exact, including case.
const Command* find(Table table, std::string_view name) {
  // This is a binary search, valid only if every shorter name precedes the longer ones; in a table
  // ordered otherwise, existing commands could be missed.
  auto first = std::ranges::partition_point(
      table, [&](const Command& entry) { return entry.name.size() < name.size(); });
  // The end test comes first because a name longer than all entries puts the start at the end,
  // which must not be dereferenced. The length test stops at the next group: "close" has five
  // characters, so the scan starts at search, with six, and ends without comparing any text.
  for (auto it = first; it != table.end() && it->name.size() == name.size(); ++it) {
    // Order within one length does not matter, as the scan can cover the whole group. Should a
    // name appear twice, the entry placed first wins.
    if (it->name == name) return &*it;
  }
  // Unknown names and the empty name end here, so callers must test for null before using the
  // entry.
  return nullptr;
}

}  // namespace kivora_app::commands
