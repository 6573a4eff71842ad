/*
 * These commands reach the store through `with_tree`. Undo and redo share `journal_step` and
 * differ only in the store function they pass; the other commands only read, after bringing page
 * sizes and limits into range. The JSON writers at the end fix the form in which search results
 * and history depth reach the page.
 */
#include "commands/history_commands.hpp"

#include <algorithm>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "commands/reply_json.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/people/editing.hpp"
#include "kvr_store/people/queries.hpp"

namespace kivora_app::commands {

namespace {

using Step =
    kvr_store::Result<std::optional<kvr_store::history::HistoryEntry>> (*)(kvr_store::Store&);

Reply<std::optional<std::string>> journal_step(AppState& state, AppHandle& app, Step step) {
  auto label = with_tree(state, [&](kvr_store::Store& store) -> Reply<std::optional<std::string>> {
    auto entry = KVR_TRY(as_text(step(store)));
    if (!entry) return std::nullopt;
    return std::move(entry->label);
  });
  // This tests the reply, not the optional inside it: a step that found nothing still counts as
  // success, and only a failure skips the call.
  if (label) changed(app);
  return label;
}

}  // namespace

Reply<std::optional<std::string>> undo(AppState& state, AppHandle& app) {
  return journal_step(state, app, &kvr_store::editing::undo);
}

Reply<std::optional<std::string>> redo(AppState& state, AppHandle& app) {
  return journal_step(state, app, &kvr_store::editing::redo);
}

Reply<kvr_store::history::HistoryDepth> history_depth(AppState& state) {
  return with_tree(
      state, [](kvr_store::Store& store) { return as_text(kvr_store::history::depth(store)); });
}

Reply<std::vector<kvr_store::ChangeLogEntry>> change_log(std::int64_t limit, std::int64_t offset,
                                                         AppState& state) {
  // A limit of 0 becomes 1 and 5000 becomes 1000; an offset of -5 becomes 0.
  limit = std::clamp<std::int64_t>(limit, 1, MAX_CHANGE_LOG_PAGE);
  offset = std::max<std::int64_t>(offset, 0);
  return with_tree(
      state, [&](kvr_store::Store& store) { return as_text(store.change_log(limit, offset)); });
}

Reply<SearchResults> search(const std::string& query, std::optional<std::int64_t> limit,
                            AppState& state) {
  // Unlike the change list, 0 is allowed here. No limit gives 100, -1 gives 0 and 900 gives 500.
  // The bound applies to each list separately, so 100 allows up to 300 results together.
  const std::int64_t bound =
      std::clamp<std::int64_t>(limit.value_or(DEFAULT_SEARCH_LIMIT), 0, MAX_SEARCH_LIMIT);
  return with_tree(state, [&](kvr_store::Store& store) -> Reply<SearchResults> {
    namespace queries = kvr_store::queries;
    SearchResults results;
    results.people = KVR_TRY(as_text(queries::search_people(store, query, bound)));
    results.places = KVR_TRY(as_text(queries::search_places(store, query, bound)));
    results.sources = KVR_TRY(as_text(queries::search_sources(store, query, bound)));
    return results;
  });
}

// A member added to `SearchResults` reaches the page only when it is also listed here.
constexpr auto SEARCH_RESULTS_FIELDS = kvr_core::json::record<SearchResults>(
    "struct SearchResults", kvr_core::json::field("people", &SearchResults::people),
    kvr_core::json::field("places", &SearchResults::places),
    kvr_core::json::field("sources", &SearchResults::sources));

void append_json(std::string& out, const SearchResults& results) {
  SEARCH_RESULTS_FIELDS.write(out, results);
}

}  // namespace kivora_app::commands

namespace kvr_store::history {

// The values are told apart by position alone, undoable first: three undoable entries and one
// redoable give 3, then 1.
void append_json(std::string& out, const HistoryDepth& depth) {
  kvr_core::json::append_value(out, std::array{depth.undoable, depth.redoable});
}

}  // namespace kvr_store::history
