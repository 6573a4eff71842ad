// The JSON forms of the place workspace's rows and proposals, and the reader of the proposals
// that come back accepted.
#include "kvr_core/json_writer.hpp"
#include "kvr_store/places.hpp"

namespace kvr_store::places {

namespace json = kvr_core::json;

// The strings are the JSON keys, independent of the member names: renaming a member leaves the
// output alone, renaming a string changes it for every consumer.
void append_json(std::string& out, const UsageRow& row) {
  json::ObjectWriter(out)
      .field("kind", row.kind)
      .field("id", row.id)
      .field("person_id", row.person_id)
      .field("person_name", row.person_name)
      .field("fact_name", row.fact_name)
      .field("fact_date", row.fact_date)
      .field("fact_place", row.fact_place)
      .field("certainty", row.certainty)
      .field("person_sort_name", row.person_sort_name);
}

// The writer is a temporary that ends with this statement, so a new field has to join the same
// chain. Its key must also be added to read_current_geography if it is to survive the way back.
void append_json(std::string& out, const CurrentGeography& current) {
  json::ObjectWriter(out)
      .field("standardized_name", current.standardized_name)
      .field("latitude", current.latitude)
      .field("longitude", current.longitude)
      .field("country_code", current.country_code)
      .field("locality_verified", current.locality_verified);
}

// The keys here are the ones read_resolution looks for, and "current" holds the nested
// CurrentGeography. Change both functions together, or an accepted proposal will no longer read
// back as it was written.
void append_json(std::string& out, const Resolution& resolution) {
  json::ObjectWriter(out)
      .field("id", resolution.id)
      .field("original", resolution.original)
      .field("standardized", resolution.standardized)
      .field("latitude", resolution.latitude)
      .field("longitude", resolution.longitude)
      .field("country_code", resolution.country_code)
      .field("verified", resolution.verified)
      .field("note", resolution.note)
      .field("online", resolution.online)
      .field("current", resolution.current)
      .field("version", resolution.version)
      .field("replace_location", resolution.replace_location);
}

// The static reader is built once, on the first call, and reused after that. Only
// locality_verified is required, since a place may have no standard name, coordinates or country
// code yet.
json::Result<CurrentGeography> read_current_geography(const json::Value& value) {
  static const auto reader = json::record<CurrentGeography>(
      "struct CurrentGeography",
      json::optional("standardized_name", &CurrentGeography::standardized_name),
      json::optional("latitude", &CurrentGeography::latitude),
      json::optional("longitude", &CurrentGeography::longitude),
      json::optional("country_code", &CurrentGeography::country_code),
      json::required("locality_verified", &CurrentGeography::locality_verified));
  return reader(value);
}

// Each entry ties a key to a member and says how strictly it is needed. The id, original text,
// verified flag, note, current geography and version are required, while online and
// replace_location are declared as defaulted. The nested object goes through
// read_current_geography, so its own required key applies here too.
json::Result<Resolution> read_resolution(const json::Value& value) {
  static const auto reader = json::record<Resolution>(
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
  return reader(value);
}

}  // namespace kvr_store::places
