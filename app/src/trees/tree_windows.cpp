/*
 * Ties each native window to its document in the registry. Work for a window runs with an
 * InvokingLabel in scope, because the tree commands and the state's accessors act on the document
 * of the thread's current label. build_window works out the title, creates the window and then
 * notes the title; window_closed goes the other way, from the tree to the label to the titles of
 * the windows left. The window commands only send requests, so closing a window releases its
 * document later, in window_closed.
 */
#include "trees/tree_windows.hpp"

#include <algorithm>

#include "backup/auto_backup.hpp"
#include "commands/app_handle.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"

namespace kivora_app::windows {

namespace {

// The window's title among all windows, once what its tree shows is known.
std::string title_of(std::string_view label, AppState& state) {
  // show_tree writes to the document of the thread's current label; without this the title could
  // be recorded for another window.
  InvokingLabel invoking(label);
  {
    // The store stays locked while show_tree reads the name and privacy through the raw pointer. A
    // poisoned store keeps whatever title was recorded before.
    auto held = lock_document(state.store);
    if (!held.poisoned()) show_tree(state.path, held->has_value() ? &**held : nullptr);
  }
  return title_among(state.registry, label);
}

Reply<void> ask(AppHandle& app, std::string_view label, WindowRequest request) {
  return app.request(label, request);
}

bool is_open(AppHandle& app, std::string_view label) {
  return std::ranges::any_of(app.open_windows(),
                             [&](const OpenWindow& window) { return window.label == label; });
}

}  // namespace

constexpr auto WINDOW_INFO_FIELDS = kvr_core::json::record<WindowInfo>(
    "struct WindowInfo", kvr_core::json::field("label", &WindowInfo::label),
    kvr_core::json::field("title", &WindowInfo::title),
    kvr_core::json::field("path", &WindowInfo::path),
    kvr_core::json::field("current", &WindowInfo::current),
    kvr_core::json::field("same_document", &WindowInfo::same_document));

void append_json(std::string& out, const WindowInfo& info) { WINDOW_INFO_FIELDS.write(out, info); }

Reply<void> build_window(AppHandle& app, std::string_view label) {
  AppState* state = app.state();
  std::string title = state ? title_of(label, *state) : title_for(nullptr);
  auto made = app.create_window(label, title);
  if (!made) return std::unexpected("Could not open a new window: " + made.error());
  // Noted only once the window exists, since retitle passes over a label without a noted title
  // unless it is told to include it.
  if (state) state->registry.note_title(label, title);
  return {};
}

void window_closed(AppHandle& app, std::string_view label) {
  if (AppState* state = app.state()) {
    // sharing() lists the label itself, so a size of 1 means that no other window shows the tree.
    // With 2 or more the tree stays open for the others and only the label goes.
    if (state->registry.sharing(label).size() < 2) {
      InvokingLabel invoking(label);
      // Closing checks, backs up and checkpoints the tree; a failure leaves it to detach.
      (void)commands::close_active(*state);
    }
    // Has to follow close_active, which finds the tree through the label.
    state->registry.detach(label);
    // A window closed while its page read the tree's data in parts leaves them unread.
    state->kept_snapshots.forget(label);
    // A window left with a tree of the name this one showed needs no file name any more.
    (void)retitle(state->registry, app, {});
  }
  announce(app);
}

Reply<void> prepare_window_document(AppState& state, AppHandle& app, std::string_view source,
                                    std::string_view label, const std::optional<std::string>& path,
                                    bool same_tree) {
  // A path wins: `same_tree` is looked at only without one.
  if (!path) {
    if (same_tree) {
      state.registry.share(source, label);
    } else {
      // Called for its side effect: an unknown label is registered with a document.
      state.registry.document(label);
    }
    return {};
  }
  InvokingLabel invoking(label);
  KVR_TRY(commands::open_tree(*path, state, app));
  return {};
}

void close_all(AppHandle& app) {
  for (const auto& window : app.open_windows()) (void)ask(app, window.label, WindowRequest::Close);
}

Reply<commands::TreeInfo> open_tree_in_window(std::string_view label, const std::string& path,
                                              AppHandle& app) {
  AppState* state = app.state();
  if (state == nullptr) return std::unexpected(std::string(STATE_POISONED));
  InvokingLabel invoking(label);
  return commands::open_tree(path, *state, app);
}

bool window_has_no_tree(std::string_view label, const StoreAccessor& store) {
  InvokingLabel invoking(label);
  auto held = lock_document(store);
  return !held.poisoned() && !held->has_value();
}

void close_window_document(std::string_view label, AppState& state) {
  InvokingLabel invoking(label);
  auto held = lock_document(state.store);
  // The store lock is held while the backup takes the path lock, in the registry's order.
  if (!held.poisoned() && held->has_value()) auto_backup::backup_on_close(state, **held);
}

Reply<void> zoom_window(std::string_view window, AppHandle& app) {
  // A state that cannot be read counts as not maximized.
  bool maximized = app.maximized(window).value_or(false);
  return ask(app, window, maximized ? WindowRequest::Unmaximize : WindowRequest::Maximize);
}

Reply<void> minimize_window(std::string_view window, AppHandle& app) {
  return ask(app, window, WindowRequest::Minimize);
}

Reply<void> close_window(std::string_view window, AppHandle& app) {
  return ask(app, window, WindowRequest::Close);
}

Reply<void> focus_window(std::string_view label, AppHandle& app) {
  if (!is_open(app, label)) return std::unexpected(std::string(label) + " is not open");
  (void)ask(app, label, WindowRequest::Unminimize);
  // Focus alone decides the reply; a failed unminimize is ignored.
  return ask(app, label, WindowRequest::Focus);
}

std::vector<WindowInfo> list_windows(AppState& state, AppHandle& app) {
  const std::string current = state.registry.current_label();
  const auto sharing = state.registry.sharing(current);
  const auto open = app.open_windows();
  std::vector<WindowInfo> rows;
  for (const auto& label : state.registry.labels()) {
    // A label can be registered while its native window is not open; it gets no row.
    if (std::ranges::none_of(open, [&](const OpenWindow& w) { return w.label == label; })) continue;
    // sharing() includes the current label, so the current window's own row has `same_document`
    // true as well.
    WindowInfo info{label, app.title(label).value_or(std::string(PRODUCT_NAME)), std::nullopt,
                    label == current, std::ranges::find(sharing, label) != sharing.end()};
    {
      auto path = state.registry.document(label).path.lock();
      if (!path.poisoned()) info.path = *path;
    }
    rows.push_back(std::move(info));
  }
  return rows;
}

}  // namespace kivora_app::windows
