/*
 * Moves a window to a saved copy, opens further windows, and gathers the trees to choose from. The
 * first two work in steps that can fail midway, and open_window takes back its earlier steps when
 * a later one fails. The listing copies shared state under short locks and scans the disk only
 * after releasing them.
 */
#include "trees/tree_browser.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/unicode.hpp"
#include "run/launch.hpp"
#include "state/recent.hpp"
#include "trees/tree_windows.hpp"
#include "trees/windows.hpp"

namespace kivora_app::commands {

Reply<TreeInfo> save_tree_as(const std::string& dest_path, AppState& state, AppHandle& app) {
  // The lock this takes on the source tree ends with the call, as install_tree has to lock the
  // same slot again.
  KVR_TRY(save_tree_as_in_tree(state.store, dest_path, state.path));
  auto copy = KVR_TRY(failure_as(kvr_store::Store::open_kvr(dest_path), &store_error_text));
  KVR_TRY(install_tree(state, app, std::move(copy), dest_path));
  return tree_info(state);
}

Reply<std::string> open_window(const std::optional<std::string>& path,
                               const std::optional<bool>& same_tree, std::string_view window,
                               AppState& state, AppHandle& app) {
  const std::string source(window);
  std::string label = state.registry.next_label();
  auto prepared =
      windows::prepare_window_document(state, app, source, label, path, same_tree.value_or(false));
  if (!prepared) {
    // The label was taken before the document was prepared, so it has to be given back here.
    state.registry.detach(label);
    // The page shows this in a notice, where nothing else names the file.
    if (path) return std::unexpected(run::open_failed_message(*path, prepared.error()));
    return std::unexpected(std::move(prepared.error()));
  }
  if (auto built = windows::build_window(app, label); !built) {
    // By now the label has its document, so it is closed like a window rather than just detached.
    windows::window_closed(app, label);
    return std::unexpected(std::move(built.error()));
  }
  windows::announce(app);
  return label;
}

Reply<documents::BrowserListing> tree_browser(AppState& state) {
  const auto library = KVR_TRY(documents::library_folder_configured(state));
  std::vector<recent::RecentTreeEntry> recent;
  {
    auto held = state.recent.lock();
    if (held.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
    recent = held->entries();
  }
  std::optional<std::string> current;
  {
    auto held = windows::lock_document(state.path);
    if (held.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
    current = *held;
  }
  // A configured folder is scanned alone. The default scan also covers the former product's folder
  // and needs the documents folder; without that, library.path is scanned instead.
  const auto documents_folder = library.configured ? std::nullopt : documents::documents_folder();
  const auto found = documents_folder
                         ? documents::scan_default_libraries(*documents_folder)
                         : documents::scan_library_report(library.path, library.configured);
  documents::BrowserListing listing;
  listing.folder = kvr_core::unicode::decode_lossy(library.path.string());
  listing.entries = documents::browser_entries(recent, found.paths, current);
  listing.problems = found.problems;
  return listing;
}

}  // namespace kivora_app::commands
