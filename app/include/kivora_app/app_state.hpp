// The state every command reaches: the window registry with its two accessors to the calling
// window's tree store and tree path, and the application's own state (recent trees,
// preferences, backup status) behind its lock. One per run, shared by every thread; each part
// guards itself with its own locks.
#pragma once

#include "kivora_app/poison.hpp"
#include "kivora_app/recent.hpp"
#include "kivora_app/windows.hpp"

namespace kivora_app {

struct AppState {
  windows::Registry registry;
  windows::StoreAccessor store{&registry, &windows::Document::store};
  windows::PathAccessor path{&registry, &windows::Document::path};
  Poisonable<recent::RecentStore> recent;
};

}  // namespace kivora_app
