// Id lists as the tools' images and refreshes take them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kvr_store {

// Ascending and without repeats.
inline std::vector<std::int64_t> sorted_unique(std::vector<std::int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace kvr_store
