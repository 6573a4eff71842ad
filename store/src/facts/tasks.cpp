/*
 * Lists, creates, edits and deletes research tasks and converts them to and from JSON. Reading
 * runs one fixed statement in which absent filters are NULL parameters. Each change checks its
 * input first and then runs inside workspace_edit, which gets the undo label and the scope of the
 * task's id. Optional values reach the SQL through small helpers that turn an empty optional into
 * NULL, and both the list and the update statement read NULL as "not given".
 */
#include "kvr_store/facts/tasks.hpp"

#include <algorithm>

#include "db/row_reading.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/id_scope.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store::tasks {

namespace {

using kvr_core::model::link_target_kind_code;
using kvr_core::model::LinkTarget;

// Shared by update and delete_task, for an id that matches no row.
constexpr std::string_view TASK_GONE = "The research task no longer exists in this tree";

// Every filter is in the one statement; an absent filter is a NULL parameter that lets every
// row through, so no text is composed per call.
constexpr std::string_view LIST_TASKS =
    "SELECT id, target_kind, target_id, category, priority, due_date, complete, text FROM task\n"
    "WHERE (?1 IS NULL OR target_kind = ?1)\n"
    "  AND (?2 IS NULL OR (target_kind = ?2 AND target_id = ?3))\n"
    "  AND (?4 IS NULL OR (?4 = 1 AND target_kind IS NULL) OR (?4 = 0 AND target_kind IS NOT "
    "NULL))\n"
    "  AND (?5 IS NULL OR category = ?5)\n"
    "  AND (?6 IS NULL OR complete = ?6)\n"
    "  AND (?7 IS NULL OR priority = ?7)\n"
    "ORDER BY priority DESC, due_date, id";

// NULL keeps a column as it is, so a field that should be clearable needs another signal. For the
// due date that is a blank text: NULL keeps the old date, "" or spaces store NULL, and any other
// text is stored trimmed. For the target it is ?6: when it is 1, ?7 and ?8 are written even if
// they are NULL, which removes the target.
constexpr std::string_view UPDATE_TASK =
    "UPDATE task SET text=COALESCE(?1,text), priority=COALESCE(?2,priority),\n"
    "  due_date=CASE WHEN ?3 IS NULL THEN due_date WHEN trim(?3)='' THEN NULL ELSE trim(?3) END,\n"
    "  complete=COALESCE(?4,complete), category=COALESCE(?5,category),\n"
    "  target_kind=CASE WHEN ?6 THEN ?7 ELSE target_kind END,\n"
    "  target_id=CASE WHEN ?6 THEN ?8 ELSE target_id END,\n"
    "  updated_at=datetime('now')\n"
    "WHERE id=?9";

// Values outside the range are moved to the nearest limit and not refused.
std::int64_t clamp_priority(std::int64_t priority) {
  return std::clamp(priority, LOWEST_PRIORITY, HIGHEST_PRIORITY);
}

// Keeps an absent priority absent, so an edit that does not mention it leaves the stored one
// alone.
std::optional<std::int64_t> clamp_priority(std::optional<std::int64_t> priority) {
  if (!priority) return std::nullopt;
  return clamp_priority(*priority);
}

// Keeps three states apart: absent becomes NULL, false 0 and true 1. An edit with complete=false
// therefore reopens a task, while an absent value leaves it as it was.
std::optional<std::int64_t> flag(std::optional<bool> value) {
  if (!value) return std::nullopt;
  return *value ? 1 : 0;
}

// Used together with target_id, so that both target columns are NULL or both are set.
std::optional<std::string_view> kind_code(const std::optional<LinkTarget>& target) {
  if (!target) return std::nullopt;
  return link_target_kind_code(target->kind);
}

std::optional<std::int64_t> target_id(const std::optional<LinkTarget>& target) {
  if (!target) return std::nullopt;
  return target->id;
}

// An absent text has to become a SQL NULL and not an empty string, because the statements test for
// NULL.
sqlite::Param optional_text(std::optional<std::string_view> text) {
  if (!text) return nullptr;
  return *text;
}

// The checks that run before an edit opens, in the order the user meets them.
Result<void> check(Store& store, const std::optional<std::string>& text,
                   std::optional<std::int64_t> category, const std::optional<LinkTarget>& target) {
  // An absent text passes, since an edit may leave the description alone; a text that is given
  // must not be blank.
  if (text && kvr_core::unicode::trim(*text).empty())
    return fail_message("Task description is required");
  if (category && *category < 0) return fail_message("Task category must be 0 or greater");
  if (target) KVR_TRY(workflows::validate_target(connection(store), *target));
  return {};
}

// Reads columns by position in the order of LIST_TASKS, so the two must change together.
Result<Task> task_from_row(const sqlite::Row& row) {
  Task task;
  std::optional<std::string> kind;
  std::optional<std::int64_t> id;
  std::int64_t complete = 0;
  KVR_READ(task.id, row.get_int64(0));
  KVR_READ(kind, row.get_optional_text(1));
  KVR_READ(id, row.get_optional_int64(2));
  KVR_READ(task.category, row.get_int64(3));
  KVR_READ(task.priority, row.get_int64(4));
  KVR_READ(task.due_date, row.get_optional_text(5));
  KVR_READ(complete, row.get_int64(6));
  KVR_READ(task.text, row.get_text(7));
  // The target is set only when both columns are present and the code is known; otherwise the task
  // is still returned, without a target.
  if (kind && id)
    if (auto parsed = kvr_core::model::link_target_kind_from_code(*kind))
      task.target = LinkTarget{*parsed, *id};
  task.complete = complete != 0;
  return task;
}

}  // namespace

