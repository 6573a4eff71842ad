// The Media workspace on the calling window's tree: every item with the state of its file,
// linking an item to a record, its caption, description, date and privacy, where it is used,
// repairing its path from a chosen file, its picture, PDF or text for the preview, and the
// picture its thumbnail is drawn from.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/invoke.hpp"
#include "commands/reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/media/media.hpp"
#include "trees/workspaces.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::workspaces {

inline constexpr std::uint64_t PREVIEW_LIMIT = 16ULL * 1024 * 1024;

// By caption (none first, then bytes), then id.
Reply<std::vector<MediaRow>> list_media(AppState& state);
// "Link media"; linking twice keeps one link. `changed` follows every success.
Reply<void> media_link(std::int64_t item_id, const kvr_core::model::LinkTarget& target,
                       AppState& state, AppHandle& app);
// "Edit media metadata"; the date is checked before the tree is taken.
Reply<void> save_media(std::int64_t item_id, const std::optional<std::string>& caption,
                       const std::optional<std::string>& description,
                       const std::optional<std::string>& date_text, bool is_private,
                       AppState& state, AppHandle& app);
// "Repair media path": the item points at a new copy of the file and its hash.
Reply<void> media_repair(std::int64_t item_id, const std::string& source, AppState& state,
                         AppHandle& app);
Reply<MediaPreview> media_preview(std::int64_t item_id, AppState& state);
Reply<std::vector<UsageRow>> media_usage(std::int64_t item_id, AppState& state);

// The MIME type a preview shows the file as, by its lower-cased extension; none when it has no
// preview.
std::optional<std::string_view> preview_mime(const std::filesystem::path& path);

}  // namespace kivora_app::workspaces

namespace kivora_app::place_media {

// The bytes of the item's file for the page, read once the tree is released; the page receives
// them as binary data.
Reply<BinaryReply> media_file(std::int64_t item_id, AppState& state);
// The picture the collection makes the item's thumbnail from, for a thumbnail of `size` pixels
// on its longer side: a JPEG decoded at a smaller scale when the part its crop keeps
// (`kept_width` and `kept_height`, fractions of its sides) still fills that size, any other
// picture its file as `media_file` gives it. Only pictures; other kinds are refused.
Reply<BinaryReply> media_thumbnail(std::int64_t item_id, std::int32_t size,
                                   const std::optional<double>& kept_width,
                                   const std::optional<double>& kept_height, AppState& state);
Reply<std::vector<kvr_store::media::Presentation>> media_presentations(AppState& state);
Reply<void> media_save_presentation(const kvr_store::media::Presentation& presentation,
                                    AppState& state, AppHandle& app);

}  // namespace kivora_app::place_media
