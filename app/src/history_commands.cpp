/*
 * Runs undo, redo and the history queries against the store that `with_tree` supplies, with store
 * errors turned into text. Undo and redo differ only in the store function they pass to one shared
 * step, and that step tells the application about the change. The two queries only read and report
 * nothing.
 */
#include "kivora_app/history_commands.hpp"

#include <algorithm>

#include "kivora_app/command_frame.hpp"
#include "kvr_core/json.hpp"
#include "kvr_store/editing.hpp"
#include "reply_json.hpp"

namespace kivora_app::commands {

namespace {

using Step =
    kvr_store::Result<std::optional<kvr_store::history::HistoryEntry>> (*)(kvr_store::Store&);

std::expected<std::optional<std::string>, std::string> journal_step(AppState& state, AppHandle& app,
                                                                    Step step) {
  auto label = with_tree(
      state,
      [&](kvr_store::Store& store) -> std::expected<std::optional<std::string>, std::string> {
        auto entry = KVR_TRY(as_text(step(store)));
        if (!entry) return std::nullopt;
        return std::move(entry->label);
      });
  // Tests the outer result, not the label inside it: a step that finds no entry is a success
  // without a label, and it is reported as a change too.
  if (label) changed(app);
  return label;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> undo(AppState& state, AppHandle& app) {
  return journal_step(state, app, &kvr_store::editing::undo);
}

std::expected<std::optional<std::string>, std::string> redo(AppState& state, AppHandle& app) {
  return journal_step(state, app, &kvr_store::editing::redo);
}

std::expected<kvr_store::history::HistoryDepth, std::string> history_depth(AppState& state) {
  return with_tree(state, [](kvr_store::Store& store) {
    return as_text(kvr_store::history::depth(store.db()));
  });
}

std::expected<std::vector<kvr_store::ChangeLogEntry>, std::string> change_log(std::int64_t limit,
                                                                              std::int64_t offset,
                                                                              AppState& state) {
  // Paging values are pulled into range, not refused: a limit of 0 becomes 1, an offset of -3
  // becomes 0.
  limit = std::clamp<std::int64_t>(limit, 1, MAX_CHANGE_LOG_PAGE);
  offset = std::max<std::int64_t>(offset, 0);
  return with_tree(
      state, [&](kvr_store::Store& store) { return as_text(store.change_log(limit, offset)); });
}

}  // namespace kivora_app::commands

namespace kvr_store::history {

// Sits in the namespace of `HistoryDepth` so that an unqualified call finds it by its argument; 3
// undoable and 1 redoable give [3,1].
void append_json(std::string& out, const HistoryDepth& depth) {
  out += '[' + std::to_string(depth.undoable) + ',' + std::to_string(depth.redoable) + ']';
}

}  // namespace kvr_store::history
