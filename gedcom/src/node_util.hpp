// Small lookups over a line's children that every record reader shares.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "line_tree.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom::detail {

// Whether `tag` is one of `tags`. The first letters are compared before the rest: most tags
// of a list have the same length, and comparing them whole would mean a call each.
inline bool tag_in(std::span<const std::string_view> tags, std::string_view tag) {
  for (std::string_view each : tags) {
    if (each.size() == tag.size() && (tag.empty() || each[0] == tag[0]) && each == tag) {
      return true;
    }
  }
  return false;
}

inline std::optional<LineRef> first_child(LineRef node, std::string_view tag) {
  for (LineRef child : node.children()) {
    if (child.tag() == tag) return child;
  }
  return std::nullopt;
}

// The joined text of the first child with `tag`.
inline OptionalText first_text(LineRef node, std::string_view tag) {
  auto child = first_child(node, tag);
  return child ? child->text_value() : std::nullopt;
}

// A cross-reference without the at signs around it.
inline std::string_view strip_at(std::string_view text) {
  std::size_t start = text.find_first_not_of('@');
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of('@');
  return text.substr(start, end - start + 1);
}

inline std::string_view xref_of(const std::optional<std::string_view>& text) {
  return text ? strip_at(*text) : std::string_view();
}

// The line's value as a cross-reference, sharing storage with the tree's equal texts.
inline Text pointer_of(LineRef line) { return line.share(xref_of(line.value())); }

// A value that points at a record: "@X@" with no other at sign. Any other value is text,
// "@N1@ is how the clerk wrote it" and the "@@" that escapes a leading at sign included.
inline bool is_pointer(const std::optional<std::string_view>& value) {
  return value && kvr_gedcom::is_pointer(*value);
}

// A FAMC or SOUR line with GEDCOM 7.0's pointer to nothing, or with lines below it but no
// value as 5.5.1 writes that: no record is behind it, so it is kept as it stands for the next
// export instead of being read as a family or citation.
inline bool points_to_void(LineRef line) {
  return (line.tag() == "FAMC" || line.tag() == "SOUR") &&
         (line.value() ? *line.value() == "@VOID@" : line.has_children());
}

// Whether the node's first "_KVR_PRIVATE" line says "Y".
inline bool marked_private(LineRef node) {
  auto mark = first_child(node, "_KVR_PRIVATE");
  return mark && mark->value() == "Y";
}

}  // namespace kvr_gedcom::detail
