// The place list and a place's standardization, as the Places workspace reads them.
#include "db/records_db.hpp"
#include "db/store_state.hpp"
#include "kvr_store/db/store.hpp"
#include "places/places_db.hpp"

namespace kvr_store::places {

// SQLite takes a negative limit as no limit, and zero gives an empty list. The columns are the
// same, in the same order, as in the other query whose rows go to row_to_place, so a change there
// concerns both.
Result<std::vector<kvr_core::model::Place>> list_by_name(Store& store, std::int64_t limit) {
  std::vector<kvr_core::model::Place> places;
  KVR_TRY(connection(store).query(
      "SELECT id, name, display_name, latitude, longitude, hierarchy_json, country_code, "
      "alternate_names_json FROM place ORDER BY name LIMIT ?1",
      {limit}, [&](const sqlite::Row& row) -> Result<void> {
        places.push_back(row_to_place(row));
        return {};
      }));
  return places;
}

// A NULL standardized name becomes an empty string and a NULL verified mark becomes false, so
// callers cannot tell a NULL from those values.
Result<Authority> authority(Store& store, std::int64_t place_id) {
  return connection(store).query_row<Authority>(
      "SELECT standardized_name,locality_verified FROM place WHERE id=?1", {place_id},
      [](const sqlite::Row& row) -> Result<Authority> {
        Authority authority;
        authority.standardized_name = KVR_TRY(row.get_optional_text(0)).value_or("");
        authority.locality_verified = KVR_TRY(row.get_optional_int64(1)).value_or(0) != 0;
        return authority;
      });
}

}  // namespace kvr_store::places
