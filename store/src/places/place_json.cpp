// The JSON forms of the place workspace's rows and proposals, and the reader of the proposals
// that come back accepted.
#include "kvr_core/json_writer.hpp"
#include "places/places_db.hpp"

namespace kvr_store::places {

namespace json = kvr_core::json;

// Lists the same members as PLACE_USAGE_ROW_FIELDS, but with certainty before fact_date instead of
// after fact_place. A member added to one table has to be added to the other if both forms are to
// carry it.
constexpr auto USAGE_ROW_FIELDS = json::record<kvr_store::UsageRow>(
    "struct UsageRow", json::field("kind", &UsageRow::kind), json::field("id", &UsageRow::id),
    json::field("person_id", &UsageRow::person_id),
    json::field("person_name", &UsageRow::person_name),
    json::field("fact_name", &UsageRow::fact_name), json::field("certainty", &UsageRow::certainty),
    json::field("fact_date", &UsageRow::fact_date),
    json::field("fact_place", &UsageRow::fact_place),
    json::field("person_sort_name", &UsageRow::person_sort_name));

// The same row in the usage of several places.
constexpr auto PLACE_USAGE_ROW_FIELDS = json::record<kvr_store::UsageRow>(
    "struct PlaceUsageRow", json::field("kind", &UsageRow::kind), json::field("id", &UsageRow::id),
    json::field("person_id", &UsageRow::person_id),
    json::field("person_name", &UsageRow::person_name),
    json::field("fact_name", &UsageRow::fact_name), json::field("fact_date", &UsageRow::fact_date),
    json::field("fact_place", &UsageRow::fact_place),
    json::field("certainty", &UsageRow::certainty),
    json::field("person_sort_name", &UsageRow::person_sort_name));

// Takes the same row type as kvr_store::append_json at the end of the file; the namespace decides
// which of the two records is written.
void append_json(std::string& out, const UsageRow& row) { PLACE_USAGE_ROW_FIELDS.write(out, row); }

// One table serves both directions: append_json writes with it and read_current_geography reads
// with it, so the two forms cannot drift apart. The geography members may be missing, but the
// verified mark must be there.
constexpr auto CURRENT_GEOGRAPHY_FIELDS = json::record<CurrentGeography>(
    "struct CurrentGeography",
    json::optional("standardized_name", &CurrentGeography::standardized_name),
    json::optional("latitude", &CurrentGeography::latitude),
    json::optional("longitude", &CurrentGeography::longitude),
    json::optional("country_code", &CurrentGeography::country_code),
    json::required("locality_verified", &CurrentGeography::locality_verified));

void append_json(std::string& out, const CurrentGeography& current) {
  CURRENT_GEOGRAPHY_FIELDS.write(out, current);
}

// A proposal goes out and comes back through this table. The id, original and version must return
// because resolve compares them with a fresh preview. The members marked defaulted may be left out
// by the sender, and `current` is read by its own nested reader.
constexpr auto RESOLUTION_FIELDS = json::record<Resolution>(
    "struct Resolution", json::required("id", &Resolution::id),
    json::required("original", &Resolution::original),
    json::optional("standardized", &Resolution::standardized),
    json::optional("latitude", &Resolution::latitude),
    json::optional("longitude", &Resolution::longitude),
    json::optional("country_code", &Resolution::country_code),
    json::required("verified", &Resolution::verified), json::required("note", &Resolution::note),
    json::defaulted("online", &Resolution::online),
    json::required("current", &Resolution::current, read_current_geography),
    json::required("version", &Resolution::version),
    json::defaulted("replace_location", &Resolution::replace_location));

void append_json(std::string& out, const Resolution& resolution) {
  RESOLUTION_FIELDS.write(out, resolution);
}

json::Result<CurrentGeography> read_current_geography(const json::Value& value) {
  return CURRENT_GEOGRAPHY_FIELDS(value);
}

// Checks only the shape of the proposal; whether it still fits the tree is decided later by
// resolve.
json::Result<Resolution> read_resolution(const json::Value& value) {
  return RESOLUTION_FIELDS(value);
}

}  // namespace kvr_store::places

namespace kvr_store {

void append_json(std::string& out, const UsageRow& row) {
  places::USAGE_ROW_FIELDS.write(out, row);
}

}  // namespace kvr_store
