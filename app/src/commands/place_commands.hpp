// The place fields, web links and attachment panes of records in the calling window's tree:
// the tree's places, the check of a typed place against the gazetteer, type-ahead
// suggestions, web links (opened only in the user's browser, only for http and https), and
// what is attached to a record.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/place_media_commands.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/facts/attachments.hpp"
#include "kvr_store/facts/web_links.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

inline constexpr std::int64_t PLACE_LIST_LIMIT = 500;

// The places by name, at most `limit` (PLACE_LIST_LIMIT when none). The state comes first, as
// the command takes it before it reads "limit".
Reply<std::vector<kvr_core::model::Place>> list_places(AppState& state,
                                                       std::optional<std::int64_t> limit);
// Needs no tree: the parts joined by ", " with the country of the last part that names one,
// or the message that refuses the text.
PlaceCheck place_check(const std::string& text);
// The place with that name, added when the tree has none; `changed` follows either way.
Reply<std::int64_t> create_place(const std::string& name, AppState& state, AppHandle& app);
// At most 10 of the tree's places, then at most 5 countries not already named; [] for a blank
// query, with or without a tree.
Reply<std::vector<PlaceSuggestion>> place_suggestions(const std::string& query, AppState& state);

Reply<std::int64_t> save_web_link(std::optional<std::int64_t> id,
                                  const std::optional<kvr_core::model::LinkTarget>& target,
                                  const std::string& title, const std::string& url, AppState& state,
                                  AppHandle& app);
Reply<void> delete_web_link(std::int64_t id, AppState& state, AppHandle& app);
Reply<std::vector<kvr_store::workflows::WebLink>> list_web_links(
    const kvr_core::model::LinkTarget& target, AppState& state);
// Hands the link's address to the browser once the tree is released; only http and https.
Reply<void> open_web_link(std::int64_t id, AppState& state, AppHandle& app);
// Starts the user's browser on the address and does not wait for it.
Reply<void> open_in_browser(const std::string& address, AppHandle& app);

Reply<kvr_store::attachments::AttachmentCounts> attachment_counts(
    const kvr_core::model::LinkTarget& target, AppState& state);
// One title per target in the given order; the first failure answers for all.
Reply<std::vector<kvr_store::attachments::ResolvedTarget>> resolve_targets(
    const std::vector<kvr_core::model::LinkTarget>& targets, AppState& state);

}  // namespace kivora_app::commands
