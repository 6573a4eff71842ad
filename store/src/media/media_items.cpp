/*
 * Reads media items and their links, and makes the single-item edits to them. Reads run straight
 * on the store's connection and turn rows into plain structs. Edits go through workspace_edit with
 * a scope that snapshots the media_item or media_link rows the change can touch, so a statement
 * added to an edit may need a wider scope. Portrait changes are handed to portraits::mark inside
 * the same edit.
 */
#include "kvr_store/media/media_items.hpp"

#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "history/workflows_db.hpp"
#include "kvr_store/db/store.hpp"
#include "media/media_db.hpp"
#include "media/portraits_db.hpp"

namespace kvr_store::media {

namespace {

using kvr_core::model::link_target_kind_code;
using kvr_core::model::LinkTarget;
using sqlite::Connection;
using sqlite::Row;

// Stands in for an absent id in a query. SQLite assigns row ids from 1 upwards by default, so -1
// matches none of those.
constexpr std::int64_t NO_ROW = -1;

// Collects the names in use now and those kept in the before and after images of op_history. A
// name thus stays listed after its item is deleted or repointed, for as long as a history entry
// mentions it. UNION removes the duplicates.
constexpr std::string_view REFERENCED_FILES =
    "SELECT file_name FROM media_item "
    "UNION SELECT json_extract(j.value,'$.file_name') "
    "FROM op_history h,json_each(h.before_json,'$.media_item') j "
    "UNION SELECT json_extract(j.value,'$.file_name') "
    "FROM op_history h,json_each(h.after_json,'$.media_item') j";

// Takes the item, its links and all media links of the person. The person's other links are needed
// because marking a new portrait clears the flag on whichever link held it before.
Result<RowImages> item_and_portrait_scope(Connection& db, std::optional<std::int64_t> item_id,
                                          std::optional<std::int64_t> person_id) {
  const std::int64_t item = item_id.value_or(NO_ROW);
  auto images = KVR_TRY(workflows::snapshot(db, "media_item", "id=?1", {item}));
  history::merge_images(
      images, KVR_TRY(workflows::snapshot(
                  db, "media_link", "media_item_id=?1 OR (target_kind='person' AND target_id=?2)",
                  {item, person_id.value_or(NO_ROW)})));
  return images;
}

// The scope copies the id and the target, so it can run after this function has returned. It
// covers the one link, which may not exist yet.
Scope link_scope(std::int64_t item_id, const LinkTarget& target) {
  return [item_id, target](Connection& db) {
    return workflows::snapshot(db, "media_link",
                               "media_item_id=?1 AND target_kind=?2 AND target_id=?3",
                               {item_id, link_target_kind_code(target.kind), target.id});
  };
}

// Leaves the links out, so it suits only edits that change the item's own columns.
Scope item_scope(std::int64_t item_id) {
  return [item_id](Connection& db) {
    return workflows::snapshot(db, "media_item", "id=?1", {item_id});
  };
}

// The SQL must select id, file_name and guid in that order. A NULL guid becomes an empty string,
// while an unreadable id or name fails the whole read.
Result<std::vector<StoredFile>> files(Store& store, std::string_view sql, sqlite::Params params) {
  std::vector<StoredFile> out;
  KVR_TRY(connection(store).query(sql, params, [&](const Row& row) -> Result<void> {
    out.push_back({KVR_TRY(row.get_int64(0)), KVR_TRY(row.get_text(1)),
                   KVR_TRY(row.get_optional_text(2)).value_or("")});
    return {};
  }));
  return out;
}

// Expects id, file_name, caption, guid and portrait in that order. From the second column on, a
// value that cannot be read falls back to empty, none or false.
LinkedItem read_linked(const Row& row) {
  LinkedItem item;
  item.id = *row.get_int64(0);
  item.file_name = row.get_text(1).value_or("");
  item.caption = row.get_optional_text(2).value_or(std::nullopt);
  item.guid = row.get_text(3).value_or("");
  item.portrait = row.get_int64(4).value_or(0) != 0;
  return item;
}

}  // namespace

Result<std::vector<StoredFile>> stored_files(Store& store) {
  return files(store, "SELECT id,file_name,guid FROM media_item ORDER BY id", {});
}

// Finds items by the content hash, which add_copy and repoint_item keep in the guid column. Items
// registered through add_media_file hold a random UUID there and so are not found by their
// contents. Several items may share one hash.
Result<std::vector<StoredFile>> files_with_contents(Store& store, const std::string& sha256) {
  return files(store, "SELECT id, file_name, guid FROM media_item WHERE guid=?1 ORDER BY id",
               {sha256});
}

Result<std::string> file_name_of(Store& store, std::int64_t item_id) {
  return connection(store).query_text("SELECT file_name FROM media_item WHERE id=?1", {item_id});
}

// Gives the JSON text as stored, without parsing or checking it; an empty optional stands for a
// NULL column.
Result<std::optional<std::string>> stored_edits_of(Store& store, std::int64_t item_id) {
  return connection(store).query_row<std::optional<std::string>>(
      "SELECT edits_json FROM media_item WHERE id=?1", {item_id},
      [](const Row& row) { return row.get_optional_text(0); });
}

// EXISTS yields one row holding 0 or 1, so a missing item is a plain false and not a query error.
Result<bool> item_exists(Store& store, std::int64_t item_id) {
  return KVR_TRY(connection(store).query_int64(
             "SELECT EXISTS(SELECT 1 FROM media_item WHERE id=?1)", {item_id})) != 0;
}

Result<std::vector<std::string>> referenced_file_names(Store& store) {
  std::vector<std::string> names;
  KVR_TRY(connection(store).query(REFERENCED_FILES, {}, [&](const Row& row) -> Result<void> {
    names.push_back(KVR_TRY(row.get_text(0)));
    return {};
  }));
  return names;
}

// The portrait flag is read from the link, not the item, so one picture can be the portrait of one
// person and an ordinary picture of another.
Result<std::vector<LinkedItem>> items_linked_to(Store& store, const LinkTarget& target) {
  std::vector<LinkedItem> items;
  KVR_TRY(connection(store).query(
      "SELECT m.id, m.file_name, m.caption, m.guid, l.portrait FROM media_item m\n"
      "JOIN media_link l ON l.media_item_id = m.id\n"
      "WHERE l.target_kind=?1 AND l.target_id=?2 ORDER BY m.id",
      {link_target_kind_code(target.kind), target.id}, [&](const Row& row) -> Result<void> {
        items.push_back(read_linked(row));
        return {};
      }));
  return items;
}

// The constant 0 fills the portrait column that read_linked expects: no link is looked at here, so
// portrait is false whatever the links say.
Result<LinkedItem> linked_item(Store& store, std::int64_t item_id) {
  return connection(store).query_row<LinkedItem>(
      "SELECT id,file_name,caption,guid,0 FROM media_item WHERE id=?1", {item_id},
      [](const Row& row) -> Result<LinkedItem> { return read_linked(row); });
}

// The subquery counts the links and gives 0 for an unused item, which a plain join would drop from
// the list. SQLite sorts NULL captions first, and the id settles equal captions.
Result<std::vector<ListedItem>> listed_items(Store& store) {
  std::vector<ListedItem> rows;
  KVR_TRY(connection(store).query(
      "SELECT m.id,m.file_name,m.caption,m.description,m.date_text,m.private,m.guid,(SELECT "
      "COUNT(*) FROM media_link l WHERE l.media_item_id=m.id),m.edits_json FROM media_item m "
      "ORDER BY m.caption,m.id",
      {}, [&](const Row& row) -> Result<void> {
        ListedItem item;
        item.id = KVR_TRY(row.get_int64(0));
        item.file_name = KVR_TRY(row.get_text(1));
        item.caption = KVR_TRY(row.get_optional_text(2));
        item.description = KVR_TRY(row.get_optional_text(3));
        item.date_text = KVR_TRY(row.get_optional_text(4));
        item.is_private = KVR_TRY(row.get_int64(5)) != 0;
        item.guid = KVR_TRY(row.get_optional_text(6)).value_or("");
        item.uses = KVR_TRY(row.get_int64(7));
        item.edits = KVR_TRY(row.get_optional_text(8)).value_or("");
        rows.push_back(std::move(item));
        return {};
      }));
  return rows;
}

// Without copy.item a new item is inserted. With one, that item is reused, and its file name
// changes only if copy.repoint is set. The link and the portrait are optional steps on top.
Result<std::int64_t> add_copy(Store& store, const NewCopy& copy) {
  // Scope and edit share this variable by reference. Before the insert the scope has no id and
  // looks for NO_ROW; run after it, the same scope finds the new item and its links.
  std::optional<std::int64_t> item = copy.item;
  const Scope scope = [&](Connection& db) {
    return item_and_portrait_scope(db, item, copy.portrait_person);
  };
  KVR_TRY(workspace_edit(
      store, copy.portrait_person ? "Add portrait" : "Add media", scope,
      [&](Connection& db) -> Result<void> {
        if (!item) {
          KVR_TRY(db.execute("INSERT INTO media_item(file_name,caption,guid) VALUES(?1,?2,?3)",
                             {copy.file_name, copy.caption, copy.sha256}));
          item = db.last_insert_rowid();
        } else if (copy.repoint) {
          KVR_TRY(db.execute("UPDATE media_item SET file_name=?1 WHERE id=?2",
                             {copy.file_name, *item}));
        }
        if (copy.target)
          KVR_TRY(
              db.execute("INSERT OR IGNORE INTO media_link(media_item_id,target_kind,target_id) "
                         "VALUES(?1,?2,?3)",
                         {*item, link_target_kind_code(copy.target->kind), copy.target->id}));
        // Has to follow the insert, which supplies the item's id. mark adds the person's link
        // itself if it is lacking, so copy.target need not name the person.
        if (copy.portrait_person) KVR_TRY(portraits::mark(db, *copy.portrait_person, *item));
        return {};
      }));
  // Set by now in either case: it was passed in, or the insert filled it. A failed edit has
  // already returned.
  return *item;
}

// Both checks come before the edit. INSERT OR IGNORE passes over a row of an unsupported kind
// silently, so without the first check such a call would look like a success.
Result<void> link_item(Store& store, std::int64_t item_id, const LinkTarget& target) {
  KVR_TRY(check_link_kind(target.kind));
  KVR_TRY(workflows::validate_target(store, target));
  return workspace_edit(store, "Link media", link_scope(item_id, target),
                        [&](Connection& db) -> Result<void> {
                          KVR_TRY(
                              db.execute("INSERT OR IGNORE INTO media_link(media_item_id,"
                                         "target_kind,target_id) VALUES(?1,?2,?3)",
                                         {item_id, link_target_kind_code(target.kind), target.id}));
                          return {};
                        });
}

// Removes only the link; the item stays. A portrait flag goes with it, as it is a column of the
// link. Removing a link that does not exist counts as success.
Result<void> unlink_item(Store& store, std::int64_t item_id, const LinkTarget& target) {
  return workspace_edit(store, "Unlink media", link_scope(item_id, target),
                        [&](Connection& db) -> Result<void> {
                          KVR_TRY(
                              db.execute("DELETE FROM media_link WHERE media_item_id=?1 "
                                         "AND target_kind=?2 AND target_id=?3",
                                         {item_id, link_target_kind_code(target.kind), target.id}));
                          return {};
                        });
}

// Writes all four columns each time. An empty optional clears its column and does not mean "leave
// unchanged", so callers must pass the present values of what they want to keep.
Result<void> save_details(Store& store, std::int64_t item_id,
                          const std::optional<std::string>& caption,
                          const std::optional<std::string>& description,
                          const std::optional<std::string>& date_text, bool is_private) {
  return workspace_edit(
      store, "Edit media metadata", item_scope(item_id), [&](Connection& db) -> Result<void> {
        KVR_TRY(db.execute(
            "UPDATE media_item SET caption=?1,description=?2,date_text=?3,private=?4 WHERE id=?5",
            {caption, description, date_text, is_private ? 1 : 0, item_id}));
        return {};
      });
}

// Name and hash change together so that files_with_contents still finds the item by what its new
// file holds. The repoint in add_copy changes the name alone.
Result<void> repoint_item(Store& store, std::int64_t item_id, const std::string& file_name,
                          const std::string& sha256) {
  return workspace_edit(
      store, "Repair media path", item_scope(item_id), [&](Connection& db) -> Result<void> {
        KVR_TRY(db.execute("UPDATE media_item SET file_name=?1,guid=?2 WHERE id=?3",
                           {file_name, sha256, item_id}));
        return {};
      });
}

}  // namespace kvr_store::media
