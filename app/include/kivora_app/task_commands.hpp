// The research tasks and historical events of the calling window's tree: deleting a task, and
// listing, deleting and picking for a span of years the historical events.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "kivora_app/app_state.hpp"
#include "kvr_store/historical.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// "The research task no longer exists in this tree" when the id names no task.
std::expected<void, std::string> delete_task(std::int64_t task_id, AppState& state, AppHandle& app);
// Hidden events included.
std::expected<std::vector<kvr_store::historical::HistoricalEvent>, std::string>
list_historical_events(AppState& state);
// "The historical event no longer exists" when the id names no event.
std::expected<void, std::string> delete_historical_event(std::int64_t event_id, AppState& state,
                                                         AppHandle& app);
// The visible events touching the years `first` to `last`, both included.
std::expected<std::vector<kvr_store::historical::HistoricalEvent>, std::string>
historical_events_within(std::int32_t first, std::int32_t last, AppState& state);

}  // namespace kivora_app::commands
