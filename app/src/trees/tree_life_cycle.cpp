#include "trees/tree_life_cycle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "backup/auto_backup.hpp"
#include "commands/app_handle.hpp"
#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "commands/reply_json.hpp"
#include "kvr_core/json.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/verified_open.hpp"
#include "state/preference_commands.hpp"
#include "state/recent.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "trees/windows.hpp"

namespace kivora_app::commands {

namespace fs = std::filesystem;
using kvr_store::Store;

namespace {

using Failure = std::unexpected<std::string>;

void close_quietly(Store store) { (void)Store::close_kvr(std::move(store)); }

// The checks an own tree passes before it is let go: a checkpoint that no other connection
// blocks, then the integrity and foreign-key checks. Checkpointed, with nothing writing to it
// while the caller holds the tree, the file holds what the tree's connection sees, so it is
// checked as an opened file is, on connections of its own (a large file in parts at once).
Reply<void> checkpoint_and_verify(Store& store) {
  KVR_TRY(as_text(store.checkpoint()));
  auto file = KVR_TRY(as_text(store.database_file()));
  if (!file) return as_text(store.verify_integrity());
  return as_text(Store::validate_kvr(*file));
}

// The description of a tree: its counts, name and id, with the privacy the caller tells.
Reply<TreeInfo> describe(Store& store, const std::string& path, bool privatized) {
  TreeInfo info;
  info.path = path;
  info.stats = KVR_TRY(as_text(store.stats()));
  info.name = KVR_TRY(as_text(store.tree_name()));
  info.tree_id = KVR_TRY(as_text(store.tree_id()));
  info.privatized = privatized;
  return info;
}

// The description of a tree just opened or created, its privacy as the tree's setting says.
Reply<TreeInfo> described(Store& store, const std::string& path) {
  bool privatized = KVR_TRY(as_text(store.is_privatized()));
  return describe(store, path, privatized);
}

// What opening or creating a tree ends with, once every lock is released.
void opened(AppState& state, AppHandle& app, const std::string& path, const std::string& name) {
  add_recent_tree(state, path, name);
  changed(app, Announce::Always);
}

// A path that names no readable file, in the system's own words: SQLite would say "unable to
// open database file" for each. A FIFO or device is refused before anything opens it, as an
// open could wait on it for ever.
Reply<void> check_tree_file(const std::string& path) {
  auto io_failure = [](int number) {
    return Failure(workspaces::io_error_text(std::error_code(number, std::system_category())));
  };
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return io_failure(errno);
  if (S_ISDIR(status.st_mode)) return io_failure(EISDIR);
  if (!S_ISREG(status.st_mode)) return Failure(kvr_store::not_a_tree_message(path));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return io_failure(errno);
  ::close(fd);
  return {};
}

std::uint64_t file_size(const fs::path& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

std::optional<std::string> metadata_or_none(Store& store, std::string_view key) {
  auto value = store.get_metadata(key);
  return value ? *value : std::nullopt;
}

}  // namespace

constexpr auto TREE_INFO_FIELDS = kvr_core::json::record<TreeInfo>(
    "struct TreeInfo", kvr_core::json::field("path", &TreeInfo::path),
    kvr_core::json::field("stats", &TreeInfo::stats),
    kvr_core::json::field("name", &TreeInfo::name),
    kvr_core::json::field("tree_id", &TreeInfo::tree_id),
    kvr_core::json::field("privatized", &TreeInfo::privatized));

void append_json(std::string& out, const TreeInfo& info) { TREE_INFO_FIELDS.write(out, info); }

constexpr auto TREE_FILE_INFO_FIELDS = kvr_core::json::record<TreeFileInfo>(
    "struct TreeFileInfo", kvr_core::json::field("path", &TreeFileInfo::path),
    kvr_core::json::field("size", &TreeFileInfo::size),
    kvr_core::json::field("created_at", &TreeFileInfo::created_at),
    kvr_core::json::field("modified_at", &TreeFileInfo::modified_at));

void append_json(std::string& out, const TreeFileInfo& info) {
  TREE_FILE_INFO_FIELDS.write(out, info);
}

std::string default_tree_name(const fs::path& path) {
  std::string text = path.string();
  // A trailing separator or "." names the folder before it, as it does for the file system.
  while (text.size() > 1 && (text.ends_with('/') || text.ends_with("/."))) {
    text.erase(text.size() - (text.ends_with('/') ? 1 : 2));
  }
  fs::path trimmed(text);
  if (!trimmed.has_filename() || trimmed.filename() == ".." || trimmed.filename() == "." ||
      trimmed == "/") {
    return std::string(UNTITLED_TREE);
  }
  return kvr_store::safe_write::path_text(trimmed.stem());
}

Reply<void> replace_active(AppState& state, Store store, const std::string& path) {
  if (auto applied = store.apply_privacy(); !applied) {
    close_quietly(std::move(store));
    return Failure(store_error_text(std::move(applied.error())));
  }
  windows::Registry& registry = state.registry;
  registry.isolate(registry.current_label());
  auto slot = windows::lock_document(state.store);
  bool poisoned = slot.poisoned();
  // A poisoned path slot would strand the new tree under the old path: refuse before anything
  // of the old tree is touched. Not held on: the on-close backup takes it itself.
  if (!poisoned) poisoned = windows::lock_document(state.path).poisoned();
  if (poisoned) {
    close_quietly(std::move(store));
    return Failure(std::string(windows::STATE_POISONED));
  }
  if (slot->has_value()) {
    Store& old = **slot;
    if (auto checked = checkpoint_and_verify(old); !checked) {
      close_quietly(std::move(store));
      return checked;
    }
    auto_backup::backup_on_close(state, old);
    close_quietly(std::move(**slot));
    slot->reset();
  }
  *slot = std::move(store);
  auto held = windows::lock_document(state.path);
  if (held.poisoned()) return Failure(std::string(windows::STATE_POISONED));
  *held = path;
  return {};
}

Reply<void> close_active(AppState& state) {
  windows::Registry& registry = state.registry;
  if (registry.isolate(registry.current_label())) return {};
  auto slot = windows::lock_document(state.store);
  if (slot.poisoned()) return Failure(std::string(windows::STATE_POISONED));
  if (slot->has_value()) {
    KVR_TRY(checkpoint_and_verify(**slot));
    auto_backup::backup_on_close(state, **slot);
  }
  {
    auto held = windows::lock_document(state.path);
    if (held.poisoned()) return Failure(std::string(windows::STATE_POISONED));
    held->reset();
  }
  if (slot->has_value()) {
    close_quietly(std::move(**slot));
    slot->reset();
  }
  return {};
}

Reply<TreeInfo> install_tree(AppState& state, AppHandle& app, Store store,
                             const std::string& path) {
  auto info = described(store, path);
  if (!info) {
    close_quietly(std::move(store));
    return info;
  }
  KVR_TRY(replace_active(state, std::move(store), path));
  opened(state, app, path, info->name);
  return info;
}

Reply<TreeInfo> open_tree(const std::string& path, AppState& state, AppHandle& app) {
  windows::Registry& registry = state.registry;
  const std::string label = registry.current_label();
  std::optional<std::string> current;
  {
    auto held = windows::lock_document(state.path);
    if (held.poisoned()) return Failure(std::string(windows::STATE_POISONED));
    current = *held;
  }
  if (registry.sharing(label).size() >= 2 && current && recent::same_path(*current, path)) {
    return tree_info(state);
  }
  if (auto other = registry.window_with_path(path, label)) {
    KVR_TRY(close_active(state));
    registry.share(*other, label);
    auto info = KVR_TRY(tree_info(state));
    opened(state, app, path, info.name);
    return info;
  }
  KVR_TRY(check_tree_file(path));
  auto store = KVR_TRY(as_text(Store::open_kvr(path)));
  return install_tree(state, app, std::move(store), path);
}

Reply<TreeInfo> new_tree(const std::string& path, const std::optional<std::string>& name,
                         AppState& state, AppHandle& app) {
  const std::string tree_name = name ? *name : default_tree_name(path);
  KVR_TRY(documents::prepare_parent(path));
  auto store = KVR_TRY(as_text(Store::create_kvr(path, tree_name)));
  auto info = KVR_TRY(install_tree(state, app, std::move(store), path));
  telemetry::track(app, "tree_created", "{}");
  return info;
}

Reply<void> close_tree(AppState& state, AppHandle& app) {
  KVR_TRY(close_active(state));
  changed(app, Announce::Always);
  return {};
}

Reply<void> save_tree(AppState& state) {
  return with_tree(state, [](Store& store) -> Reply<void> {
    KVR_TRY(as_text(store.touch_modified()));
    return checkpoint_and_verify(store);
  });
}

Reply<TreeInfo> tree_info(AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<TreeInfo> {
    std::string path;
    {
      auto held = windows::lock_document(state.path);
      if (held.poisoned()) return Failure(std::string(windows::STATE_POISONED));
      path = held->value_or("");
    }
    return describe(store, path, store.privacy_applied());
  });
}

std::optional<std::string> startup_error(AppState& state) {
  auto message = state.startup_message.lock();
  if (message.poisoned()) return std::nullopt;
  return std::exchange(*message, std::nullopt);
}

Reply<bool> set_privatized(bool on, AppState& state, AppHandle& app) {
  auto applied = with_tree(state, [&](Store& store) -> Reply<bool> {
    KVR_TRY(as_text(store.set_privatized(on)));
    return store.privacy_applied();
  });
  if (applied) changed(app);
  return applied;
}

Reply<TreeFileInfo> tree_file_info(AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<TreeFileInfo> {
    TreeFileInfo info;
    info.path = KVR_TRY(held_path(state));
    info.size = file_size(info.path) + file_size(info.path + "-wal");
    info.created_at = metadata_or_none(store, "created_at");
    info.modified_at = metadata_or_none(store, "modified_at");
    return info;
  });
}

Reply<TreeInfo> save_tree_as_in_tree(const windows::StoreAccessor& store,
                                     const fs::path& destination,
                                     const windows::PathAccessor& path) {
  auto held = KVR_TRY(windows::lock_open(store));
  Store& tree = **held;
  std::string source;
  {
    auto held_source = windows::lock_document(path);
    if (held_source.poisoned()) return Failure(std::string(windows::STATE_POISONED));
    if (!held_source->has_value()) return Failure(std::string(windows::NO_TREE_OPEN));
    source = **held_source;
  }
  KVR_TRY(documents::prepare_parent(destination));
  KVR_TRY(as_text(tree.save_as(source, destination)));
  return describe(tree, kvr_store::safe_write::path_text(destination), tree.privacy_applied());
}

}  // namespace kivora_app::commands
