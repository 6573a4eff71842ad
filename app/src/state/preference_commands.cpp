/*
 * Answers the commands on recent trees and launch preferences. Each goes through with_recent,
 * which takes the lock, refuses a poisoned store and keeps the lock until the body is done, file
 * writes included.
 */
#include "state/preference_commands.hpp"

#include <type_traits>
#include <utility>

#include "commands/reply.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/windows.hpp"

namespace kivora_app::commands {

namespace {

// Runs `body(RecentStore&)` under the recent store's lock, or answers "state poisoned".
template <typename F>
auto with_recent(AppState& state, F&& body)
    -> Reply<decltype(body(std::declval<recent::RecentStore&>()))> {
  auto store = state.recent.lock();
  if (store.poisoned()) return std::unexpected(std::string(windows::STATE_POISONED));
  // A void body has no value to build the reply from, so it is run first and an empty success
  // returned.
  if constexpr (std::is_void_v<decltype(body(*store))>) {
    body(*store);
    return {};
  } else {
    return body(*store);
  }
}

}  // namespace

void add_recent_tree(AppState& state, std::string_view path, std::string_view name) {
  (void)with_recent(state, [&](recent::RecentStore& store) { store.touch(path, name); });
}

Reply<std::vector<recent::RecentTreeEntry>> recent_trees(AppState& state) {
  // The lambda returns by value, so the caller gets its own list and no reference into the store
  // outlives the lock.
  return with_recent(state, [](recent::RecentStore& store) { return store.entries(); });
}

Reply<void> clear_recent_trees(AppState& state) {
  return with_recent(state, [](recent::RecentStore& store) {
    store.clear_recent();
    store.save_recent();
  });
}

Reply<void> remove_recent_tree(const std::string& path, AppState& state) {
  return with_recent(state, [&](recent::RecentStore& store) {
    if (store.retain_other_paths(path)) store.save_recent();
  });
}

Reply<recent::LaunchPreferences> launch_preferences(AppState& state) {
  return with_recent(state, [](recent::RecentStore& store) { return store.preferences(); });
}

Reply<void> set_launch_preferences(const recent::LaunchPreferences& preferences, AppState& state) {
  telemetry::set_consents(preferences.share_usage_statistics, preferences.send_crash_reports);
  // The body itself returns a Reply, so the result is nested: the outer error is the poisoned
  // lock, the inner one comes from saving.
  auto written = with_recent(
      state, [&](recent::RecentStore& store) { return store.set_preferences(preferences); });
  if (!written) return std::unexpected(std::move(written.error()));
  return *written;
}

}  // namespace kivora_app::commands
