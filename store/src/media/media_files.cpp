// Registering a media file, with an optional first link to the record it belongs to.
#include <fmt/format.h>

#include "db/savepoint.hpp"
#include "db/store_state.hpp"
#include "facts/targets.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/db/uuid.hpp"
#include "media/media_db.hpp"

namespace kvr_store {

Result<std::int64_t> Store::add_media_file(
    std::string_view file_name, const std::optional<kvr_core::model::LinkTarget>& target) {
  // INSERT OR IGNORE skips a link that fails the schema's kind check without a word, so such
  // a kind is refused here, before the item is written, rather than reported as linked.
  if (target) KVR_TRY(media::check_link_kind(target->kind));
  auto guid = KVR_TRY(new_uuid_v4());
  // The item and its link are one unit: a failed link must not leave an unlinked item behind.
  auto id = in_savepoint(state_->db, "add_media_file", [&]() -> Result<std::int64_t> {
    KVR_TRY(state_->db.execute("INSERT INTO media_item(file_name, guid) VALUES(?1,?2)",
                               {file_name, guid}));
    const std::int64_t item = state_->db.last_insert_rowid();
    if (target)
      KVR_TRY(state_->db.execute(
          "INSERT OR IGNORE INTO media_link(media_item_id, target_kind, target_id) "
          "VALUES(?1,?2,?3)",
          {item, kvr_core::model::link_target_kind_code(target->kind), target->id}));
    return item;
  });
  if (!id) return id;
  log_change("media_item", *id, "create", file_name);
  return id;
}

}  // namespace kvr_store
