// The DATE lines a writer has decided, kept for the date texts it meets more than once: a tree
// repeats many of its dates and reading one costs more than writing its line, but in a file
// whose dates are mostly distinct a table of every text would cost more than it saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/string_map.hpp"

namespace kvr_gedcom {

// The value of a DATE line and, in GEDCOM 7.0, the PHRASE below it of a date 7.0 cannot say.
struct DateLine {
  std::string value;
  std::optional<std::string> phrase;
};

class DateLines {
 public:
  // The line of `text`: the kept one of an earlier equal text, else `make()`. A text met for
  // the first time is only marked as seen and its line left in `scratch`; the second time its
  // line is kept.
  template <typename Make>
  const DateLine& of(std::string_view text, DateLine& scratch, Make&& make) {
    if (first_time(kvr_core::StringHash{}(text))) {
      scratch = make();
      return scratch;
    }
    auto found = kept_.find(text);
    if (found == kept_.end()) found = kept_.emplace(std::string(text), make()).first;
    return found->second;
  }

 private:
  // Marks the hash seen; true when it was not. Two texts of one hash share the mark, and the
  // second then goes to the table: slower, never wrong.
  bool first_time(std::size_t hash);
  void grow();

  std::vector<std::size_t> seen_;  // open addressing; 0 marks an empty slot
  std::size_t used_ = 0;
  kvr_core::StringMap<DateLine> kept_;
};

}  // namespace kvr_gedcom
