// Media on the records of the calling window's tree: what a record has attached, adding a
// file to a record (or as a person's portrait) as one undoable edit that reuses an item with
// the same contents, and removing one link. The two long-running media commands run the
// `*_in_tree` work on their worker threads.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/place_media_commands.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/history/history.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// The items linked to the record, by id, with whether each file is there.
Reply<std::vector<MediaRecord>> media_for_in_tree(AppState& state, std::string_view window,
                                                  const kvr_core::model::LinkTarget& target);

// Copies the file into the tree and links the item to the target, making it the person's only
// portrait when `portrait_person` is given. An item with the same contents whose file is there
// is reused and the new copy removed; when every such item has lost its file, the first is
// pointed at the new copy in the same undo entry. Nothing stays behind on failure. The caller
// calls `changed` after a success.
Reply<MediaRecord> media_add_in_tree(AppState& state, std::string_view window,
                                     const std::optional<kvr_core::model::LinkTarget>& target,
                                     const std::filesystem::path& source,
                                     std::optional<std::int64_t> portrait_person,
                                     const std::optional<std::string>& caption);

// "Unlink media"; the item and its file stay. `changed` follows, also when nothing was linked.
Reply<void> media_remove_link(std::int64_t item_id, const kvr_core::model::LinkTarget& target,
                              AppState& state, AppHandle& app);

}  // namespace kivora_app::commands
