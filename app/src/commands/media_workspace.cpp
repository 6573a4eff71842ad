/*
 * Serves the media list with its edits and the previews of single files. Changes go through
 * `edit_tree` and reads through `with_tree`, while file state and contents come from the `media`
 * functions. Each preview first passes `previewable`, which checks type and size, and only then
 * loads the file into memory. `media_preview` does all of this while it has the tree and returns
 * type, edits and bytes together; `media_file` and `media_thumbnail` let go of the tree first and
 * return bytes alone.
 */
#include "commands/media_workspace.hpp"

#include <array>
#include <utility>

#include "commands/app_handle.hpp"
#include "commands/command_frame.hpp"
#include "commands/media.hpp"
#include "commands/reply.hpp"
#include "commands/scaled_jpeg.hpp"
#include "kvr_core/date.hpp"
#include "kvr_store/media/media_items.hpp"

namespace kivora_app::workspaces {

namespace {

namespace fs = std::filesystem;
using commands::as_sql_text;
using commands::as_text;
using commands::edit_tree;
using commands::tree_dir;
using commands::with_tree;
using kvr_core::model::LinkTarget;
using kvr_store::Store;

// Extensions are lower case without a dot, the form `extension_of` returns; an entry written
// otherwise would never match. Markdown is shown as plain text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> PREVIEW_TYPES = {{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"webp", "image/webp"},
    {"pdf", "application/pdf"},
    {"txt", "text/plain"},
    {"md", "text/plain"},
}};
constexpr std::string_view NO_PREVIEW = "Preview unavailable for this format";
// The number is written out here, so a change to `PREVIEW_LIMIT` has to be repeated in this text.
constexpr std::string_view OVER_PREVIEW_LIMIT = "Preview limit is 16 MiB";
constexpr std::string_view ITEM_GONE = "The media item no longer exists in this tree";

// Fits as the return value of any `Reply`, whatever it holds on success.
std::unexpected<std::string> io_failure(const std::error_code& error) {
  return std::unexpected(io_error_text(error));
}

// Only builds the path from the stored name; whether the file is there shows when its size is
// asked for.
Reply<fs::path> item_path(Store& store, AppState& state, std::int64_t item_id) {
  const auto folder = KVR_TRY(tree_dir(state));
  const auto file_name = KVR_TRY(as_sql_text(kvr_store::media::file_name_of(store, item_id)));
  return media::stored_path(folder, file_name);
}

// The file's MIME type once its extension and size allow a preview.
Reply<std::string_view> previewable(const fs::path& path) {
  // Decided from the name alone, so an unsupported format is reported as such even if the file is
  // missing.
  const auto mime = preview_mime(path);
  if (!mime) return std::unexpected(std::string(NO_PREVIEW));
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return io_failure(error);
  // A file of exactly the limit still gets a preview.
  if (size > PREVIEW_LIMIT) return std::unexpected(std::string(OVER_PREVIEW_LIMIT));
  // The view points into the constant table, not into `path`, so it stays valid after the path is
  // gone.
  return *mime;
}

// Has no limit of its own; `previewable` must have passed the path first.
Reply<std::vector<std::uint8_t>> preview_bytes(const fs::path& path) {
  auto bytes = media::read_bytes(path);
  if (!bytes) return io_failure(bytes.error());
  return std::move(*bytes);
}

// Missing or unreadable edits both give the default ones, so a damaged text does not cost the user
// the preview.
kvr_store::media::ImageEdits stored_edits(const std::optional<std::string>& text) {
  if (!text) return {};
  auto edits = kvr_core::json::read_text(*text, kvr_store::media::read_image_edits);
  return edits ? *edits : kvr_store::media::ImageEdits{};
}

}  // namespace

// "scan.JPEG" gives "image/jpeg"; an extension outside the table, or none, gives no type.
std::optional<std::string_view> preview_mime(const fs::path& path) {
  const std::string extension = media::extension_of(path);
  for (const auto& [known, mime] : PREVIEW_TYPES)
    if (known == extension) return mime;
  return std::nullopt;
}

// Looks at the disk once per item while the tree is in use, so the time grows with the number of
// items.
Reply<std::vector<MediaRow>> list_media(AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<std::vector<MediaRow>> {
    const auto folder = KVR_TRY(tree_dir(state));
    std::vector<MediaRow> rows;
    for (auto& item : KVR_TRY(as_sql_text(kvr_store::media::listed_items(store)))) {
      MediaRow media;
      media.id = item.id;
      media.file_name = std::move(item.file_name);
      media.caption = std::move(item.caption);
      media.description = std::move(item.description);
      media.date_text = std::move(item.date_text);
      media.is_private = item.is_private;
      media.guid = std::move(item.guid);
      media.uses = item.uses;
      media.edits = std::move(item.edits);
      // Uses the name in the row, because the one in `item` has been moved away.
      const auto found = media::presence(media::stored_path(folder, media.file_name));
      media.exists = found.exists;
      media.size = found.size;
      rows.push_back(std::move(media));
    }
    return rows;
  });
}

Reply<void> media_link(std::int64_t item_id, const LinkTarget& target, AppState& state,
                       AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::media::link_item(store, item_id, target));
  });
}

