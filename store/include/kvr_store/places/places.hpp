// Place records as the Places workspace edits them: saving and adding a place, merging a
// duplicate into the place that is kept and taking such a merge back later, matching places
// against the offline gazetteer, and the facts that use a place with its deletion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/model.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/tools/usage_row.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::workflows {

// "Save place": the whole record under its id. The standardized name survives only while the
// name is byte for byte the same; the verified flag only while name, coordinates, country code
// and the comma pieces of the hierarchy stay the same.
Result<std::int64_t> save_place(Store& store, const kvr_core::model::Place& place);

// "Add place" from one line of place text; the id of the place with the tidied text, added
// only when no place has it yet (no entry then).
Result<std::int64_t> create_place(Store& store, std::string_view text);

// "Merge places": the duplicate's facts, tasks and web links move to `keep`, which inherits
// missing coordinates and country code and the duplicate's name as an alternate name; the
// duplicate row is deleted.
Result<void> merge_places(Store& store, std::int64_t keep, std::int64_t duplicate);

}  // namespace kvr_store::workflows

namespace kvr_store::places {

inline constexpr std::string_view MERGE_LABEL = "Merge places";

// At most `limit` places, in name order.
Result<std::vector<kvr_core::model::Place>> list_by_name(Store& store, std::int64_t limit);

// What the place's standardization recorded: the standardized name ("" when none) and whether
// the locality was verified. A missing place is the no-row error.
struct Authority {
  std::string standardized_name;
  bool locality_verified = false;
};
Result<Authority> authority(Store& store, std::int64_t place_id);

// A merge that can still be taken back on its own.
struct Merge {
  std::int64_t seq = 0;
  std::string label;                   // the places' names before the merge, joined by " / "
  std::optional<std::string> blocked;  // why unmerging is refused now
  bool operator==(const Merge&) const = default;
};

struct MergeImages {
  RowImages before;
  RowImages after;
};

// The merges that can be unmerged, newest first.
Result<std::vector<Merge>> available_merges(Store& store);
// "Unmerge places": puts back the rows of the merge's before image; rows added to the kept
// place since (new facts) stay where they are.
Result<void> unmerge(Store& store, std::int64_t seq);

// One fact that uses a place, once per person it belongs to: the usage row of every usage list,
// replied with "certainty" after "fact_place" when several places are asked for.
struct UsageRow : kvr_store::UsageRow {};

// The facts at any of the places, by person name, person id, date and fact id.
Result<std::vector<UsageRow>> usages(Store& store, std::span<const std::int64_t> place_ids);
// Deletes a place that no fact uses, with its tasks and web links, as one edit under `label`.
Result<void> delete_place_edit(Store& store, std::string_view label, std::int64_t place_id);

// A place's stored geography.
struct CurrentGeography {
  std::optional<std::string> standardized_name;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> country_code;
  bool locality_verified = false;
  bool operator==(const CurrentGeography&) const = default;
};

// One proposal of the gazetteer for a place, tied to the row it was computed from by
// `version`.
struct Resolution {
  std::int64_t id = 0;
  std::string original;
  std::optional<std::string> standardized;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> country_code;
  bool verified = false;
  std::string note;
  bool online = false;  // values taken from an online search rather than the gazetteer
  CurrentGeography current;
  std::string version;
  bool replace_location = false;
  bool operator==(const Resolution&) const = default;
};

inline constexpr std::string_view PROPOSALS_CHANGED =
    "Place proposals changed. Preview again before applying.";

// The proposal for every place, by name without regard to case. Reads only.
Result<std::vector<Resolution>> preview(Store& store);
// "Resolve All Place Names": writes the accepted proposals after checking them against a
// fresh preview; any mismatch refuses the whole batch with PROPOSALS_CHANGED.
Result<void> resolve(Store& store, std::span<const Resolution> rows);

// The version token of a row image: SipHash-1-3 (keys 0) of its compact JSON and one 0xFF byte,
// as 16 lower-case hex digits.
std::string version_token(const RowImage& row);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const Merge& merge);
// The rows of the usage of several places: "certainty" comes after "fact_place".
void append_json(std::string& out, const UsageRow& row);
// A coordinate that is not finite is written as null.
void append_json(std::string& out, const CurrentGeography& current);
void append_json(std::string& out, const Resolution& resolution);

// `locality_verified` is required, the rest optional.
kvr_core::json::Result<CurrentGeography> read_current_geography(const kvr_core::json::Value& value);
// `id`, `original`, `verified`, `note`, `current` and `version` are required; `online` and
// `replace_location` default to false and refuse null; the proposal's values are optional.
kvr_core::json::Result<Resolution> read_resolution(const kvr_core::json::Value& value);

}  // namespace kvr_store::places

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::places::Resolution> {
  Result<kvr_store::places::Resolution> operator()(const Value& v) const {
    return kvr_store::places::read_resolution(v);
  }
};
}  // namespace kvr_core::json
