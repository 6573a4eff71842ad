// The research tags of the calling window's tree: named labels with an optional colour, attached
// to people, couples and facts. The writes are undoable edits and always end with `changed`,
// also when they found nothing to change.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

// The id of the tag with the trimmed name, made when missing; an existing tag keeps its colour
// and records no entry. "Tag name is required" for a blank name, tree or not.
Reply<std::int64_t> create_tag(const std::string& name, std::optional<std::int64_t> color,
                               AppState& state, AppHandle& app);
// A link already there is left as it is.
Reply<void> link_tag(std::int64_t tag_id, const kvr_core::model::LinkTarget& target,
                     AppState& state, AppHandle& app);
Reply<void> unlink_tag(std::int64_t tag_id, const kvr_core::model::LinkTarget& target,
                       AppState& state, AppHandle& app);
Reply<std::vector<kvr_core::model::Tag>> tags_for(const kvr_core::model::LinkTarget& target,
                                                  AppState& state);
// Every tag, by name with ASCII letters compared without regard to case.
Reply<std::vector<kvr_core::model::Tag>> list_tags(AppState& state);

}  // namespace kivora_app::commands
