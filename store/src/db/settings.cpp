// The tree's named settings (table `setting`), read and written by name.
#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"

namespace kvr_store {

Result<std::optional<std::string>> Store::get_setting(std::string_view name) {
  return state_->db.query_optional<std::string>(
      "SELECT value FROM setting WHERE name=?1", {name},
      [](const sqlite::Row& row) { return row.get_text(0); });
}

Result<void> Store::set_setting(std::string_view name, std::string_view value) {
  // Nothing reads the row back at once: it may go in on the writer thread.
  return state_->db.execute_owned(
      "INSERT INTO setting(name, value) VALUES(?1,?2)\n"
      "ON CONFLICT(name) DO UPDATE SET value=?2",
      {std::string(name), std::string(value)});
}

Result<void> Store::delete_setting(std::string_view name) {
  KVR_TRY(state_->db.execute("DELETE FROM setting WHERE name=?1", {name}));
  return {};
}

Result<std::vector<std::pair<std::string, std::string>>> Store::settings_like(
    std::string_view pattern) {
  std::vector<std::pair<std::string, std::string>> out;
  KVR_TRY(state_->db.query("SELECT name, value FROM setting WHERE name LIKE ?1", {pattern},
                           [&](const sqlite::Row& row) -> Result<void> {
                             auto name = KVR_TRY(row.get_text(0));
                             out.emplace_back(std::move(name), KVR_TRY(row.get_text(1)));
                             return {};
                           }));
  return out;
}

}  // namespace kvr_store
