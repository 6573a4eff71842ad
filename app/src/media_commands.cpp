/*
 * Lists, adds and unlinks the media items of a tree, keeping database rows and files on disk in
 * step. Adding copies the file into the tree folder first, then looks for items with the same
 * SHA-256, which `media_item` holds in its `guid` column, and records item, link and portrait in
 * one edit. Each edit comes with a scope that takes images of the rows it may touch. File presence
 * and size are not stored but looked up whenever a record is returned.
 */
#include "kivora_app/media_commands.hpp"

#include "kivora_app/command_frame.hpp"
#include "kivora_app/media.hpp"
#include "kivora_app/windows.hpp"
#include "kvr_store/media.hpp"
#include "kvr_store/portraits.hpp"
#include "kvr_store/workflows.hpp"

namespace kivora_app::commands {

namespace {

using kvr_core::model::link_target_kind_code;
using kvr_core::model::LinkTarget;
using kvr_store::Result;
using kvr_store::RowImages;
using kvr_store::Store;
using kvr_store::sqlite::Connection;
using kvr_store::sqlite::Row;

// Bound in place of a missing id, so that one SQL text serves every case; it matches nothing as
// long as row ids are positive.
constexpr std::int64_t NO_ROW = -1;

// Takes the images of the item's row, all links of that item, and all links of the person to
// whatever item. For item 7 and person 3 that is row 7 plus each link that names either; with no
// item, only the links of person 3 remain.
Result<RowImages> snapshot_of(Connection& db, std::optional<std::int64_t> item_id,
                              std::optional<std::int64_t> person_id) {
  const std::int64_t item = item_id.value_or(NO_ROW);
  auto images = KVR_TRY(kvr_store::workflows::snapshot(db, "media_item", "id=?1", {item}));
  kvr_store::history::merge_images(
      images, KVR_TRY(kvr_store::workflows::snapshot(
                  db, "media_link", "media_item_id=?1 OR (target_kind='person' AND target_id=?2)",
                  {item, person_id.value_or(NO_ROW)})));
  return images;
}

// The items that hold these contents: the first whose file is there is reused; without one,
// the first is given the new copy.
struct SameContents {
  std::optional<std::int64_t> present;
  std::optional<std::int64_t> lost;
};

// Goes through the matching rows in id order and checks the disk for each until a file is found.
// If items 4 and 6 both lack their file, `lost` is 4 and `present` stays empty; with no matching
// row both are empty.
std::expected<SameContents, std::string> same_contents(Connection& db,
                                                       const std::filesystem::path& folder,
                                                       const std::string& sha256) {
  SameContents found;
  KVR_TRY(
      as_sql_text(db.query("SELECT id, file_name FROM media_item WHERE guid=?1 ORDER BY id",
                           {sha256}, [&](const Row& row) -> Result<void> {
                             const auto id = KVR_TRY(row.get_int64(0));
                             const auto file_name = KVR_TRY(row.get_text(1));
                             // Later rows still arrive here but are passed over without another
                             // look at the disk.
                             if (found.present) return {};
                             if (media::presence(media::stored_path(folder, file_name)).exists) {
                               found.present = id;
                             } else if (!found.lost) {
                               found.lost = id;
                             }
                             return {};
                           })));
  return found;
}

// What `media_add_in_tree` needs after the edit: the item's id, the earlier item with the same
// contents if there was one, and whether the fresh copy stays on disk.
struct Added {
  std::int64_t id = 0;
  std::optional<std::int64_t> duplicate_of;
  bool keeps_copy = true;
};

// Does the database half of an addition; the file is already in the tree folder. It never removes
// the copy itself but tells the caller through `keeps_copy`.
std::expected<Added, std::string> record_added(Store& store, const std::filesystem::path& folder,
                                               const media::ImportedFile& copy,
                                               const std::optional<LinkTarget>& target,
                                               std::optional<std::int64_t> portrait_person,
                                               const std::optional<std::string>& caption) {
  const auto same = KVR_TRY(same_contents(store.db(), folder, copy.sha256));
  Added added;
  std::optional<std::int64_t> item = same.present ? same.present : same.lost;
  // Set before the edit, while `item` can only be an earlier row; after an insert it would name
  // the new one.
  added.duplicate_of = item;
  added.keeps_copy = !same.present;
  // Captures `item` by reference, so the images depend on when the scope runs: before an insert
  // there is no item to cover, after it the new row is included.
  const kvr_store::Scope scope = [&](Connection& db) {
    return snapshot_of(db, item, portrait_person);
  };
  KVR_TRY(as_text(kvr_store::workspace_edit(
      store, portrait_person ? "Add portrait" : "Add media", scope,
      [&](Connection& db) -> Result<void> {
        if (!item) {
          // The caption is written only for a new row; an item that is reused keeps the one it
          // has.
          KVR_TRY(db.execute("INSERT INTO media_item(file_name,caption,guid) VALUES(?1,?2,?3)",
                             {copy.file_name, caption, copy.sha256}));
          // Read straight after the insert, because any later insert on this connection would
          // change it. The link and the portrait below need this id.
          item = db.last_insert_rowid();
        } else if (same.lost) {
          KVR_TRY(db.execute("UPDATE media_item SET file_name=?1 WHERE id=?2",
                             {copy.file_name, *item}));
        }
        // Without a target the item is stored unlinked. OR IGNORE lets a link that would break a
        // uniqueness rule pass without failing the whole edit.
        if (target)
          KVR_TRY(
              db.execute("INSERT OR IGNORE INTO media_link(media_item_id,target_kind,target_id) "
                         "VALUES(?1,?2,?3)",
                         {*item, link_target_kind_code(target->kind), target->id}));
        if (portrait_person) KVR_TRY(kvr_store::portraits::mark(db, *portrait_person, *item));
        return {};
      })));
  added.id = *item;
  return added;
}

// Expects the columns in the order id, file name, caption, guid, portrait, which both queries
// below must keep. Presence and size are left to the caller.
MediaRecord read_record(const Row& row) {
  MediaRecord record;
  record.id = *row.get_int64(0);
  record.file_name = row.get_text(1).value_or("");
  record.caption = row.get_optional_text(2).value_or(std::nullopt);
  record.guid = row.get_text(3).value_or("");
  record.portrait = row.get_int64(4).value_or(0) != 0;
  return record;
}

}  // namespace

kvr_store::Result<RowImages> media_snapshot(Store& store, std::optional<std::int64_t> item_id,
                                            std::optional<std::int64_t> person_id) {
  return snapshot_of(store.db(), item_id, person_id);
}

std::expected<std::vector<MediaRecord>, std::string> media_for_in_tree(AppState& state,
                                                                       std::string_view window,
                                                                       const LinkTarget& target) {
  // A named object, so that it lasts until `with_tree` has returned.
  windows::InvokingLabel calling(window);
  return with_tree(
      state, [&](Store& store) -> std::expected<std::vector<MediaRecord>, std::string> {
        const auto folder = KVR_TRY(tree_dir(state));
        std::vector<MediaRecord> records;
        KVR_TRY(as_sql_text(store.db().query(
            "SELECT m.id, m.file_name, m.caption, m.guid, l.portrait FROM media_item m\n"
            "JOIN media_link l ON l.media_item_id = m.id\n"
            "WHERE l.target_kind=?1 AND l.target_id=?2 ORDER BY m.id",
            {link_target_kind_code(target.kind), target.id}, [&](const Row& row) -> Result<void> {
              MediaRecord record = read_record(row);
              // A record whose file is gone is still listed; only its presence tells the
              // difference.
              const auto found = media::presence(media::stored_path(folder, record.file_name));
              record.exists = found.exists;
              record.size = found.size;
              records.push_back(std::move(record));
              return {};
            })));
        return records;
      });
}

std::expected<MediaRecord, std::string> media_add_in_tree(
    AppState& state, std::string_view window, const std::optional<LinkTarget>& target,
    const std::filesystem::path& source, std::optional<std::int64_t> portrait_person,
    const std::optional<std::string>& caption) {
  windows::InvokingLabel calling(window);
  return with_tree(state, [&](Store& store) -> std::expected<MediaRecord, std::string> {
    // The target is checked before anything is copied, so a refused one leaves no file behind.
    if (target) {
      KVR_TRY(as_text(kvr_store::media::check_link_kind(target->kind)));
      KVR_TRY(as_text(kvr_store::workflows::validate_target(store.db(), *target)));
    }
    const auto folder = KVR_TRY(tree_dir(state));
    auto copy = media::import_media_file(source, folder);
    if (!copy) return std::unexpected(copy.error().message());
    auto added = record_added(store, folder, *copy, target, portrait_person, caption);
    // Handled before the error return below, so that a failed edit does not leave a copy that no
    // row names.
    if (!added || !added->keeps_copy) media::discard_copy(folder, copy->file_name);
    if (!added) return std::unexpected(std::move(added.error()));

    // Read back from the table because a reused item may have another caption than the one passed
    // in. The constant 0 fills the portrait column that `read_record` expects; the flag is set
    // further down.
    auto record = KVR_TRY(as_sql_text(store.db().query_row<MediaRecord>(
        "SELECT id,file_name,caption,guid,0 FROM media_item WHERE id=?1", {added->id},
        [](const Row& row) -> Result<MediaRecord> { return read_record(row); })));
    const auto found = media::presence(media::stored_path(folder, record.file_name));
    record.exists = found.exists;
    record.size = found.size;
    record.sha256 = copy->sha256;
    record.duplicate_of = added->duplicate_of;
    // Tells whether this call was asked to set a portrait, not what the link rows hold.
    record.portrait = portrait_person.has_value();
    return record;
  });
}

// Deletes the link alone; the item's row and its file stay. If no such link exists, the DELETE
// matches nothing and is no error.
std::expected<void, std::string> media_remove_link(std::int64_t item_id, const LinkTarget& target,
                                                   AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) -> std::expected<void, std::string> {
    const std::string_view kind = link_target_kind_code(target.kind);
    // Uses the same condition as the DELETE, and the two must stay alike, or removed rows would be
    // absent from the images.
    const kvr_store::Scope scope = [&](Connection& db) {
      return kvr_store::workflows::snapshot(db, "media_link",
                                            "media_item_id=?1 AND target_kind=?2 AND target_id=?3",
                                            {item_id, kind, target.id});
    };
    return as_text(kvr_store::workspace_edit(
        store, "Unlink media", scope, [&](Connection& db) -> Result<void> {
          KVR_TRY(
              db.execute("DELETE FROM media_link WHERE media_item_id=?1 "
                         "AND target_kind=?2 AND target_id=?3",
                         {item_id, kind, target.id}));
          return {};
        }));
  });
}

}  // namespace kivora_app::commands
