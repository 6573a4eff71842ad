/*
 * Lists the media of a record, adds a file as a media item and removes a link, with the work on
 * the store done inside `with_tree` or `edit_tree`. An add first copies the source into the tree,
 * because the copy yields the hash by which items with the same contents are found. `record_added`
 * then picks the item to use and writes it, and the caller deletes the copy if the item does not
 * need it. The rows of the store know nothing of the disk, so each record gets its file state from
 * `media::presence` afterwards.
 */
#include "commands/media_commands.hpp"

#include "commands/command_frame.hpp"
#include "commands/media.hpp"
#include "commands/reply.hpp"
#include "kvr_store/history/workflows.hpp"
#include "kvr_store/media/media.hpp"
#include "kvr_store/media/media_items.hpp"
#include "trees/windows.hpp"

namespace kivora_app::commands {

namespace {

using kvr_core::model::LinkTarget;
using kvr_store::Store;

// The items that hold these contents: the first whose file is there is reused; without one,
// the first is given the new copy.
struct SameContents {
  // Once this is set it decides the outcome, even if `lost` was filled earlier in the same walk.
  std::optional<std::int64_t> present;
  std::optional<std::int64_t> lost;
};

// Walks the items in the order the store gives them and stops at the first with a file. With items
// 3 (file gone), 5 (file gone) and 7 (file there), the result is lost 3 and present 7; without 7
// it is lost 3 alone. No item at all leaves both empty.
Reply<SameContents> same_contents(Store& store, const std::filesystem::path& folder,
                                  const std::string& sha256) {
  SameContents found;
  for (const auto& file :
       KVR_TRY(as_sql_text(kvr_store::media::files_with_contents(store, sha256)))) {
    if (media::presence(media::stored_path(folder, file.file_name)).exists) {
      found.present = file.id;
      break;
    }
    // Keeps the first lost item; later ones must not replace it.
    if (!found.lost) found.lost = file.id;
  }
  return found;
}

// Tells `media_add_in_tree` which item was used and whether the file just copied still has a user.
struct Added {
  std::int64_t id = 0;
  // Set for a lost item that takes the new copy as well, not only for one whose file was there.
  std::optional<std::int64_t> duplicate_of;
  bool keeps_copy = true;
};

// Writes the item, link and portrait through one `add_copy` call. It deletes no file itself: on an
// error, or with `keeps_copy` false, the caller has to discard the copy.
Reply<Added> record_added(Store& store, const std::filesystem::path& folder,
                          const media::ImportedFile& copy, const std::optional<LinkTarget>& target,
                          std::optional<std::int64_t> portrait_person,
                          const std::optional<std::string>& caption) {
  const auto same = KVR_TRY(same_contents(store, folder, copy.sha256));
  Added added;
  // Empty when the contents are new to the tree, so a new item is asked for.
  std::optional<std::int64_t> item = same.present ? same.present : same.lost;
  added.duplicate_of = item;
  added.keeps_copy = !same.present;
  // Only a lost item takes the new copy; a present one keeps its file and the copy goes.
  const bool repoint = !same.present && same.lost;
  added.id = KVR_TRY(as_text(kvr_store::media::add_copy(
      store, {item, repoint, copy.file_name, caption, copy.sha256, target, portrait_person})));
  return added;
}

// Fills in what the store knows. `exists`, `size`, `sha256` and `duplicate_of` are left for the
// caller.
MediaRecord media_record(kvr_store::media::LinkedItem item) {
  MediaRecord record;
  record.id = item.id;
  record.file_name = std::move(item.file_name);
  record.caption = std::move(item.caption);
  record.guid = std::move(item.guid);
  record.portrait = item.portrait;
  return record;
}

}  // namespace

Reply<std::vector<MediaRecord>> media_for_in_tree(AppState& state, std::string_view window,
                                                  const LinkTarget& target) {
  windows::InvokingLabel calling(window);
  return with_tree(state, [&](Store& store) -> Reply<std::vector<MediaRecord>> {
    const auto folder = KVR_TRY(tree_dir(state));
    std::vector<MediaRecord> records;
    for (auto& item : KVR_TRY(as_sql_text(kvr_store::media::items_linked_to(store, target)))) {
      MediaRecord record = media_record(std::move(item));
      // The name is taken from the record, since `item` has been moved from.
      const auto found = media::presence(media::stored_path(folder, record.file_name));
      record.exists = found.exists;
      record.size = found.size;
      records.push_back(std::move(record));
    }
    return records;
  });
}

// Runs check, copy, store edit and clean-up in that order, then reads the item back for the reply.
Reply<MediaRecord> media_add_in_tree(AppState& state, std::string_view window,
                                     const std::optional<LinkTarget>& target,
                                     const std::filesystem::path& source,
                                     std::optional<std::int64_t> portrait_person,
                                     const std::optional<std::string>& caption) {
  windows::InvokingLabel calling(window);
  return with_tree(state, [&](Store& store) -> Reply<MediaRecord> {
    // A bad target is refused before the import, while there is no copy to delete yet.
    if (target) {
      KVR_TRY(as_text(kvr_store::media::check_link_kind(target->kind)));
      KVR_TRY(as_text(kvr_store::workflows::validate_target(store, *target)));
    }
    const auto folder = KVR_TRY(tree_dir(state));
    auto copy = media::import_media_file(source, folder);
    if (!copy) return std::unexpected(copy.error().message());
    auto added = record_added(store, folder, *copy, target, portrait_person, caption);
    // The copy goes in two cases: the store edit failed, or a present item was reused. Otherwise
    // the item now refers to it and it must stay.
    if (!added || !added->keeps_copy) media::discard_copy(folder, copy->file_name);
    if (!added) return std::unexpected(std::move(added.error()));

    // For a reused item with its file in place, this gives the item's own file name, not that of
    // the discarded copy.
    auto record =
        media_record(KVR_TRY(as_sql_text(kvr_store::media::linked_item(store, added->id))));
    const auto found = media::presence(media::stored_path(folder, record.file_name));
    record.exists = found.exists;
    record.size = found.size;
    // Also right for a reused item, as it was found by this very hash.
    record.sha256 = copy->sha256;
    record.duplicate_of = added->duplicate_of;
    // Replaces the value from the store: the reply says whether this call set a portrait.
    record.portrait = portrait_person.has_value();
    return record;
  });
}

Reply<void> media_remove_link(std::int64_t item_id, const LinkTarget& target, AppState& state,
                              AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::media::unlink_item(store, item_id, target));
  });
}

}  // namespace kivora_app::commands
