// Research tasks: to-do items with a priority from 0 to 3, an optional due date, a category
// number and a done flag, free-standing or attached to one record of any kind. Listing them
// with filters, and adding, editing and deleting them as undoable edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::tasks {

inline constexpr std::int64_t LOWEST_PRIORITY = 0;
inline constexpr std::int64_t HIGHEST_PRIORITY = 3;
inline constexpr std::int64_t DEFAULT_PRIORITY = 1;

struct Task {
  std::int64_t id = 0;
  std::optional<kvr_core::model::LinkTarget> target;
  std::int64_t category = 0;
  std::int64_t priority = 0;
  std::optional<std::string> due_date;
  bool complete = false;
  std::string text;
  bool operator==(const Task&) const = default;
};

// Each present field narrows the list; an absent one does not filter.
struct TaskFilter {
  std::optional<kvr_core::model::LinkTargetKind> target_kind;
  std::optional<kvr_core::model::LinkTarget> target;
  std::optional<bool> untargeted;  // true: only free-standing tasks; false: only attached ones
  std::optional<std::int64_t> category;
  std::optional<bool> complete;
  std::optional<std::int64_t> priority;
};

// The changes of one edit; an absent field keeps its value, a blank due date clears it.
struct TaskUpdate {
  std::optional<std::string> text;
  std::optional<std::int64_t> priority;
  std::optional<std::string> due_date;
  std::optional<bool> complete;
  std::optional<std::int64_t> category;
  std::optional<kvr_core::model::LinkTarget> target;
  bool clear_target = false;  // detaches the task unless a target is given
};

// Highest priority first, then by due date (undated first), then by id.
Result<std::vector<Task>> list(Store& store, const TaskFilter& filter);
// "Add research task"; the new task's id. Priorities are clamped to 0..3.
Result<std::int64_t> create(Store& store, std::string_view text,
                            const std::optional<kvr_core::model::LinkTarget>& target,
                            std::optional<std::int64_t> priority,
                            const std::optional<std::string>& due_date,
                            std::optional<std::int64_t> category);
// "Edit research task".
Result<void> update(Store& store, std::int64_t id, const TaskUpdate& changes);
// "Delete research task".
Result<void> delete_task(Store& store, std::int64_t id);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const Task& task);
// Every key is optional and null puts no condition: "target_kind", "target", "untargeted",
// "category", "complete", "priority".
kvr_core::json::Result<TaskFilter> read_task_filter(const kvr_core::json::Value& value);

}  // namespace kvr_store::tasks

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::tasks::TaskFilter> {
  Result<kvr_store::tasks::TaskFilter> operator()(const Value& v) const {
    return kvr_store::tasks::read_task_filter(v);
  }
};
}  // namespace kvr_core::json
