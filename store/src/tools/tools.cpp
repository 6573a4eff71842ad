// The JSON forms of the tree tools' shared records.
#include "kvr_store/tools/tools.hpp"

#include "kvr_core/json_writer.hpp"

namespace kvr_store::tools {

namespace json = kvr_core::json;

// The enum value is the index into the names, so REPLACE_FIELD_NAMES must keep the enumerators'
// order and hold a name for each of them.
void append_json(std::string& out, ReplaceField field) {
  json::append_string(out, REPLACE_FIELD_NAMES[static_cast<std::size_t>(field)]);
}

// The JSON keys are given as strings, so renaming a member leaves the JSON form as it is.
constexpr auto REPLACE_MATCH_FIELDS = json::record<ReplaceMatch>(
    "struct ReplaceMatch", json::field("field", &ReplaceMatch::field),
    json::field("field_label", &ReplaceMatch::field_label), json::field("id", &ReplaceMatch::id),
    json::field("record", &ReplaceMatch::record),
    json::field("person_id", &ReplaceMatch::person_id),
    json::field("before", &ReplaceMatch::before), json::field("after", &ReplaceMatch::after));

void append_json(std::string& out, const ReplaceMatch& match) {
  REPLACE_MATCH_FIELDS.write(out, match);
}

json::Result<ReplaceField> read_replace_field(const json::Value& value) {
  return json::read_variant<ReplaceField>(value, REPLACE_FIELD_NAMES);
}

// Both keys are required, since a row id means nothing without the field it belongs to. The reader
// is built on the first call and kept for later ones.
json::Result<ReplaceKey> read_replace_key(const json::Value& value) {
  static const auto reader = json::record<ReplaceKey>(
      "struct ReplaceKey", json::required("field", &ReplaceKey::field, read_replace_field),
      json::required("id", &ReplaceKey::id));
  return reader(value);
}

}  // namespace kvr_store::tools
