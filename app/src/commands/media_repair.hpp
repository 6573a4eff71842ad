// Finding the files of many missing media items in one folder the user names, and relinking
// the accepted ones as one undoable step. The folder scan, hashing and copying run without the
// tree's lock; the tree is read first and re-checked inside the edit.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/place_media.hpp"
#include "commands/reply.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::place_media {

// One proposal per item whose file is missing, by id: a file of the folder with the same name
// in any case, verified against the item's content hash where it has one.
Reply<std::vector<RepairProposal>> media_repair_preview(const std::string& folder, AppState& state);

// Copies each row's file into the tree and points the items at the copies in one undo entry;
// the number relinked. Any failure leaves no copy and no change.
Reply<std::uint64_t> media_repair_batch(const std::vector<RepairProposal>& rows, AppState& state,
                                        AppHandle& app);

// Whether a stored guid is a content hash: 64 hexadecimal digits of either case.
bool is_content_hash(std::string_view guid);

}  // namespace kivora_app::place_media
