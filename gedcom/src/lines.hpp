// Splitting GEDCOM text into lines, shared by the character-set sniffing and the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvr_gedcom::detail {

// The lines of a text one at a time, without their line ends. A line ends at LF, CR LF or a
// lone CR: files of older programs end their lines with CR alone, and reading them as one line
// would lose the whole file. The last line counts without a line end; empty text has none.
class LineCursor {
 public:
  // `line_before` is the number of the line before the text, for a text that is part of a file.
  explicit LineCursor(std::string_view text, std::uint64_t line_before = 0)
      : text_(text), has_cr_(text.find('\r') != std::string_view::npos), number_(line_before) {}

  bool next(std::string_view& line) {
    const std::size_t size = text_.size();
    if (pos_ >= size) return false;
    std::size_t end = pos_;
    if (!has_cr_) {
      // Most texts end their lines with LF alone: one fast search for it.
      end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = size;
    } else {
      // A plain loop: find_first_of searches the set once for every character.
      while (end < size && text_[end] != '\n' && text_[end] != '\r') ++end;
    }
    line = text_.substr(pos_, end - pos_);
    start_ = pos_;
    ++number_;
    if (end == size) {
      pos_ = size;
    } else {
      pos_ = end + ((text_[end] == '\r' && end + 1 < size && text_[end + 1] == '\n') ? 2 : 1);
    }
    return true;
  }

  // The number of the line `next` gave last, from 1.
  std::uint64_t number() const { return number_; }
  // Where in the text the line `next` gave last begins.
  std::size_t start() const { return start_; }

 private:
  std::string_view text_;
  bool has_cr_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
  std::uint64_t number_ = 0;
};

// Calls `each(line)` for every line of `text`.
template <typename F>
void for_each_line(std::string_view text, F&& each) {
  LineCursor cursor(text);
  std::string_view line;
  while (cursor.next(line)) each(line);
}

}  // namespace kvr_gedcom::detail
