/*
 * Keeps the set of seen hashes by linear probing in a table whose size is a power of two, so that
 * a mask can wrap the index.
 */
#include "date_lines.hpp"

#include <algorithm>
#include <utility>

namespace kvr_gedcom {

bool DateLines::first_time(std::size_t hash) {
  hash |= 1;  // never 0, which marks an empty slot
  // Grows once 192 of 256 slots are used, so a probe always meets an empty slot; the empty first
  // table grows here too, before its size is used for the mask.
  if (4 * (used_ + 1) > 3 * seen_.size()) grow();
  const std::size_t mask = seen_.size() - 1;
  for (std::size_t i = hash >> 7 & mask;; i = (i + 1) & mask) {
    if (seen_[i] == hash) return false;
    if (seen_[i] == 0) {
      seen_[i] = hash;
      ++used_;
      return true;
    }
  }
}

void DateLines::grow() {
  std::vector<std::size_t> old =
      std::exchange(seen_, std::vector<std::size_t>(std::max<std::size_t>(256, 2 * seen_.size())));
  const std::size_t mask = seen_.size() - 1;
  for (std::size_t hash : old) {
    if (hash == 0) continue;
    std::size_t i = hash >> 7 & mask;
    while (seen_[i] != 0) i = (i + 1) & mask;
    seen_[i] = hash;
  }
}

}  // namespace kvr_gedcom
