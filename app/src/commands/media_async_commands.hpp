// The long-running media commands of a window: the media linked to a record, and adding a file
// to the tree (optionally linked to a record, optionally as a person's portrait).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/place_media_commands.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

Reply<std::vector<MediaRecord>> media_for(const kvr_core::model::LinkTarget& target,
                                          std::string_view window, AppState& state);

// A portrait needs a person as the target and a picture by the name of `source_path`; both are
// checked before the tree is locked or anything copied.
Reply<MediaRecord> media_add(const std::string& source_path,
                             const std::optional<kvr_core::model::LinkTarget>& target,
                             const std::optional<std::string>& caption,
                             const std::optional<bool>& portrait, std::string_view window,
                             AppState& state, AppHandle& app);

}  // namespace kivora_app::commands