// Filters combine with AND, so asking for untargeted tasks of a given target kind finds nothing.
// The highest priority comes first, then the due date, where SQLite puts NULL before any date,
// then the id.
Result<std::vector<Task>> list(Store& store, const TaskFilter& filter) {
  std::optional<std::string_view> kind;
  if (filter.target_kind) kind = link_target_kind_code(*filter.target_kind);
  std::vector<Task> tasks;
  // Parameter order matters: ?2 and ?3 are the two halves of one target, and ?4 is untargeted,
  // where 1 keeps only tasks without a target and 0 only those with one.
  KVR_TRY(connection(store).query(
      LIST_TASKS,
      {optional_text(kind), optional_text(kind_code(filter.target)), target_id(filter.target),
       flag(filter.untargeted), filter.category, flag(filter.complete), filter.priority},
      [&](const sqlite::Row& row) -> Result<void> {
        auto task = task_from_row(row);
        if (!task) return std::unexpected(std::move(task.error()));
        tasks.push_back(std::move(*task));
        return {};
      }));
  return tasks;
}

// Stores a trimmed description and returns the new id. An absent priority becomes
// DEFAULT_PRIORITY, an absent category 0, and an absent or blank due date NULL.
Result<std::int64_t> create(Store& store, std::string_view text,
                            const std::optional<LinkTarget>& target,
                            std::optional<std::int64_t> priority,
                            const std::optional<std::string>& due_date,
                            std::optional<std::int64_t> category) {
  // Checked here because text is a plain view; check then gets no text and goes on with category
  // and target, which keeps the order of messages the same as in update.
  if (kvr_core::unicode::trim(text).empty()) return fail_message("Task description is required");
  KVR_TRY(check(store, std::nullopt, category, target));
  std::optional<std::string_view> due;
  if (due_date && !kvr_core::unicode::trim(*due_date).empty())
    due = kvr_core::unicode::trim(*due_date);
  // Still empty when id_scope is called and set by the body once the row exists, so it is declared
  // outside the edit and must live until workspace_edit returns.
  std::optional<std::int64_t> id;
  return workspace_edit(
      store, "Add research task", id_scope("task", id),
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        KVR_TRY(db.execute(
            "INSERT INTO task(text, target_kind, target_id, priority, due_date, category) "
            "VALUES(?1,?2,?3,?4,?5,?6)",
            {kvr_core::unicode::trim(text), optional_text(kind_code(target)), target_id(target),
             clamp_priority(priority.value_or(DEFAULT_PRIORITY)), optional_text(due),
             category.value_or(0)}));
        id = db.last_insert_rowid();
        return *id;
      });
}

// Changes only the fields that are given; the checks run before the edit opens, so bad input does
// not start one.
Result<void> update(Store& store, std::int64_t id, const TaskUpdate& changes) {
  KVR_TRY(check(store, changes.text, changes.category, changes.target));
  std::optional<std::string_view> text;
  if (changes.text) text = kvr_core::unicode::trim(*changes.text);
  const std::optional<std::int64_t> scoped = id;
  return workspace_edit(
      store, "Edit research task", id_scope("task", scoped),
      [&](sqlite::Connection& db) -> Result<void> {
        // The condition groups as (target or clear_target) ? 1 : 0. If both are given the new
        // target wins, because its kind and id are then not NULL.
        auto changed = db.execute(
            UPDATE_TASK, {optional_text(text), clamp_priority(changes.priority), changes.due_date,
                          flag(changes.complete), changes.category,
                          changes.target || changes.clear_target ? 1 : 0,
                          optional_text(kind_code(changes.target)), target_id(changes.target), id});
        if (!changed) return std::unexpected(std::move(changed.error()));
        // SQLite counts a matched row as changed even when its values stay the same, so 0 means
        // that no task has this id.
        if (*changed == 0) return fail_message(std::string(TASK_GONE));
        return {};
      });
}

Result<void> delete_task(Store& store, std::int64_t id) {
  const std::optional<std::int64_t> scoped = id;
  return workspace_edit(store, "Delete research task", id_scope("task", scoped),
                        [&](sqlite::Connection& db) -> Result<void> {
                          auto changed = db.execute("DELETE FROM task WHERE id=?1", {id});
                          if (!changed) return std::unexpected(std::move(changed.error()));
                          if (*changed == 0) return fail_message(std::string(TASK_GONE));
                          return {};
                        });
}

}  // namespace kvr_store::tasks

namespace kvr_store::tasks {

// The strings are the keys of the JSON, so changing one changes the output for its readers, while
// renaming a member does not.
constexpr auto TASK_FIELDS = kvr_core::json::record<Task>(
    "struct Task", kvr_core::json::field("id", &Task::id),
    kvr_core::json::field("target", &Task::target),
    kvr_core::json::field("category", &Task::category),
    kvr_core::json::field("priority", &Task::priority),
    kvr_core::json::field("due_date", &Task::due_date),
    kvr_core::json::field("complete", &Task::complete), kvr_core::json::field("text", &Task::text));

void append_json(std::string& out, const Task& task) { TASK_FIELDS.write(out, task); }

kvr_core::json::Result<TaskFilter> read_task_filter(const kvr_core::json::Value& value) {
  namespace json = kvr_core::json;
  // Built on the first call and kept for later ones; C++ makes the initialization of a local
  // static safe between threads.
  static const auto reader = json::record<TaskFilter>(
      "struct TaskFilter", json::optional("target_kind", &TaskFilter::target_kind),
      json::optional("target", &TaskFilter::target),
      json::optional("untargeted", &TaskFilter::untargeted),
      json::optional("category", &TaskFilter::category),
      json::optional("complete", &TaskFilter::complete),
      json::optional("priority", &TaskFilter::priority));
  return reader(value);
}

}  // namespace kvr_store::tasks
