// Splitting GEDCOM text into lines, shared by the character-set sniffing and the parser.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvr_gedcom::detail {

// Calls `each(line)` for every line of `text`, without its line end. A line ends at LF, CR LF
// or a lone CR: files of older programs end their lines with CR alone, and reading them as one
// line would lose the whole file. The last line counts without a line end; empty text has none.
template <typename F>
void for_each_line(std::string_view text, F&& each) {
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    // A plain loop: find_first_of searches the set once for every character.
    std::size_t end = pos;
    while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
    each(text.substr(pos, end - pos));
    if (end == size) return;
    pos = end + ((text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace kvr_gedcom::detail
