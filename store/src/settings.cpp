// The tree's named settings (table `setting`), read and written by name.
#include "kvr_store/store.hpp"

namespace kvr_store {

Result<std::optional<std::string>> Store::get_setting(std::string_view name) {
  return db_.query_optional<std::string>("SELECT value FROM setting WHERE name=?1", {name},
                                         [](const sqlite::Row& row) { return row.get_text(0); });
}

Result<void> Store::set_setting(std::string_view name, std::string_view value) {
  // Nothing reads the row back at once: it may go in on the writer thread.
  return db_.execute_owned(
      "INSERT INTO setting(name, value) VALUES(?1,?2)\n"
      "ON CONFLICT(name) DO UPDATE SET value=?2",
      {std::string(name), std::string(value)});
}

}  // namespace kvr_store
