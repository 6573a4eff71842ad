// The JSON forms of the tree tools' shared records.
#include "kvr_store/tools.hpp"

#include "kvr_core/json_writer.hpp"

namespace kvr_store::tools {

namespace json = kvr_core::json;

// The enumerator's number is the index into the names, so both must keep the same order.
// read_replace_field uses the same list, so what is written here reads back as the same field.
void append_json(std::string& out, ReplaceField field) {
  json::append_string(out, REPLACE_FIELD_NAMES[static_cast<std::size_t>(field)]);
}

void append_json(std::string& out, const ReplaceMatch& match) {
  json::ObjectWriter(out)
      .field("field", match.field)
      .field("field_label", match.field_label)
      .field("id", match.id)
      .field("record", match.record)
      .field("person_id", match.person_id)
      .field("before", match.before)
      .field("after", match.after);
}

json::Result<ReplaceField> read_replace_field(const json::Value& value) {
  return json::read_variant<ReplaceField>(value, REPLACE_FIELD_NAMES);
}

// The reader is static, so it is built once, on the first call. Both members are required: a key
// without its field or id fails instead of taking a default.
json::Result<ReplaceKey> read_replace_key(const json::Value& value) {
  static const auto reader = json::record<ReplaceKey>(
      "struct ReplaceKey", json::required("field", &ReplaceKey::field, read_replace_field),
      json::required("id", &ReplaceKey::id));
  return reader(value);
}

}  // namespace kvr_store::tools
