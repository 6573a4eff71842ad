// The tree tools' shared records and small filters: one match of find and replace, the user's
// choice among matches, and the character filter that turns a fact name into the body of a
// custom tag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"

namespace kvr_store::tools {

// The kinds of text field that find and replace searches, in the order it searches and
// reports them.
enum class ReplaceField : std::uint8_t { Given, Surname, Place, Description, Note, SourceTitle };
inline constexpr std::array<std::string_view, 6> REPLACE_FIELD_NAMES = {
    "given", "surname", "place", "description", "note", "source_title"};

// One field value that find and replace would change.
struct ReplaceMatch {
  ReplaceField field = ReplaceField::Given;
  std::string field_label;
  std::int64_t id = 0;  // the row id in the field's table
  std::string record;   // what the row belongs to
  std::optional<std::int64_t> person_id;
  std::string before;
  std::string after;
  bool operator==(const ReplaceMatch&) const = default;
};

// The user's choice of one match: the field and the row id must both be equal.
struct ReplaceKey {
  ReplaceField field = ReplaceField::Given;
  std::int64_t id = 0;
  bool operator==(const ReplaceKey&) const = default;
};

// The text's ASCII letters and digits in order, small letters made capital, at most `count`
// of them; everything else (accented letters included) is dropped, not transliterated.
std::string tag_chars(std::string_view text, std::size_t count);

// The matches that stay, in their order: every match without a key list, else those chosen by
// one of the keys. An empty key list keeps nothing.
std::vector<ReplaceMatch> select_matches(std::vector<ReplaceMatch> matches,
                                         const std::optional<std::vector<ReplaceKey>>& chosen);

// --- JSON forms -----------------------------------------------------------------------------

// A field as its spelling in REPLACE_FIELD_NAMES.
void append_json(std::string& out, ReplaceField field);
void append_json(std::string& out, const ReplaceMatch& match);
kvr_core::json::Result<ReplaceField> read_replace_field(const kvr_core::json::Value& value);
// `field` and `id` are required, `field` named first when both are missing.
kvr_core::json::Result<ReplaceKey> read_replace_key(const kvr_core::json::Value& value);

}  // namespace kvr_store::tools

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::tools::ReplaceField> {
  Result<kvr_store::tools::ReplaceField> operator()(const Value& v) const {
    return kvr_store::tools::read_replace_field(v);
  }
};
template <>
struct DefaultReader<kvr_store::tools::ReplaceKey> {
  Result<kvr_store::tools::ReplaceKey> operator()(const Value& v) const {
    return kvr_store::tools::read_replace_key(v);
  }
};
}  // namespace kvr_core::json
