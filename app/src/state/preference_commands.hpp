// The commands on the recently opened trees and the launch preferences, kept by the recent
// store of `AppState` in the application's state files. They need no open tree. A poisoned
// recent-store lock answers "state poisoned" and changes nothing.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "state/recent.hpp"

namespace kivora_app::commands {

// Makes the tree the newest recent tree, once the window's document locks are released.
// Never fails; a poisoned lock or a failed write changes nothing the user sees.
void add_recent_tree(AppState& state, std::string_view path, std::string_view name);

Reply<std::vector<recent::RecentTreeEntry>> recent_trees(AppState& state);
Reply<void> clear_recent_trees(AppState& state);
// Writes the list only when an entry went.
Reply<void> remove_recent_tree(const std::string& path, AppState& state);
Reply<recent::LaunchPreferences> launch_preferences(AppState& state);
// The consent flags change first, even when the lock is poisoned or the write then fails.
Reply<void> set_launch_preferences(const recent::LaunchPreferences& preferences, AppState& state);

}  // namespace kivora_app::commands
