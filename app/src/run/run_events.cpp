// The application's reaction to the run events of the shell.
#include <algorithm>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "menus/menu.hpp"
#include "run/launch.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "trees/tree_windows.hpp"

namespace kivora_app::run {

namespace {

// Compares with the windows the application has open now, so a label the registry has handed out
// counts only once its window is built.
bool window_exists(AppHandle& app, std::string_view label) {
  return std::ranges::any_of(app.open_windows(),
                             [&](const OpenWindow& window) { return window.label == label; });
}

// Leaves the message in the state and also emits it as an event, so it can be read later as well
// as heard at once.
void report_open_failure(AppHandle& app, AppState& state, std::string message) {
  std::string payload;
  // The payload is built first because the next statement moves the message away.
  kvr_core::json::append_string(payload, message);
  *state.startup_message.lock() = std::move(message);
  app.emit("open-error", payload);
}

// Opens one document: focuses the window that already shows it, else fills a window without a
// tree, else opens it under a new label.
void open_handed_over(AppHandle& app, AppState& state, const std::string& path) {
  if (auto shown = state.registry.window_with_path(path, "")) {
    (void)windows::focus_window(*shown, app);
    return;
  }
  std::string target = menu::target_window(app).value_or(std::string(windows::MAIN_LABEL));
  std::string label = windows::window_has_no_tree(target, state.store) && window_exists(app, target)
                          ? target
                          : state.registry.next_label();
  // Asked before the open, since both the cleanup after a failure and the building of a window
  // depend on whether the label had a window beforehand.
  const bool exists = window_exists(app, label);
  auto opened = windows::open_tree_in_window(label, path, app);
  if (!opened) {
    report_open_failure(app, state, open_failed_message(path, opened.error()));
    // Only a label without a window is detached; an existing window keeps its registration.
    if (!exists) state.registry.detach(label);
    return;
  }
  *state.startup_message.lock() = std::nullopt;
  // The document is already open by now, so a window that can't be built is treated as closed.
  if (!exists && !windows::build_window(app, label)) windows::window_closed(app, label);
}

void opened(AppHandle& app, AppState& state, const Opened& event) {
  const auto paths = documents::paths_from_urls(event.urls);
  if (paths.empty()) return;
  {
    // The lock is held until the path or message is stored, so `ready` can't change between the
    // check and the write. It is released before documents are opened below.
    auto ready = state.ready.lock();
    if (!*ready) {
      // The setup hook has not run: it opens the first document itself.
      auto first = documents::path_text(paths.front());
      if (first) {
        *state.pending_path.lock() = std::move(*first);
      } else {
        *state.startup_message.lock() = open_failed_message(
            kvr_core::unicode::decode_lossy(paths.front().native()), first.error());
      }
      return;
    }
  }
  for (const auto& path : paths) {
    auto text = documents::path_text(path);
    if (!text) {
      report_open_failure(
          app, state,
          open_failed_message(kvr_core::unicode::decode_lossy(path.native()), text.error()));
      // One unusable path is reported and the rest are still opened.
      continue;
    }
    open_handed_over(app, state, *text);
  }
}

}  // namespace

void on_run_event(AppHandle& app, const RunEvent& event) {
  AppState* state = app.state();
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ExitRequested>) {
          // The last window closing asks without a code; the process stays until a real quit.
          if (!e.code && e.prevent) e.prevent();
        } else if constexpr (std::is_same_v<E, Exit>) {
          if (state != nullptr) {
            for (const auto& label : state->registry.open_document_labels()) {
              windows::close_window_document(label, *state);
            }
          }
          // Comes after the documents are closed, and runs without a state too.
          telemetry::flush();
        } else if constexpr (std::is_same_v<E, Reopen>) {
          if (e.has_visible_windows || !app.open_windows().empty() || state == nullptr) return;
          std::string label = state->registry.next_label();
          if (windows::build_window(app, label)) windows::announce(app);
        } else if constexpr (std::is_same_v<E, WindowDestroyed>) {
          menu::forget_window(app, e.label);
          windows::window_closed(app, e.label);
        } else if constexpr (std::is_same_v<E, WindowFocus>) {
          if (e.focused) menu::window_focused(app, e.label);
        } else if (state != nullptr) {
          // Takes whichever alternative the branches above leave over. As `opened` accepts an
          // `Opened`, a new event type without its own branch would normally fail to compile here.
          opened(app, *state, e);
        }
      },
      event);
}

}  // namespace kivora_app::run
