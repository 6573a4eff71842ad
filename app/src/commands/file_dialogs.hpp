// The commands that ask the user for a file or a folder through the desktop's own dialogs:
// `choose_path` (one file of a named kind), `choose_folder` and `choose_tree_path` (a tree
// document, starting in the tree library). They decide what the dialog offers and turn its
// answer into the reply: the chosen path as text, or none when the user cancelled.
//
// The dialog itself is a `FileDialogs` of the application handle: the shell's shows the native
// chooser on the GTK main thread, tests answer with a fake.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::dialogs {

enum class DialogMode { OpenFile, SaveFile, PickFolder };

// Files whose extension (without the dot, matched in any letter case) is one of these.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileFilter&) const = default;
};

// What a dialog offers; it never has a title.
struct DialogRequest {
  DialogMode mode = DialogMode::OpenFile;
  std::optional<FileFilter> filter;
  std::optional<std::filesystem::path> start_folder;
  std::optional<std::string> suggested_name;  // only when saving
  bool operator==(const DialogRequest&) const = default;
};

// The chosen local path, none when cancelled, or the dialog's failure sentence.
using DialogAnswer = Reply<std::optional<std::filesystem::path>>;

// Shows one dialog and waits for the user; called from a worker thread, never the display's.
// The save dialog asks before a chosen file is replaced.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual DialogAnswer show(const DialogRequest& request) = 0;
};

inline constexpr std::string_view UNKNOWN_CATEGORY = "Unknown file category";
inline constexpr std::string_view TREE_FILTER = "Kivora tree";

// The filter of `choose_path` for a kind (exact match), none for an unknown kind.
std::optional<FileFilter> path_filter(std::string_view kind, bool save);

using Chosen = Reply<std::optional<std::string>>;

// The bodies of the three commands. A path whose name is not UTF-8 is refused: as text it would
// name another file.
Chosen choose_path(const std::string& kind, bool save,
                   const std::optional<std::string>& default_name, AppHandle& app);
Chosen choose_folder(AppHandle& app);
Chosen choose_tree_path(bool save, const std::optional<std::string>& default_name, AppState& state,
                        AppHandle& app);

// Where `choose_tree_path` starts: the library folder when it is one, else when opening with
// the default library the former product's folder beside it, else nowhere.
std::optional<std::filesystem::path> tree_start_folder(bool save, AppState& state);

}  // namespace kivora_app::dialogs
