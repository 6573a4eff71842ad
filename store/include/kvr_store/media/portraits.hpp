// A person's portrait: the one media link of the person flagged as such. Setting and removing
// it as an undoable edit, the importer's default choice, the portraits of many people for the
// views, and the picture test of a file name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::portraits {

inline constexpr std::array<std::string_view, 6> PICTURE_EXTENSIONS = {"jpg", "jpeg", "png",
                                                                       "gif", "bmp",  "webp"};

struct PersonPortrait {
  std::int64_t person_id = 0;
  std::int64_t media_id = 0;
  std::string file_name;
  std::string guid;
  std::string edits;        // the item's crop and rotation JSON, as stored
  bool is_private = false;  // the item or the link is private; "private" in the JSON form
  bool operator==(const PersonPortrait&) const = default;
};

// True when the name, its ASCII letters folded to lower case, ends in "." and a picture
// extension.
bool is_image(std::string_view file_name);

// "Set portrait" with a media id (the item linked to the person when it is not yet), "Remove
// portrait" without one. Refused before anything is written for a missing person or item and
// for an item that is not a picture; no entry when nothing changed.
Result<void> set_portrait(Store& store, std::int64_t person_id,
                          std::optional<std::int64_t> media_id);

// Flags the person's first picture in link order as its portrait when it has none; the media
// id flagged, or none. Only for the importer's writes or an edit frame: no entry of its own.
Result<std::optional<std::int64_t>> assign_default(Store& store, std::int64_t person_id);

// The portrait of each listed person that has one, each person once in the order given;
// without `include_private`, a portrait whose item or link is private is left out.
Result<std::vector<PersonPortrait>> portraits_with(Store& store,
                                                   std::span<const std::int64_t> person_ids,
                                                   bool include_private);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const PersonPortrait& portrait);

}  // namespace kvr_store::portraits
