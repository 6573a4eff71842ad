// The replies of the tree's place and media commands: the check of a typed place, the
// type-ahead suggestions for one, and a media item attached to a record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kivora_app::commands {

// A typed place read as its jurisdiction parts, or the message that refuses it.
struct PlaceCheck {
  std::optional<std::string> normalized;  // the parts joined by ", "
  std::optional<std::string> country_code;
  std::optional<std::string> error;
  bool operator==(const PlaceCheck&) const = default;
};

// One suggestion: a place of the tree ("tree", with its id) or a country of the gazetteer
// ("gazetteer", no id).
struct PlaceSuggestion {
  std::string name;
  std::string source;
  std::optional<std::int64_t> id;
  std::optional<std::string> country_code;
  bool operator==(const PlaceSuggestion&) const = default;
};

// A media item attached to a record, or the one just added; the hash and duplicate are known
// only when adding.
struct MediaRecord {
  std::int64_t id = 0;
  std::string file_name;
  std::optional<std::string> caption;
  std::string guid;
  bool exists = false;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
  std::optional<std::int64_t> duplicate_of;
  bool portrait = false;
  bool operator==(const MediaRecord&) const = default;
};

void append_json(std::string& out, const PlaceCheck& check);
void append_json(std::string& out, const PlaceSuggestion& suggestion);
void append_json(std::string& out, const MediaRecord& record);

}  // namespace kivora_app::commands
