// The media item rows as the media commands and the media workspace read and edit them: the
// items, their files, their links, and the undoable edits of one item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::media {

// An item's file as stored (a relative name is taken from the tree's folder) and its contents'
// SHA-256 ("" when none is stored).
struct StoredFile {
  std::int64_t id = 0;
  std::string file_name;
  std::string guid;
  bool operator==(const StoredFile&) const = default;
};

// Every item, by id.
Result<std::vector<StoredFile>> stored_files(Store& store);
// The items holding these contents, by id.
Result<std::vector<StoredFile>> files_with_contents(Store& store, const std::string& sha256);
// The file name of the item; a missing item is the no-row error.
Result<std::string> file_name_of(Store& store, std::int64_t item_id);
// The item's stored image edits, unparsed; a missing item is the no-row error.
Result<std::optional<std::string>> stored_edits_of(Store& store, std::int64_t item_id);
Result<bool> item_exists(Store& store, std::int64_t item_id);
// Every file name the items and the undo history name, once each.
Result<std::vector<std::string>> referenced_file_names(Store& store);

// An item as the record's media list shows it. A column that does not read takes its default.
struct LinkedItem {
  std::int64_t id = 0;
  std::string file_name;
  std::optional<std::string> caption;
  std::string guid;
  bool portrait = false;  // of the link to the record
  bool operator==(const LinkedItem&) const = default;
};

// The items linked to the record, by id.
Result<std::vector<LinkedItem>> items_linked_to(Store& store,
                                                const kvr_core::model::LinkTarget& target);
// The item alone (not a portrait); a missing item is the no-row error.
Result<LinkedItem> linked_item(Store& store, std::int64_t item_id);

// One row of the media list, with the number of its links.
struct ListedItem {
  std::int64_t id = 0;
  std::string file_name;
  std::optional<std::string> caption;
  std::optional<std::string> description;
  std::optional<std::string> date_text;
  bool is_private = false;
  std::string guid;
  std::int64_t uses = 0;
  std::string edits;  // unparsed, "" when none
  bool operator==(const ListedItem&) const = default;
};

// By caption, then id.
Result<std::vector<ListedItem>> listed_items(Store& store);

// A copied file to record: reusing `item` when given (pointed at the new copy when `repoint`),
// else a new item; linked to `target` and made the portrait of `portrait_person` when given.
struct NewCopy {
  std::optional<std::int64_t> item;
  bool repoint = false;
  std::string file_name;
  std::optional<std::string> caption;
  std::string sha256;
  std::optional<kvr_core::model::LinkTarget> target;
  std::optional<std::int64_t> portrait_person;
};

// "Add portrait" with a portrait person, else "Add media": the item's id.
Result<std::int64_t> add_copy(Store& store, const NewCopy& copy);
// "Link media": fails for a kind media cannot be attached to and for a missing target.
Result<void> link_item(Store& store, std::int64_t item_id,
                       const kvr_core::model::LinkTarget& target);
// "Unlink media".
Result<void> unlink_item(Store& store, std::int64_t item_id,
                         const kvr_core::model::LinkTarget& target);
// "Edit media metadata".
Result<void> save_details(Store& store, std::int64_t item_id,
                          const std::optional<std::string>& caption,
                          const std::optional<std::string>& description,
                          const std::optional<std::string>& date_text, bool is_private);
// "Repair media path": the item's file and contents changed to a new copy.
Result<void> repoint_item(Store& store, std::int64_t item_id, const std::string& file_name,
                          const std::string& sha256);

}  // namespace kvr_store::media
