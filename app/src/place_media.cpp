/*
 * Converts place and repair records to JSON and reads repair proposals back from it. The writers
 * append to the string they are given, and a proposal reaches the status writer through its status
 * field. One table of status texts serves both directions, so what is written for a status is also
 * what is accepted for it.
 */
#include "kivora_app/place_media.hpp"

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

void append_json(std::string& out, const PlaceAuthority& authority) {
  json::ObjectWriter(out)
      .field("standardized_name", authority.standardized_name)
      .field("locality_verified", authority.locality_verified);
}

void append_json(std::string& out, const LocalPlaceMatch& match) {
  json::ObjectWriter(out)
      .field("label", match.label)
      .field("latitude", match.latitude)
      .field("longitude", match.longitude)
      .field("country_code", match.country_code)
      .field("exact", match.exact)
      .field("approximate", match.approximate);
}

// The value of the status is used as an index without a check, so the table must keep the order of
// the enum and gain a text for each new status.
void append_json(std::string& out, RepairStatus status) {
  json::append_string(out, STATUS_TEXTS[std::to_underlying(status)]);
}

void append_json(std::string& out, const RepairProposal& proposal) {
  json::ObjectWriter(out)
      .field("id", proposal.id)
      .field("expected_path", proposal.expected_path)
      .field("source_path", proposal.source_path)
      .field("candidates", proposal.candidates)
      .field("status", proposal.status)
      .field("chosen", proposal.chosen);
}

json::Result<RepairStatus> read_repair_status(const json::Value& value) {
  return json::read_variant<RepairStatus>(value, STATUS_TEXTS);
}

// The id and the expected path must be present, while the other fields may be missing. The status
// needs its own reader because it arrives as text and is kept as an enum.
json::Result<RepairProposal> read_repair_proposal(const json::Value& value) {
  static const auto reader = json::record<RepairProposal>(
      "struct RepairProposal", json::required("id", &RepairProposal::id),
      json::required("expected_path", &RepairProposal::expected_path),
      json::optional("source_path", &RepairProposal::source_path),
      json::defaulted("candidates", &RepairProposal::candidates),
      json::defaulted("status", &RepairProposal::status, read_repair_status),
      json::defaulted("chosen", &RepairProposal::chosen));
  return reader(value);
}

}  // namespace kivora_app::place_media
