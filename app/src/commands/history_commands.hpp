// The tree's edit history and quick search for the calling window: undo and redo of the journal
// of undoable edits, its depth, pages of the change list, and one search over people, places
// and sources.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/history/history.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::int64_t MAX_CHANGE_LOG_PAGE = 1000;
inline constexpr std::int64_t DEFAULT_SEARCH_LIMIT = 100;
inline constexpr std::int64_t MAX_SEARCH_LIMIT = 500;

// What one search found, each list best first.
struct SearchResults {
  std::vector<kvr_core::model::PersonSummary> people;
  std::vector<kvr_core::model::Place> places;
  std::vector<kvr_core::model::MasterSource> sources;
};

void append_json(std::string& out, const SearchResults& results);

// The label of the edit undone (redone), or none when there was nothing to undo (redo). The
// people the entry names get their cached columns rebuilt under the same lock, so no command
// sees the restored rows before them; `changed` follows, also when nothing was undone.
Reply<std::optional<std::string>> undo(AppState& state, AppHandle& app);
Reply<std::optional<std::string>> redo(AppState& state, AppHandle& app);
// The numbers of undoable and redoable entries, replied as a pair.
Reply<kvr_store::history::HistoryDepth> history_depth(AppState& state);
// One page of the change list, newest first: the limit kept to 1..1000, the offset to 0 or more.
Reply<std::vector<kvr_store::ChangeLogEntry>> change_log(std::int64_t limit, std::int64_t offset,
                                                         AppState& state);
// People, places and sources matching the query, at most `limit` of each: 100 when none is
// given, kept to 0..500 (a negative limit would mean "no limit" to SQLite).
Reply<SearchResults> search(const std::string& query, std::optional<std::int64_t> limit,
                            AppState& state);

}  // namespace kivora_app::commands

// The reply forms, beside their records for lookup: the depth as a two-element array.
namespace kvr_store::history {
void append_json(std::string& out, const HistoryDepth& depth);
}  // namespace kvr_store::history
