// The state every command reaches: the window registry with its two accessors to the calling
// window's tree store and tree path. One per run, shared by every thread; each part guards
// itself with its own locks.
#pragma once

#include "kivora_app/windows.hpp"

namespace kivora_app {

struct AppState {
  windows::Registry registry;
  windows::StoreAccessor store{&registry, &windows::Document::store};
  windows::PathAccessor path{&registry, &windows::Document::path};
};

}  // namespace kivora_app
