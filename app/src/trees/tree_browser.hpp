// The long-running commands that give a tree another file or another window: saving a copy
// that becomes the calling window's tree, opening a new window, and the tree browser's list of
// recent and library trees.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "trees/documents.hpp"
#include "trees/tree_life_cycle.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// A compacted copy with a fresh history at `dest_path` (taken as given, never replacing a file)
// becomes the calling window's tree; other windows that shared the source keep it. A failure
// after the copy is written leaves the file on disk and the window on the source tree.
Reply<TreeInfo> save_tree_as(const std::string& dest_path, AppState& state, AppHandle& app);
// A new window showing the tree at `path`, the caller's tree (`same_tree`) or none; its label.
// On failure no window is left and the label is free again.
Reply<std::string> open_window(const std::optional<std::string>& path,
                               const std::optional<bool>& same_tree, std::string_view window,
                               AppState& state, AppHandle& app);
Reply<documents::BrowserListing> tree_browser(AppState& state);

}  // namespace kivora_app::commands
