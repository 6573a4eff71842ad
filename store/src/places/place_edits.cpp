// Saving and adding places, the facts that use them, and deleting an unused place.
#include <cmath>
#include <nlohmann/json.hpp>

#include "db/store_state.hpp"
#include "facts/attachments_db.hpp"
#include "history/id_scope.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "places/place_rows.hpp"
#include "places/places_db.hpp"

namespace kvr_store {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::model::Place;

constexpr std::string_view PLACE_GONE = "Place no longer exists";

// SQLite evaluates every right-hand side against the row as it was, so the CASE tests compare the
// stored name with the new one although the same statement assigns it. A new name drops the
// standardized name; a new name, coordinate, country code or hierarchy (?9) clears the verified
// mark. IS NOT treats two NULLs as equal, where <> would give NULL.
constexpr std::string_view SAVE_PLACE =
    "UPDATE place SET standardized_name=CASE WHEN name<>?1 THEN NULL ELSE standardized_name END,"
    "locality_verified=CASE WHEN name<>?1 OR latitude IS NOT ?3 OR longitude IS NOT ?4 OR ?9 OR "
    "country_code IS NOT ?6 THEN 0 ELSE locality_verified END,name=?1,display_name=?2,"
    "latitude=?3,longitude=?4,hierarchy_json=?5,country_code=?6,alternate_names_json=?7,"
    "updated_at=datetime('now') WHERE id=?8";

// A relationship fact joins to both of its people, so it can give two rows with the same fact id.
// The LEFT JOINs keep a fact whose person is not found, with NULL person columns.
constexpr std::string_view USAGES =
    "SELECT f.id, p.id, p.display_name, COALESCE((SELECT name FROM fact_type WHERE tag=f.tag),"
    "f.tag), f.date_text, pl.name FROM fact f JOIN place pl ON pl.id=f.place_id "
    "LEFT JOIN relationship r ON f.target_kind='relationship' AND r.id=f.target_id "
    "LEFT JOIN person p ON (f.target_kind='person' AND p.id=f.target_id) OR "
    "(f.target_kind='relationship' AND p.id IN (r.person1_id,r.person2_id)) "
    "WHERE f.place_id IN (SELECT value FROM json_each(?1)) "
    "ORDER BY p.display_name,p.id,f.date_sort1,f.id";

// The jurisdiction pieces of a hierarchy: every element split at its commas, trimmed, blanks
// dropped, so that grouping and spacing do not count as a change.
std::vector<std::string_view> hierarchy_pieces(const std::vector<std::string>& hierarchy) {
  // The pieces are views into the strings of `hierarchy`, which must outlive them. {"Oslo,
  // Norway"} and {"Oslo", " Norway"} both give Oslo and Norway.
  std::vector<std::string_view> pieces;
  for (const std::string& element : hierarchy) {
    std::string_view rest = element;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = kvr_core::unicode::trim(rest.substr(0, comma));
      if (!piece.empty()) pieces.push_back(piece);
      // Leaving here on the last piece is essential: npos + 1 wraps to 0, so remove_prefix would
      // drop nothing and the loop would never end.
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return pieces;
}

Result<void> check_place(const Place& place) {
  if (kvr_core::unicode::trim(place.name).empty()) return fail_message("Place name is required");
  // An absent value passes, and the limits themselves are allowed: 90 is a valid latitude, 90.1 is
  // not.
  const auto within = [](const std::optional<double>& value, double limit) {
    return !value || (std::isfinite(*value) && std::abs(*value) <= limit);
  };
  if (!within(place.latitude, 90) || !within(place.longitude, 180))
    return fail_message("Latitude must be \u221290\u202690; longitude \u2212180\u2026180");
  // Half a pair is refused, so a saved place has two coordinates or none.
  if (place.latitude.has_value() != place.longitude.has_value())
    return fail_message("Enter both coordinates, or leave both blank");
  return {};
}

// Images the rows that delete_place_edit removes: the place itself and its attached tasks and web
// links. The attachment kinds here must stay the same as those deleted there, or rows would go
// without an image.
Result<RowImages> delete_scope(sqlite::Connection& db, std::int64_t place_id) {
  auto images = KVR_TRY(workflows::snapshot(db, "place", "id=?1", {place_id}));
  const LinkTarget target{LinkTargetKind::Place, place_id};
  history::merge_images(images, KVR_TRY(attachments::snapshot_attached(
                                    db, std::span(&target, 1), attachments::TASKS_AND_WEB_LINKS)));
  return images;
}

}  // namespace

namespace workflows {

// Input is checked before the edit opens, so a refused place never starts one. The name is stored
// trimmed, while the display name is written as given.
Result<std::int64_t> save_place(Store& store, const Place& place) {
  KVR_TRY(check_place(place));
  const std::string name(kvr_core::unicode::trim(place.name));
  const std::optional<std::int64_t> id = place.id;
  return workspace_edit(
      store, "Save place", id_scope("place", id),
      [&](sqlite::Connection& db) -> Result<std::int64_t> {
        // The outer optional tells whether the row exists, the inner one whether its hierarchy is
        // NULL; a place without a hierarchy is therefore not mistaken for a deleted one.
        auto stored = KVR_TRY(db.query_optional<std::optional<std::string>>(
            "SELECT hierarchy_json FROM place WHERE id=?1", {place.id},
            [](const sqlite::Row& row) { return row.get_optional_text(0); }));
        if (!stored) return fail_message(std::string(PLACE_GONE));
        // Both vectors of views are compared within this one expression, which keeps the temporary
        // list read from the stored text alive until the comparison is done.
        const bool hierarchy_changed =
            hierarchy_pieces(place_rows::text_list(*stored)) != hierarchy_pieces(place.hierarchy);
        const auto changed = KVR_TRY(db.execute(
            SAVE_PLACE, {name, place.display_name, place_rows::real(place.latitude),
                         place_rows::real(place.longitude), place_rows::json_list(place.hierarchy),
                         place.country_code, place_rows::json_list(place.alternate_names), place.id,
                         hierarchy_changed ? 1 : 0}));
        if (changed == 0) return fail_message(std::string(PLACE_GONE));
        return place.id;
      });
}

// The text is reduced to its parts joined by ", ", and that form is what gets looked up and
// stored. A place that already has exactly this name is returned without opening an edit, so no
// "Add place" edit is made for it.
Result<std::int64_t> create_place(Store& store, std::string_view text) {
  auto parts = Place::parse_parts(text);
  if (!parts) return fail_message(parts.error().text);
  std::string name;
  for (const std::string& part : *parts) name += (name.empty() ? "" : ", ") + part;
  auto found = KVR_TRY(connection(store).query_optional<std::int64_t>(
      "SELECT id FROM place WHERE name=?1", {name},
      [](const sqlite::Row& row) { return row.get_int64(0); }));
  if (found) return *found;
  // Empty when the scope is built and set in the edit body, as a new place has no id until then.
  std::optional<std::int64_t> id;
  return workspace_edit(store, "Add place", id_scope("place", id),
                        [&](sqlite::Connection&) -> Result<std::int64_t> {
                          id = KVR_TRY(store.find_or_create_place(name));
                          if (!id) return fail_message("Enter a place name");
                          return *id;
                        });
}

}  // namespace workflows

namespace places {

// The ids travel as one JSON array, such as [3,7], so a single statement serves any number of
// places; an empty span becomes [] and matches nothing. Fields of UsageRow not read below keep
// their defaults.
Result<std::vector<UsageRow>> usages(Store& store, std::span<const std::int64_t> place_ids) {
  const std::string ids = nlohmann::json(std::vector(place_ids.begin(), place_ids.end())).dump();
  std::vector<UsageRow> rows;
  KVR_TRY(connection(store).query(USAGES, {ids}, [&](const sqlite::Row& row) -> Result<void> {
    UsageRow usage;
    KVR_READ(usage.id, row.get_int64(0));
    KVR_READ(usage.person_id, row.get_optional_int64(1));
    KVR_READ(usage.person_name, row.get_optional_text(2));
    KVR_READ(usage.fact_name, row.get_optional_text(3));
    KVR_READ(usage.fact_date, row.get_optional_text(4));
    KVR_READ(usage.fact_place, row.get_optional_text(5));
    rows.push_back(std::move(usage));
    return {};
  }));
  return rows;
}

// Deletes a place only when no fact refers to it. Attachments do not block the deletion; they are
// removed along with the place.
Result<void> delete_place_edit(Store& store, std::string_view label, std::int64_t place_id) {
  return workspace_edit(
      store, label, [place_id](sqlite::Connection& db) { return delete_scope(db, place_id); },
      [&](sqlite::Connection& db) -> Result<void> {
        // The count comes before any delete, so a refusal leaves the attachments untouched.
        const auto used =
            KVR_TRY(db.query_int64("SELECT COUNT(*) FROM fact WHERE place_id=?1", {place_id}));
        if (used > 0)
          return fail_message(
              "This place is in use. Move its facts to another place before deleting it.");
        const LinkTarget target{LinkTargetKind::Place, place_id};
        KVR_TRY(attachments::delete_attached(db, std::span(&target, 1),
                                             attachments::TASKS_AND_WEB_LINKS));
        const auto deleted = KVR_TRY(db.execute("DELETE FROM place WHERE id=?1", {place_id}));
        // Zero rows means the place was already gone, which is reported as a failure rather than
        // passed over.
        if (deleted != 1) return fail_message(std::string(PLACE_GONE));
        return {};
      });
}

}  // namespace places

}  // namespace kvr_store
