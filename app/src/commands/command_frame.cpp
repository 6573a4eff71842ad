#include "commands/command_frame.hpp"

#include <optional>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/reply.hpp"
#include "commands/reply_json.hpp"

namespace kivora_app::commands {

namespace {

constexpr std::string_view DATABASE_PREFIX = "database: ";

// The folder part of a path as the tree's folder: trailing separators do not count as a last
// component, and a path with nothing above its last component (the root alone, or nothing)
// has ".".
std::filesystem::path parent_folder(const std::string& text) {
  std::string trimmed = text;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed.empty() || trimmed == "/") return ".";
  return std::filesystem::path(trimmed).parent_path();
}

}  // namespace

std::string store_error_text(kvr_store::StoreError error) { return error.message(); }

std::string migrate_error_text(kvr_migrate::MigrateError error) { return error.message(); }

std::string sql_error_text(kvr_store::StoreError error) {
  std::string text = error.message();
  if (error.is_sqlite() && text.starts_with(DATABASE_PREFIX)) text.erase(0, DATABASE_PREFIX.size());
  return text;
}

Reply<std::string> held_path(AppState& state) {
  auto path = windows::lock_document(state.path);
  if (path.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
  if (!path->has_value()) return std::unexpected(std::string(windows::NO_TREE_OPEN));
  return **path;
}

Reply<std::filesystem::path> tree_dir(AppState& state) {
  auto path = KVR_TRY(held_path(state));
  return parent_folder(path);
}

namespace {

// Stamps the calling window's tree and keeps what its titles show; false when another holder
// has the tree.
bool stamp_and_show(AppState& state) {
  auto held = windows::try_lock_document(state.store);
  if (!held || held->poisoned()) return false;
  auto& slot = **held;
  kvr_store::Store* store = slot.has_value() ? &*slot : nullptr;
  if (store != nullptr) (void)store->touch_modified();
  windows::show_tree(state.path, store);
  return true;
}

}  // namespace

void changed(AppHandle& app, Announce announce) {
  std::optional<std::vector<std::string>> labels;
  bool retitled = false;
  if (AppState* state = app.state()) {
    labels = state->registry.sharing(state->registry.current_label());
    if (stamp_and_show(*state)) retitled = windows::retitle(state->registry, app, *labels);
  }
  std::string payload;
  kvr_core::json::ObjectWriter(payload).field("windows", labels);
  app.emit("tree-changed", payload);
  if (retitled || announce == Announce::Always) windows::announce(app);
}

}  // namespace kivora_app::commands

namespace kivora_app::workspaces {

std::string io_error_text(const std::error_code& error) {
  return kvr_store::StoreError::from_io(error).message();
}

}  // namespace kivora_app::workspaces
