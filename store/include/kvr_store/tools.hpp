// The tree tools' shared records and small filters: one match of find and replace, the user's
// choice among matches, and the character filter that turns a fact name into the body of a
// custom tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr_store::tools {

// The kinds of text field that find and replace searches, in the order it searches and
// reports them.
enum class ReplaceField : std::uint8_t { Given, Surname, Place, Description, Note, SourceTitle };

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

}  // namespace kvr_store::tools
