// Historical events: dated world events, in years only, that person timelines show when they
// fall within a lifetime. Each tree keeps its own editable list, seeded with 25 events.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::historical {

inline constexpr std::int32_t FIRST_YEAR = 1;
inline constexpr std::int32_t LAST_YEAR = 9999;

struct HistoricalEvent {
  std::int64_t id = 0;
  std::string name;
  std::int32_t start_year = 0;
  std::optional<std::int32_t> end_year;
  std::string place;
  std::string description;
  bool hidden = false;  // listed, but left off timelines
  bool operator==(const HistoricalEvent&) const = default;
};

struct HistoricalEventInput {
  std::string name;
  std::int32_t start_year = 0;
  std::optional<std::int32_t> end_year;
  std::string place;
  std::string description;
  bool hidden = false;
  bool operator==(const HistoricalEventInput&) const = default;
};

// Every event, hidden ones included: by start year, end year (an event without one ending in
// its start year), name without regard to case, then id.
Result<std::vector<HistoricalEvent>> list(Store& store);

// The events of the list shown for the years `from` to `to`: not hidden, and overlapping the
// span, both ends included.
std::vector<HistoricalEvent> within(std::span<const HistoricalEvent> events, std::int32_t from,
                                    std::int32_t to);

// "Add historical event" without an id, "Edit historical event" with one; the event's id.
Result<std::int64_t> save(Store& store, std::optional<std::int64_t> id,
                          const HistoricalEventInput& input);

// "Delete historical event".
Result<void> delete_event(Store& store, std::int64_t id);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const HistoricalEvent& event);
// `name` and `start_year` are required; `end_year` is optional; the rest default and refuse null.
// An "id" in the text is ignored.
kvr_core::json::Result<HistoricalEventInput> read_historical_event_input(
    const kvr_core::json::Value& value);

}  // namespace kvr_store::historical

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::historical::HistoricalEventInput> {
  Result<kvr_store::historical::HistoricalEventInput> operator()(const Value& v) const {
    return kvr_store::historical::read_historical_event_input(v);
  }
};
}  // namespace kvr_core::json
