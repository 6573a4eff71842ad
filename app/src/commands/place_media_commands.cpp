/*
 * Turns the replies of the place and media commands into JSON text. Each record has a constexpr
 * table that pairs a key with a member pointer, and its append_json overload hands the record to
 * that table. The overloads are what lets reply_json write these records without building a JSON
 * tree first.
 */
#include "commands/place_media_commands.hpp"

#include "kvr_core/json_writer.hpp"

namespace kivora_app::commands {

namespace json = kvr_core::json;

// The quoted keys are the contract with the view: renaming a member leaves the JSON as it was,
// while changing a string here changes the reply.
constexpr auto PLACE_CHECK_FIELDS = json::record<PlaceCheck>(
    "struct PlaceCheck", json::field("normalized", &PlaceCheck::normalized),
    json::field("country_code", &PlaceCheck::country_code),
    json::field("error", &PlaceCheck::error));

void append_json(std::string& out, const PlaceCheck& check) {
  PLACE_CHECK_FIELDS.write(out, check);
}

constexpr auto PLACE_SUGGESTION_FIELDS = json::record<PlaceSuggestion>(
    "struct PlaceSuggestion", json::field("name", &PlaceSuggestion::name),
    json::field("source", &PlaceSuggestion::source), json::field("id", &PlaceSuggestion::id),
    json::field("country_code", &PlaceSuggestion::country_code));

void append_json(std::string& out, const PlaceSuggestion& suggestion) {
  PLACE_SUGGESTION_FIELDS.write(out, suggestion);
}

constexpr auto MEDIA_RECORD_FIELDS = json::record<MediaRecord>(
    "struct MediaRecord", json::field("id", &MediaRecord::id),
    json::field("file_name", &MediaRecord::file_name),
    json::field("caption", &MediaRecord::caption), json::field("guid", &MediaRecord::guid),
    json::field("exists", &MediaRecord::exists), json::field("size", &MediaRecord::size),
    json::field("sha256", &MediaRecord::sha256),
    json::field("duplicate_of", &MediaRecord::duplicate_of),
    json::field("portrait", &MediaRecord::portrait));

void append_json(std::string& out, const MediaRecord& record) {
  MEDIA_RECORD_FIELDS.write(out, record);
}

}  // namespace kivora_app::commands