// An absent date is passed on as absent, while a given one is stored in its normalized form.
Reply<void> save_media(std::int64_t item_id, const std::optional<std::string>& caption,
                       const std::optional<std::string>& description,
                       const std::optional<std::string>& date_text, bool is_private,
                       AppState& state, AppHandle& app) {
  std::optional<std::string> date;
  if (date_text) {
    auto normalized = kvr_core::date::normalize_date_entry(*date_text);
    // Returned before `edit_tree`, so a date that cannot be read leaves caption, description and
    // the private mark unsaved too.
    if (!normalized) return std::unexpected(normalized.error().text);
    date = std::move(*normalized);
  }
  return edit_tree(state, app, [&](Store& store) {
    return as_text(
        kvr_store::media::save_details(store, item_id, caption, description, date, is_private));
  });
}

// Points one item at a new copy of `source`. Unlike the batch repair it does not compare the
// contents with the item's old hash: the file named by the caller is taken as it is, and its hash
// goes to the store with the new name.
Reply<void> media_repair(std::int64_t item_id, const std::string& source, AppState& state,
                         AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> Reply<void> {
    const auto folder = KVR_TRY(tree_dir(state));
    // An unknown item would take a copy that nothing points at and report success.
    if (!KVR_TRY(as_sql_text(kvr_store::media::item_exists(store, item_id))))
      return std::unexpected(std::string(ITEM_GONE));
    auto copy = media::import_media_file(source, folder);
    if (!copy) return std::unexpected(copy.error().message());
    auto repaired =
        as_text(kvr_store::media::repoint_item(store, item_id, copy->file_name, copy->sha256));
    // Only on failure; after a success the item refers to the copy. The error returned is still
    // that of the store.
    if (!repaired) media::discard_copy(folder, copy->file_name);
    return repaired;
  });
}

// The type and size check and the edits come before the bytes, so a refused preview never loads
// the file.
Reply<MediaPreview> media_preview(std::int64_t item_id, AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<MediaPreview> {
    const auto path = KVR_TRY(item_path(store, state, item_id));
    MediaPreview preview;
    // Copied into a string, as the reply owns its type.
    preview.mime = std::string(KVR_TRY(previewable(path)));
    preview.edits =
        stored_edits(KVR_TRY(as_sql_text(kvr_store::media::stored_edits_of(store, item_id))));
    preview.bytes = KVR_TRY(preview_bytes(path));
    return preview;
  });
}

Reply<std::vector<UsageRow>> media_usage(std::int64_t item_id, AppState& state) {
  return with_tree(state,
                   [&](Store& store) { return link_usage(store, LinkTable::media, item_id); });
}

}  // namespace kivora_app::workspaces

namespace kivora_app::place_media {

namespace {

// Owns the path, while `mime` is a view into the constant type table, so both can be used after
// the tree is released.
struct PreviewFile {
  std::filesystem::path path;
  std::string_view mime;
};

// The item's file once its kind and size allow a preview; the tree is released before the file
// is read.
Reply<PreviewFile> preview_file(std::int64_t item_id, AppState& state) {
  // Only the path leaves the tree's callback; size check and reading follow outside it, and a file
  // removed in between shows up as an I/O error.
  auto path = KVR_TRY(commands::with_tree(state, [&](kvr_store::Store& store) {
    return workspaces::item_path(store, state, item_id);
  }));
  const auto mime = KVR_TRY(workspaces::previewable(path));
  return PreviewFile{std::move(path), mime};
}

}  // namespace

// Returns the stored bytes unchanged, with neither type nor edits.
Reply<BinaryReply> media_file(std::int64_t item_id, AppState& state) {
  const auto file = KVR_TRY(preview_file(item_id, state));
  return BinaryReply{KVR_TRY(workspaces::preview_bytes(file.path))};
}

// Only JPEG files are made smaller. A PNG of 2 MiB asked for at size 200 comes back with its full
// 2 MiB, so the receiver must be ready to scale the picture itself.
Reply<BinaryReply> media_thumbnail(std::int64_t item_id, std::int32_t size,
                                   const std::optional<double>& kept_width,
                                   const std::optional<double>& kept_height, AppState& state) {
  const auto file = KVR_TRY(preview_file(item_id, state));
  // PDF and text files pass the preview check but are no pictures, so they stop here, before being
  // read.
  if (!file.mime.starts_with("image/")) return std::unexpected(std::string(workspaces::NO_PREVIEW));
  auto bytes = KVR_TRY(workspaces::preview_bytes(file.path));
  if (file.mime == "image/jpeg") {
    // Each side not given counts as 1 by itself: a width of 0.5 without a height gives 0.5 and 1.
    const media::KeptPart kept{kept_width.value_or(1), kept_height.value_or(1)};
    // If no smaller picture comes back, the original bytes are sent and the call still succeeds.
    if (auto smaller = media::scaled_jpeg(bytes, kept, size)) bytes = std::move(*smaller);
  }
  return BinaryReply{std::move(bytes)};
}

Reply<std::vector<kvr_store::media::Presentation>> media_presentations(AppState& state) {
  return commands::with_tree(state, [](kvr_store::Store& store) {
    return commands::as_text(kvr_store::media::presentations(store));
  });
}

// Goes through `edit_tree` like the other changes here, whereas reading the presentations needs
// only `with_tree`.
Reply<void> media_save_presentation(const kvr_store::media::Presentation& presentation,
                                    AppState& state, AppHandle& app) {
  return commands::edit_tree(state, app, [&](kvr_store::Store& store) {
    return commands::as_text(kvr_store::media::save_presentation(store, presentation));
  });
}

}  // namespace kivora_app::place_media
