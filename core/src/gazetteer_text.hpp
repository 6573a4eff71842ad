// Text helpers shared by the gazetteer's index builder and its lookups.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvr_core::gazetteer::text {

// The pieces of `text` between separators, untouched (blank pieces included).
std::vector<std::string_view> split(std::string_view text, char separator);
// Calls `piece_fn` with each piece of `text` between separators, blank pieces included.
template <typename PieceFn>
void for_each_piece(std::string_view text, char separator, PieceFn piece_fn) {
  for (;;) {
    const std::size_t end = text.find(separator);
    piece_fn(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}
// The first fields of a TAB-separated line; text after a further TAB is ignored. Returns how
// many fields the line has, at most fields.size().
std::size_t split_fields(std::string_view line, std::span<std::string_view> fields);
// The comma-separated parts of a place text, trimmed of white space, blank ones dropped.
std::vector<std::string_view> place_parts(std::string_view place);
// The text before the first comma (the place's own name in a label).
std::string_view before_comma(std::string_view label);

// Calls `line_fn` with each line of a table text that is neither empty nor a comment; a CR
// before the LF is removed.
template <typename LineFn>
void for_each_table_line(std::string_view table, LineFn line_fn) {
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    line_fn(line);
  }
}

}  // namespace kvr_core::gazetteer::text
