// What the place and media workspaces exchange with their views: a place's authority fields,
// the hits of the offline place search, and the proposals of "Find missing media" that come
// back accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvr_core/json.hpp"

namespace kivora_app::place_media {

// A place's stored standardized name and whether its locality is verified.
struct PlaceAuthority {
  std::optional<std::string> standardized_name;
  bool locality_verified = false;
  bool operator==(const PlaceAuthority&) const = default;
};

// One hit of the offline place search.
struct LocalPlaceMatch {
  std::string label;
  double latitude = 0;
  double longitude = 0;
  std::string country_code;
  bool exact = false;        // the query's only exact locality, safe to save without review
  bool approximate = false;  // no locality of that name: an area near it
  bool operator==(const LocalPlaceMatch&) const = default;
};

// How a missing file was matched in the chosen folder; written "verified" … "missing".
enum class RepairStatus : std::uint8_t { Verified, Unverified, Mismatch, Ambiguous, Missing };

// One media item whose file is missing, with the file proposed for it.
struct RepairProposal {
  std::int64_t id = 0;
  std::string expected_path;
  std::optional<std::string> source_path;
  std::vector<std::string> candidates;  // the folder's files of that name, any case
  RepairStatus status = RepairStatus::Missing;
  bool chosen = false;  // the user picked `source_path` for this row
  bool operator==(const RepairProposal&) const = default;
};

void append_json(std::string& out, const PlaceAuthority& authority);
// A coordinate that is not finite is written as null.
void append_json(std::string& out, const LocalPlaceMatch& match);
void append_json(std::string& out, RepairStatus status);
void append_json(std::string& out, const RepairProposal& proposal);

// The exact spelling, letter case included.
kvr_core::json::Result<RepairStatus> read_repair_status(const kvr_core::json::Value& value);
// `id` and `expected_path` are required; `candidates` defaults to [], `status` to "missing" and
// `chosen` to false, each refusing null.
kvr_core::json::Result<RepairProposal> read_repair_proposal(const kvr_core::json::Value& value);

}  // namespace kivora_app::place_media

namespace kvr_core::json {
template <>
struct DefaultReader<kivora_app::place_media::RepairProposal> {
  Result<kivora_app::place_media::RepairProposal> operator()(const Value& v) const {
    return kivora_app::place_media::read_repair_proposal(v);
  }
};
}  // namespace kvr_core::json
