// Find and replace across the tree's names, places, fact descriptions, notes and source titles,
// as a preview that writes nothing and an apply that writes the chosen matches as one undoable
// edit; and the row images that this and the other tree tools build their edits from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_store/history/history.hpp"
#include "kvr_store/tools/tools.hpp"

namespace kvr_store::tools {

// The request, the same for preview and apply.
struct FindReplace {
  std::string find;  // used exactly as entered, not trimmed
  std::string replace;
  bool match_case = false;
  bool whole_word = false;           // no letter or digit may stand before or after an occurrence
  std::vector<ReplaceField> fields;  // order and repetitions do not matter
  bool operator==(const FindReplace&) const = default;
};

// `find` and `fields` are required; `replace` defaults to "" and the switches to false (null is
// refused for them).
kvr_core::json::Result<FindReplace> read_find_replace(const kvr_core::json::Value& value);

// The rows an apply writes, each list ascending without repeats: name rows (given names and
// surnames together), the people of those names, places, facts, notes and sources.
struct ReplaceIds {
  std::vector<std::int64_t> names, people, places, facts, notes, sources;
};

// The text with every occurrence of `find` replaced, leftmost first and never overlapping, or
// none when nothing was replaced. Characters compare one by one: equal when identical or,
// without `match_case`, when their full lower-case mappings are equal, so an occurrence always
// covers as many characters as `find` has ("ss" never matches "ß").
std::optional<std::string> replace_text(std::string_view text, std::string_view find,
                                        std::string_view replace, bool match_case, bool whole_word);

// Every field value that would change, by field in the enumeration's order, then by row id.
Result<std::vector<ReplaceMatch>> find_replace_preview(Store& store, const FindReplace& request);

// Writes the matches of a preview taken now that the keys choose (all of them without a key
// list) as one undoable edit, and refreshes the cached columns of the people whose names
// change; the number of matches written, 0 without an edit when none is left. A place name or
// source title may not become blank, nor a place name that of another place.
Result<std::size_t> find_replace_apply(Store& store, const FindReplace& request,
                                       const std::optional<std::vector<ReplaceKey>>& chosen);

}  // namespace kvr_store::tools

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::tools::FindReplace> {
  Result<kvr_store::tools::FindReplace> operator()(const Value& v) const {
    return kvr_store::tools::read_find_replace(v);
  }
};
}  // namespace kvr_core::json
