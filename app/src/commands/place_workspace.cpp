/*
 * Runs the place commands on the calling window's tree. Reads go through with_tree and writes
 * through edit_tree; each passes a Store to a lambda, and as_text or as_sql_text turns a store
 * failure into the sentence of the Reply. Resolving names takes two calls:
 * place_resolution_preview returns proposals, and place_resolution_apply takes rows of the same
 * type back and writes them. local_place_search stands apart, since it asks only the gazetteer and
 * needs no AppState.
 */
#include "commands/place_workspace.hpp"

#include "commands/app_handle.hpp"
#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/gazetteer.hpp"

namespace kivora_app::workspaces {

namespace {

using commands::as_sql_text;
using commands::as_text;
using commands::edit_tree;
using commands::with_tree;
using kvr_store::Store;

}  // namespace

Reply<void> save_place(const kvr_core::model::Place& place, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    // KVR_TRY returns early with the failure text; whatever the store reports on success is
    // dropped, because the caller gets only success or a message.
    KVR_TRY(as_text(kvr_store::workflows::save_place(store, place)));
    return {};
  });
}

Reply<void> merge_places(std::int64_t keep, std::int64_t duplicate, AppState& state,
                         AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::workflows::merge_places(store, keep, duplicate));
  });
}

Reply<std::vector<UsageRow>> place_usage(std::int64_t place_id, AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_sql_text(kvr_store::workspace_rows::place_facts(store, place_id));
  });
}

}  // namespace kivora_app::workspaces

namespace kivora_app::place_media {

namespace {

using commands::as_sql_text;
using commands::as_text;
using commands::edit_tree;
using commands::with_tree;
using kvr_store::Store;
namespace gazetteer = kvr_core::gazetteer;

// Caps the localities of one search. The approximate areas are not cut by it.
constexpr std::size_t LOCAL_MATCHES = 20;

// Copies the label and country code into strings of their own, so a match does not depend on the
// gazetteer's storage.
LocalPlaceMatch match_of(const gazetteer::Locality& locality, bool exact, bool approximate) {
  return {std::string(locality.label),
          locality.latitude,
          locality.longitude,
          std::string(locality.country_code),
          exact,
          approximate};
}

}  // namespace

Reply<void> delete_place(std::int64_t place_id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::places::delete_place_edit(store, "Delete place", place_id));
  });
}

Reply<std::vector<kvr_store::places::Merge>> place_merges(AppState& state) {
  return with_tree(
      state, [](Store& store) { return as_text(kvr_store::places::available_merges(store)); });
}

Reply<void> unmerge_places(std::int64_t seq, AppState& state, AppHandle& app) {
  return edit_tree(state, app,
                   [&](Store& store) { return as_text(kvr_store::places::unmerge(store, seq)); });
}

Reply<std::vector<kvr_store::places::UsageRow>> place_usage_scope(
    const std::vector<std::int64_t>& place_ids, AppState& state) {
  return with_tree(
      state, [&](Store& store) { return as_text(kvr_store::places::usages(store, place_ids)); });
}

Reply<PlaceAuthority> place_authority(std::int64_t place_id, AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<PlaceAuthority> {
    auto found = KVR_TRY(as_sql_text(kvr_store::places::authority(store, place_id)));
    return PlaceAuthority{std::move(found.standardized_name), found.locality_verified};
  });
}

Reply<std::vector<kvr_store::places::Resolution>> place_resolution_preview(AppState& state) {
  return with_tree(state, [](Store& store) { return as_text(kvr_store::places::preview(store)); });
}

Reply<std::uint64_t> place_resolution_apply(const std::vector<kvr_store::places::Resolution>& rows,
                                            AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<std::uint64_t> {
    KVR_TRY(as_text(kvr_store::places::resolve(store, rows)));
    // Reached only when resolve succeeded, so the size of the request is the count written: three
    // rows give 3.
    return rows.size();
  });
}

// Works in two stages: ranked localities first, then nearby areas only if there were none. A
// result is therefore wholly one kind or the other, and no match is both exact and approximate.
std::vector<LocalPlaceMatch> local_place_search(const std::string& query) {
  const auto candidates = gazetteer::locality_candidates(query);
  std::optional<std::string_view> exact_label;
  std::size_t exact = 0;
  for (const auto& candidate : candidates) {
    if (candidate.fit != gazetteer::Fit::Exact) continue;
    ++exact;
    exact_label = candidate.locality->label;
  }
  // A hit may be marked exact only when it is the sole exact fit. If two places share the queried
  // name, the count is 2, the label is cleared and both come back with exact false, so the user
  // has to choose.
  if (exact != 1) exact_label.reset();
  std::vector<LocalPlaceMatch> out;
  // The localities arrive here without their fit, so the exact one is recognised again by its
  // label. Testing exact_label first keeps the empty optional from being dereferenced.
  for (const auto& locality : gazetteer::top_localities(candidates, LOCAL_MATCHES))
    out.push_back(match_of(locality, exact_label && locality.label == *exact_label, false));
  // A single locality, even one that is not an exact fit, is enough to skip the approximate
  // search.
  if (!out.empty()) return out;
  for (const auto& locality : gazetteer::approximate_localities(query))
    out.push_back(match_of(locality, false, true));
  return out;
}

}  // namespace kivora_app::place_media
