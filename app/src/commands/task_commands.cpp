/*
 * Runs the commands for research tasks and historical events as single store calls, reads inside
 * with_tree and edits inside edit_tree. Most pass their arguments straight through and turn the
 * result into a Reply with as_text. The exceptions prepare or narrow something: list_tasks builds
 * one filter from its three optional inputs, update_task packs its values into a TaskUpdate, and
 * historical_events_within picks from the full event list after reading it.
 */
#include "commands/task_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"

namespace kivora_app::commands {

using kvr_store::Store;
namespace historical = kvr_store::historical;
namespace tasks = kvr_store::tasks;

Reply<std::vector<tasks::Task>> list_tasks(const std::optional<kvr_core::model::LinkTarget>& target,
                                           std::optional<bool> show_completed,
                                           const std::optional<tasks::TaskFilter>& filter,
                                           AppState& state) {
  // Both branches fill this one filter, so the store sees a single form of request. It is a copy
  // because the caller's filter is const and may still need a target.
  tasks::TaskFilter used;
  if (filter) {
    used = *filter;
    // A target inside the filter wins over the separate argument. If both are absent, the filter
    // goes on without a target.
    if (!used.target) used.target = target;
  } else {
    used.target = target;
    // An absent show_completed counts as false and sets complete to false, which leaves open
    // tasks. With true, complete keeps its default and is not set to true, since that would ask
    // for completed tasks alone.
    if (!show_completed.value_or(false)) used.complete = false;
  }
  return with_tree(state, [&](Store& store) { return as_text(tasks::list(store, used)); });
}

Reply<std::int64_t> create_task(const std::string& text,
                                const std::optional<kvr_core::model::LinkTarget>& target,
                                std::optional<std::int64_t> priority,
                                const std::optional<std::string>& due_date,
                                std::optional<std::int64_t> category, AppState& state,
                                AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(tasks::create(store, text, target, priority, due_date, category));
  });
}

Reply<void> update_task(std::int64_t task_id, const std::optional<std::string>& text,
                        std::optional<std::int64_t> priority,
                        const std::optional<std::string>& due_date, std::optional<bool> complete,
                        std::optional<std::int64_t> category,
                        const std::optional<kvr_core::model::LinkTarget>& target,
                        std::optional<bool> clear_target, AppState& state, AppHandle& app) {
  // The values are matched to the members by position, so this order must follow the declaration
  // of TaskUpdate. The optionals are passed on still optional, which keeps "not given" distinct
  // from a value; clear_target alone is settled here, with absent meaning false.
  const tasks::TaskUpdate changes{
      text, priority, due_date, complete, category, target, clear_target.value_or(false)};
  return edit_tree(state, app,
                   [&](Store& store) { return as_text(tasks::update(store, task_id, changes)); });
}

Reply<void> delete_task(std::int64_t task_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app,
                   [&](Store& store) { return as_text(tasks::delete_task(store, task_id)); });
}

Reply<std::vector<historical::HistoricalEvent>> list_historical_events(AppState& state) {
  return with_tree(state, [](Store& store) { return as_text(historical::list(store)); });
}

Reply<std::int64_t> save_historical_event(std::optional<std::int64_t> event_id,
                                          const historical::HistoricalEventInput& input,
                                          AppState& state, AppHandle& app) {
  return edit_tree(state, app,
                   [&](Store& store) { return as_text(historical::save(store, event_id, input)); });
}

Reply<void> delete_historical_event(std::int64_t event_id, AppState& state, AppHandle& app) {
  return edit_tree(
      state, app, [&](Store& store) { return as_text(historical::delete_event(store, event_id)); });
}

Reply<std::vector<historical::HistoricalEvent>> historical_events_within(std::int32_t first,
                                                                         std::int32_t last,
                                                                         AppState& state) {
  // The full list is read first and within then selects from it in memory, so the cost grows with
  // all events, not with the span asked for. The return type is explicit because KVR_TRY may leave
  // with an error while the last line returns the selection itself.
  return with_tree(state, [&](Store& store) -> Reply<std::vector<historical::HistoricalEvent>> {
    const auto events = KVR_TRY(as_text(historical::list(store)));
    return historical::within(events, first, last);
  });
}

}  // namespace kivora_app::commands
