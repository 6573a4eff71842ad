// The native windows that show the trees: making them, what happens when one is destroyed, the
// window commands of the Window menu, and the steps the run-event handler takes for documents
// handed over and at exit. Each acts for a window by making it the thread's invoking window for
// the duration.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "trees/tree_life_cycle.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::windows {

// One row of "list_windows".
struct WindowInfo {
  std::string label;
  std::string title;
  std::optional<std::string> path;
  bool current = false;
  bool same_document = false;
  bool operator==(const WindowInfo&) const = default;
};

void append_json(std::string& out, const WindowInfo& info);

// Registers the label (with an empty document unless it has one) and makes its window, titled
// after its tree. Does not announce it.
Reply<void> build_window(AppHandle& app, std::string_view label);
// After a window was destroyed: closes its tree when no other window shows it, releases the
// label and announces the change.
void window_closed(AppHandle& app, std::string_view label);
// The tree a new window starts with: `source`'s shared (no path, `same_tree`), none, or the tree
// at `path`; the failure text of opening it.
Reply<void> prepare_window_document(AppState& state, AppHandle& app, std::string_view source,
                                    std::string_view label, const std::optional<std::string>& path,
                                    bool same_tree);
// Asks every open window to close as its close button would.
void close_all(AppHandle& app);
Reply<commands::TreeInfo> open_tree_in_window(std::string_view label, const std::string& path,
                                              AppHandle& app);
// True when the window's document holds no tree; registers an unknown label. A poisoned store
// counts as holding one, so that the window is not reused.
bool window_has_no_tree(std::string_view label, const StoreAccessor& store);
// The close-time automatic backup of the window's tree, which stays open.
void close_window_document(std::string_view label, AppState& state);

// The window commands.
Reply<void> zoom_window(std::string_view window, AppHandle& app);
Reply<void> minimize_window(std::string_view window, AppHandle& app);
Reply<void> close_window(std::string_view window, AppHandle& app);
// "{label} is not open" without such a window.
Reply<void> focus_window(std::string_view label, AppHandle& app);
std::vector<WindowInfo> list_windows(AppState& state, AppHandle& app);

}  // namespace kivora_app::windows
