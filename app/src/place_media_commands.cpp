/*
 * Appends the results of place checks, place suggestions and media records to a string as JSON
 * objects. The keys are spelled out as literals, apart from the member names, so renaming a member
 * leaves the JSON as it is, while changing a literal changes what the receiver must look for.
 */
#include "kivora_app/place_media_commands.hpp"

#include "kvr_core/json_writer.hpp"

namespace kivora_app::commands {

namespace json = kvr_core::json;

void append_json(std::string& out, const PlaceCheck& check) {
  json::ObjectWriter(out)
      .field("normalized", check.normalized)
      .field("country_code", check.country_code)
      .field("error", check.error);
}

void append_json(std::string& out, const PlaceSuggestion& suggestion) {
  json::ObjectWriter(out)
      .field("name", suggestion.name)
      .field("source", suggestion.source)
      .field("id", suggestion.id)
      .field("country_code", suggestion.country_code);
}

void append_json(std::string& out, const MediaRecord& record) {
  json::ObjectWriter(out)
      .field("id", record.id)
      .field("file_name", record.file_name)
      .field("caption", record.caption)
      .field("guid", record.guid)
      .field("exists", record.exists)
      .field("size", record.size)
      .field("sha256", record.sha256)
      .field("duplicate_of", record.duplicate_of)
      .field("portrait", record.portrait);
}

}  // namespace kivora_app::commands
