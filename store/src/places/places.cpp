// Places that facts name: found by their exact name or created from the typed text with
// their jurisdiction parts and country.
#include <nlohmann/json.hpp>

#include "db/held_rows.hpp"
#include "db/store_state.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "places/place_country.hpp"
#include "places/place_rows.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::Place;

template <typename T>
std::optional<T> readable(Result<std::optional<T>> value) {
  return value ? *value : std::nullopt;
}

// The columns of a new place made from its name.
struct NewPlace {
  std::optional<std::string> display_name;
  std::string hierarchy;
  std::optional<std::string> country_code;
};

NewPlace new_place(const std::string& name) {
  auto parsed = Place::parse_parts(name);
  const std::vector<std::string> parts =
      parsed ? std::move(*parsed)
             : std::vector<std::string>{kvr_core::unicode::collapse_white_space(name)};
  return {parts.empty() ? std::optional<std::string>() : parts.front(),
          place_rows::json_list(parts), country_code_of_parts(parts)};
}

// The place of a name while new rows are held: the tree's places are read once rather than
// looked up a name at a time, and a new one, numbered in advance, is handed over at once,
// ahead of any fact that names it.
Result<std::int64_t> held_place(sqlite::Connection& db, HeldRows& held, const std::string& name) {
  if (!held.place_ids) {
    kvr_core::StringMap<std::int64_t> ids;
    KVR_TRY(db.query("SELECT id, name FROM place ORDER BY id", {},
                     [&](const sqlite::Row& row) -> Result<void> {
                       // The lookup by name finds a name's first place.
                       ids.emplace(KVR_TRY(row.get_text(1)), KVR_TRY(row.get_int64(0)));
                       return {};
                     }));
    held.place_ids = std::move(ids);
  }
  if (const auto known = held.place_ids->find(name); known != held.place_ids->end()) {
    return known->second;
  }
  const std::int64_t id = KVR_TRY(held.places.next_id(db));
  NewPlace row = new_place(name);
  held.places.rows.hold(id, name, optional_value(row.display_name), std::move(row.hierarchy),
                        optional_value(row.country_code));
  KVR_TRY(held.places.rows.flush(db));
  held.place_ids->emplace(name, id);
  return id;
}

}  // namespace

Place row_to_place(const sqlite::Row& row) {
  Place place;
  place.id = row.get_int64(0).value_or(0);
  place.name = row.get_text(1).value_or("");
  place.display_name = readable(row.get_optional_text(2));
  place.latitude = place_rows::optional_real(row, 3);
  place.longitude = place_rows::optional_real(row, 4);
  place.hierarchy = place_rows::text_list(readable(row.get_optional_text(5)));
  place.country_code = readable(row.get_optional_text(6));
  place.alternate_names = place_rows::text_list(readable(row.get_optional_text(7)));
  return place;
}

Result<std::optional<std::int64_t>> Store::find_or_create_place(std::string_view text) {
  const std::string name(kvr_core::unicode::trim(text));
  if (name.empty()) return std::optional<std::int64_t>();
  if (held_rows_)
    return std::optional<std::int64_t>(KVR_TRY(held_place(state_->db, *held_rows_, name)));
  auto found = KVR_TRY(state_->db.query_optional<std::int64_t>(
      "SELECT id FROM place WHERE name=?1", {name},
      [](const sqlite::Row& row) { return row.get_int64(0); }));
  if (found) return found;

  const NewPlace row = new_place(name);
  KVR_TRY(state_->db.execute(
      "INSERT INTO place(name, display_name, hierarchy_json, country_code) VALUES(?1,?2,?3,?4)",
      {name, row.display_name, row.hierarchy, row.country_code}));
  return std::optional<std::int64_t>(state_->db.last_insert_rowid());
}

Result<std::optional<std::string>> Store::place_name(std::int64_t place_id) {
  return state_->db.query_optional<std::string>(
      "SELECT name FROM place WHERE id=?1", {place_id},
      [](const sqlite::Row& row) { return row.get_text(0); });
}

Result<void> Store::fill_place_coordinates(std::int64_t place_id, double latitude,
                                           double longitude) {
  KVR_TRY(
      state_->db.execute("UPDATE place SET latitude=?2, longitude=?3 "
                         "WHERE id=?1 AND latitude IS NULL AND longitude IS NULL",
                         {place_id, latitude, longitude}));
  return {};
}

}  // namespace kvr_store
