// The research tasks and historical events of the calling window's tree: listing, adding,
// editing and deleting tasks, and listing, saving, deleting and picking for a span of years the
// historical events.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/facts/historical.hpp"
#include "kvr_store/facts/tasks.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// Without a filter: the tasks of the target (every task without one), only open ones unless
// `show_completed`. A filter is used as it is, its target filled from `target` when it has
// none; `show_completed` is then ignored.
Reply<std::vector<kvr_store::tasks::Task>> list_tasks(
    const std::optional<kvr_core::model::LinkTarget>& target, std::optional<bool> show_completed,
    const std::optional<kvr_store::tasks::TaskFilter>& filter, AppState& state);
Reply<std::int64_t> create_task(const std::string& text,
                                const std::optional<kvr_core::model::LinkTarget>& target,
                                std::optional<std::int64_t> priority,
                                const std::optional<std::string>& due_date,
                                std::optional<std::int64_t> category, AppState& state,
                                AppHandle& app);
// Absent values keep the stored ones; the target changes only when one is given or
// `clear_target` is set.
Reply<void> update_task(std::int64_t task_id, const std::optional<std::string>& text,
                        std::optional<std::int64_t> priority,
                        const std::optional<std::string>& due_date, std::optional<bool> complete,
                        std::optional<std::int64_t> category,
                        const std::optional<kvr_core::model::LinkTarget>& target,
                        std::optional<bool> clear_target, AppState& state, AppHandle& app);
// "The research task no longer exists in this tree" when the id names no task.
Reply<void> delete_task(std::int64_t task_id, AppState& state, AppHandle& app);
// Hidden events included.
Reply<std::vector<kvr_store::historical::HistoricalEvent>> list_historical_events(AppState& state);
// A new event without an id, else the event rewritten; the event's id.
Reply<std::int64_t> save_historical_event(std::optional<std::int64_t> event_id,
                                          const kvr_store::historical::HistoricalEventInput& input,
                                          AppState& state, AppHandle& app);
// "The historical event no longer exists" when the id names no event.
Reply<void> delete_historical_event(std::int64_t event_id, AppState& state, AppHandle& app);
// The visible events touching the years `first` to `last`, both included.
Reply<std::vector<kvr_store::historical::HistoricalEvent>> historical_events_within(
    std::int32_t first, std::int32_t last, AppState& state);

}  // namespace kivora_app::commands
