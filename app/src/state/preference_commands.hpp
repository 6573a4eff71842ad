// The commands on the recently opened trees and the launch preferences, kept by the recent
// store of `AppState` in the application's state files. They need no open tree. A poisoned
// recent-store lock answers "state poisoned" and changes nothing.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "state/recent.hpp"

namespace kivora_app::commands {

// Makes the tree the newest recent tree, once the window's document locks are released.
// Never fails; a poisoned lock or a failed write changes nothing the user sees.
void add_recent_tree(AppState& state, std::string_view path, std::string_view name);

std::expected<std::vector<recent::RecentTreeEntry>, std::string> recent_trees(AppState& state);
std::expected<void, std::string> clear_recent_trees(AppState& state);
// Writes the list only when an entry went.
std::expected<void, std::string> remove_recent_tree(const std::string& path, AppState& state);
std::expected<recent::LaunchPreferences, std::string> launch_preferences(AppState& state);
// The consent flags change first, even when the lock is poisoned or the write then fails.
std::expected<void, std::string> set_launch_preferences(
    const recent::LaunchPreferences& preferences, AppState& state);

}  // namespace kivora_app::commands
