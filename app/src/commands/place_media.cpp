/*
 * Converts the place and media repair types to JSON, and reads repair proposals back. Each record
 * type has one constexpr table pairing JSON names with members, and append_json writes through it.
 * The proposal's table also serves as its reader, so a field added there affects both directions.
 */
#include "commands/place_media.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "kvr_core/json_writer.hpp"

namespace kivora_app::place_media {

namespace json = kvr_core::json;

namespace {

// Indexed by RepairStatus.
constexpr std::array<std::string_view, 5> STATUS_TEXTS = {"verified", "unverified", "mismatch",
                                                          "ambiguous", "missing"};

}  // namespace

constexpr auto PLACE_AUTHORITY_FIELDS = json::record<PlaceAuthority>(
    "struct PlaceAuthority", json::field("standardized_name", &PlaceAuthority::standardized_name),
    json::field("locality_verified", &PlaceAuthority::locality_verified));

void append_json(std::string& out, const PlaceAuthority& authority) {
  PLACE_AUTHORITY_FIELDS.write(out, authority);
}

constexpr auto LOCAL_PLACE_MATCH_FIELDS = json::record<LocalPlaceMatch>(
    "struct LocalPlaceMatch", json::field("label", &LocalPlaceMatch::label),
    json::field("latitude", &LocalPlaceMatch::latitude),
    json::field("longitude", &LocalPlaceMatch::longitude),
    json::field("country_code", &LocalPlaceMatch::country_code),
    json::field("exact", &LocalPlaceMatch::exact),
    json::field("approximate", &LocalPlaceMatch::approximate));

void append_json(std::string& out, const LocalPlaceMatch& match) {
  LOCAL_PLACE_MATCH_FIELDS.write(out, match);
}

void append_json(std::string& out, RepairStatus status) {
  // The enum value is used directly as an index, 0 giving "verified" and 4 "missing", so a new or
  // moved status needs the same change in STATUS_TEXTS.
  json::append_string(out, STATUS_TEXTS[std::to_underlying(status)]);
}

// The status is given its own reader because it travels as a text, not as a number.
constexpr auto REPAIR_PROPOSAL_FIELDS = json::record<RepairProposal>(
    "struct RepairProposal", json::required("id", &RepairProposal::id),
    json::required("expected_path", &RepairProposal::expected_path),
    json::optional("source_path", &RepairProposal::source_path),
    json::defaulted("candidates", &RepairProposal::candidates),
    json::defaulted("status", &RepairProposal::status, read_repair_status),
    json::defaulted("chosen", &RepairProposal::chosen));

void append_json(std::string& out, const RepairProposal& proposal) {
  REPAIR_PROPOSAL_FIELDS.write(out, proposal);
}

json::Result<RepairStatus> read_repair_status(const json::Value& value) {
  // Reads with the same table the writer uses, so a written status comes back as the same value.
  return json::read_variant<RepairStatus>(value, STATUS_TEXTS);
}

json::Result<RepairProposal> read_repair_proposal(const json::Value& value) {
  return REPAIR_PROPOSAL_FIELDS(value);
}

}  // namespace kivora_app::place_media
