/*
 * Carries out page commands on tasks and historical events by handing a lambda to a tree helper.
 * Deletions go through `edit_tree`, which also takes the app handle, and listings through
 * `with_tree`; `as_text` fits store results to the text errors returned here.
 */
#include "kivora_app/task_commands.hpp"

#include "kivora_app/command_frame.hpp"
#include "kvr_store/tasks.hpp"

namespace kivora_app::commands {

using kvr_store::Store;
namespace historical = kvr_store::historical;

std::expected<void, std::string> delete_task(std::int64_t task_id, AppState& state,
                                             AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::tasks::delete_task(store, task_id));
  });
}

std::expected<std::vector<historical::HistoricalEvent>, std::string> list_historical_events(
    AppState& state) {
  return with_tree(state, [](Store& store) { return as_text(historical::list(store)); });
}

std::expected<void, std::string> delete_historical_event(std::int64_t event_id, AppState& state,
                                                         AppHandle& app) {
  return edit_tree(
      state, app, [&](Store& store) { return as_text(historical::delete_event(store, event_id)); });
}

std::expected<std::vector<historical::HistoricalEvent>, std::string> historical_events_within(
    std::int32_t first, std::int32_t last, AppState& state) {
  return with_tree(
      state,
      [&](Store& store) -> std::expected<std::vector<historical::HistoricalEvent>, std::string> {
        // The whole list is fetched and then narrowed to `first` and `last` in memory. The
        // lambda's result type is written out so that both outcomes become one `std::expected`.
        const auto events = KVR_TRY(as_text(historical::list(store)));
        return historical::within(events, first, last);
      });
}

}  // namespace kivora_app::commands
