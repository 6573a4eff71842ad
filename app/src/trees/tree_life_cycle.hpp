// The commands that give a window its tree and take it away: open, create, close, save
// (checkpoint), describe, privatize, the file facts, the save-as copy, and the start-up
// message. `replace_active` and `close_active` carry the switching of a window's tree for them
// and for the long-running commands that restore, save as or migrate a tree.
//
// A window's tree is none, its own, or shared with other windows. A shared tree is never
// checkpointed or closed while another window shows it: a window that leaves it gets an empty
// document of its own first.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_store/db/store.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::string_view UNTITLED_TREE = "Untitled Tree";

// The tree open in a window.
struct TreeInfo {
  std::string path;
  kvr_store::TreeStats stats;
  std::string name;     // "Untitled Tree" when the tree has none
  std::string tree_id;  // "unknown" when the tree has none
  bool privatized = false;
  bool operator==(const TreeInfo&) const = default;
};

// The tree file's facts: its size counts the write-ahead log ("-wal" sibling) too.
struct TreeFileInfo {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::string> created_at;
  std::optional<std::string> modified_at;
  bool operator==(const TreeFileInfo&) const = default;
};

void append_json(std::string& out, const TreeInfo& info);
void append_json(std::string& out, const TreeFileInfo& info);

// Installs `store` (taken over) as the calling window's tree at `path`. A window that shares
// its tree is given its own document first; an own tree is checkpointed, verified, backed up
// on close and closed. On any failure the window keeps what it had and `store` is closed.
Reply<void> replace_active(AppState& state, kvr_store::Store store, const std::string& path);
// A store just opened or created, described and installed as the calling window's tree, then
// recorded first among the recent trees, announced and counted as changed. On failure it is
// closed again and the window keeps its tree; the file stays.
Reply<TreeInfo> install_tree(AppState& state, AppHandle& app, kvr_store::Store store,
                             const std::string& path);
// Releases the calling window's tree: a shared one is left to the other windows, an own one is
// checkpointed, verified, backed up on close and closed. A failed check keeps it open.
Reply<void> close_active(AppState& state);

// The commands.
Reply<TreeInfo> open_tree(const std::string& path, AppState& state, AppHandle& app);
Reply<TreeInfo> new_tree(const std::string& path, const std::optional<std::string>& name,
                         AppState& state, AppHandle& app);
Reply<void> close_tree(AppState& state, AppHandle& app);
Reply<void> save_tree(AppState& state);
Reply<TreeInfo> tree_info(AppState& state);
std::optional<std::string> startup_error(AppState& state);
// Switches the privatized mode; whether privacy is applied afterwards.
Reply<bool> set_privatized(bool on, AppState& state, AppHandle& app);
Reply<TreeFileInfo> tree_file_info(AppState& state);

// The save-as work on the calling window's tree: a compacted copy at `destination`, described
// by the open tree's counts, name, id and privacy. The open tree itself is not changed.
Reply<TreeInfo> save_tree_as_in_tree(const windows::StoreAccessor& store,
                                     const std::filesystem::path& destination,
                                     const windows::PathAccessor& path);

// The name `new_tree` gives a tree without one: the file name without its last extension
// ("Untitled Tree" when the path ends in no file name), invalid UTF-8 replaced.
std::string default_tree_name(const std::filesystem::path& path);

}  // namespace kivora_app::commands
