/*
 * Writes or deletes one row of the setting table inside a workspace edit whose scope covers that
 * same row. The choice rests on has_items alone, so json_text is neither parsed here nor read for
 * a removal.
 */
#include "db/setting_lists.hpp"

#include "history/history_db.hpp"
#include "history/workflows_db.hpp"

namespace kvr_store {

Result<void> replace_list_setting(Store& store, std::string_view label, std::string_view name,
                                  bool has_items, std::string_view json_text) {
  const Scope scope = [name](sqlite::Connection& db) {
    return workflows::snapshot(db, "setting", "name=?1", {name});
  };
  return workspace_edit(store, label, scope, [&](sqlite::Connection& db) -> Result<void> {
    if (has_items) {
      KVR_TRY(db.execute(
          "INSERT INTO setting(name, value) VALUES(?1,?2) ON CONFLICT(name) DO UPDATE SET value=?2",
          {name, json_text}));
    } else {
      // Deleting a row that is not there succeeds and changes nothing.
      KVR_TRY(db.execute("DELETE FROM setting WHERE name=?1", {name}));
    }
    return {};
  });
}

}  // namespace kvr_store
