// The frame of every command on the calling window's tree: taking the window's tree under its
// store lock ("state poisoned", "no tree is open"), reading its path under that lock, turning
// store, SQLite and I/O failures into the user's sentence, the folder of the tree, and
// `changed`, which every successful edit calls after releasing the lock so that the window
// titles and the pages follow the change.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_migrate/import_error.hpp"
#include "kvr_store/db/error.hpp"
#include "kvr_store/db/store.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// The sentence the user reads for a store failure, unchanged.
std::string store_error_text(kvr_store::StoreError error);
// The same for a statement a command runs itself: SQLite's own text, without "database: ".
std::string sql_error_text(kvr_store::StoreError error);

// The sentence the user reads for a failure of migrate's, unchanged: an import, merge or export
// on the open tree reads as the store's own failures do.
std::string migrate_error_text(kvr_migrate::MigrateError error);

// A library's result with its failure turned into text by `text`.
template <typename T, typename E>
Reply<T> failure_as(std::expected<T, E> result, std::string (*text)(E)) {
  if (!result) return std::unexpected(text(std::move(result.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// A store result with its failure as the user's sentence.
template <typename T>
Reply<T> as_text(kvr_store::Result<T> result) {
  return failure_as(std::move(result), &store_error_text);
}

// A migrate result with its failure as the user's sentence.
template <typename T>
Reply<T> as_text(kvr_migrate::Result<T> result) {
  return failure_as(std::move(result), &migrate_error_text);
}

// The same for a statement the command runs itself (`sql_error_text`).
template <typename T>
Reply<T> as_sql_text(kvr_store::Result<T> result) {
  return failure_as(std::move(result), &sql_error_text);
}

// Runs `body(Store&)` on the calling window's tree under its store lock, which waits; the lock
// is released when the body returns. The body gives Reply<T>.
template <typename F>
auto with_tree(AppState& state, F&& body) -> decltype(body(std::declval<kvr_store::Store&>())) {
  auto held = windows::lock_open(state.store);
  if (!held) return std::unexpected(std::move(held.error()));
  auto& store = *held;
  return body(**store);
}

// The calling window's tree path. For use while holding its store lock (store, then path):
// "state poisoned", or "no tree is open" when the slot holds no path.
Reply<std::string> held_path(AppState& state);

// The folder of the calling window's tree file, read from the path slot alone: the path
// without its last component, "." when it has none (the root alone), empty for a bare name.
Reply<std::filesystem::path> tree_dir(AppState& state);

// Whether `changed` tells every window that the windows changed ("windows-changed"): always,
// or only when a title changed that other windows list.
enum class Announce { IfRetitled, Always };

// After an edit, once the store lock is released: stamps the tree's modified time, retitles
// every window that shows the calling window's tree (and any other whose title depends on it:
// two trees of one name), and sends "tree-changed" with the labels of the tree's windows in
// byte order, then "windows-changed" as `announce` says. Never waits: when another holder has
// the tree, the time and the titles are left and only the events go out. Never fails.
void changed(AppHandle& app, Announce announce = Announce::IfRetitled);

// `with_tree` for an edit: `changed` follows a successful body, once the lock is released.
template <typename F>
auto edit_tree(AppState& state, AppHandle& app, F&& body)
    -> decltype(body(std::declval<kvr_store::Store&>())) {
  auto result = with_tree(state, std::forward<F>(body));
  if (result) changed(app);
  return result;
}

}  // namespace kivora_app::commands

namespace kivora_app::workspaces {

// The workspace commands' name for the one store-error conversion.
inline constexpr auto* err = &commands::store_error_text;

// The store's sentence for a system error: its description and " (os error <number>)".
std::string io_error_text(const std::error_code& error);

}  // namespace kivora_app::workspaces
