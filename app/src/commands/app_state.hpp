// The state every command reaches: the window registry with its two accessors to the calling
// window's tree store and tree path, the application's own state (recent trees, preferences,
// backup status), the records of the migration workspace's last preview, and what start-up
// leaves for later: the message of a launch tree that could not be opened, whether start-up has
// finished, and a document handed over before it had. One per run, shared by every thread;
// each part guards itself with its own lock.
#pragma once

#include <optional>
#include <string>

#include "commands/poison.hpp"
#include "kvr_migrate/kept_preview.hpp"
#include "reports/snapshot_parts.hpp"
#include "state/recent.hpp"
#include "trees/windows.hpp"

namespace kivora_app {

struct AppState {
  windows::Registry registry;
  windows::StoreAccessor store{&registry, &windows::Document::store};
  windows::PathAccessor path{&registry, &windows::Document::path};
  Poisonable<recent::RecentStore> recent;
  Poisonable<std::optional<std::string>> startup_message;  // taken once by `startup_error`
  Poisonable<bool> ready;
  Poisonable<std::optional<std::string>> pending_path;  // a later hand-over replaces it
  kvr_migrate::KeptPreview kept_preview;  // for the new tree `migration_create` makes next
  reports::KeptSnapshots kept_snapshots;  // the report snapshots the windows are reading
};

}  // namespace kivora_app
