// Joining a line's value with its continuation lines, for every form of a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvr_gedcom::detail {

// "@@" at the start of a line's value is GEDCOM's escape for a text that begins with "@".
inline void append_unescaped(std::string& text, const std::optional<std::string_view>& value) {
  if (!value) return;
  std::string_view own = *value;
  if (own.starts_with("@@")) own.remove_prefix(1);
  text += own;
}

// The value joined with the CONC (no separator) and CONT (a line feed) children; absent when
// the joined text is empty.
template <typename Children, typename TagOf, typename ValueOf>
std::optional<std::string> joined_text(const std::optional<std::string_view>& value,
                                       const Children& children, TagOf tag_of, ValueOf value_of) {
  std::string text;
  append_unescaped(text, value);
  for (const auto& child : children) {
    const std::string_view tag = tag_of(child);
    if (tag == "CONC") {
      // A CONC piece continues a line in the middle; its at signs are the text's own.
      if (auto piece = value_of(child)) text += *piece;
    } else if (tag == "CONT") {
      text += '\n';
      append_unescaped(text, value_of(child));
    }
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace kvr_gedcom::detail
