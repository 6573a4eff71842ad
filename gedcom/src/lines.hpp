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
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      each(text.substr(pos));
      return;
    }
    each(text.substr(pos, end - pos));
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace kvr_gedcom::detail
