// The Places workspace on the calling window's tree: saving, merging, unmerging and deleting
// places as undoable edits, where a place is used, its authority fields, resolving names
// against the offline gazetteer, and the offline place search, which needs no tree.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/place_media.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/places/places.hpp"
#include "trees/workspaces.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::workspaces {

Reply<void> save_place(const kvr_core::model::Place& place, AppState& state, AppHandle& app);
Reply<void> merge_places(std::int64_t keep, std::int64_t duplicate, AppState& state,
                         AppHandle& app);
// The facts at the place, by the display name of their person (none first), then date.
Reply<std::vector<UsageRow>> place_usage(std::int64_t place_id, AppState& state);

}  // namespace kivora_app::workspaces

namespace kivora_app::place_media {

// "Delete place": refused while a fact uses it; its notes, tasks and links go with it.
Reply<void> delete_place(std::int64_t place_id, AppState& state, AppHandle& app);
Reply<std::vector<kvr_store::places::Merge>> place_merges(AppState& state);
Reply<void> unmerge_places(std::int64_t seq, AppState& state, AppHandle& app);
Reply<std::vector<kvr_store::places::UsageRow>> place_usage_scope(
    const std::vector<std::int64_t>& place_ids, AppState& state);
Reply<PlaceAuthority> place_authority(std::int64_t place_id, AppState& state);
Reply<std::vector<kvr_store::places::Resolution>> place_resolution_preview(AppState& state);
// The number of proposals written: all of them, or none when the tree changed since.
Reply<std::uint64_t> place_resolution_apply(const std::vector<kvr_store::places::Resolution>& rows,
                                            AppState& state, AppHandle& app);
// The gazetteer's localities for the text, best first, or the areas near it; never fails.
std::vector<LocalPlaceMatch> local_place_search(const std::string& query);

}  // namespace kivora_app::place_media
