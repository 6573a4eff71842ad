// Turns an allocation failure into the work's own failure: a file too large for the memory at
// hand fails its import with a sentence instead of ending the program.
#pragma once

#include <new>
#include <string_view>

namespace kvr_migrate::detail {

// What the user reads when an import runs out of memory.
inline constexpr std::string_view OUT_OF_MEMORY = "not enough memory to import this file";

// The result of `work()`, or `failure()` when an allocation inside it fails.
template <typename Work, typename Failure>
auto unless_out_of_memory(Work&& work, Failure&& failure) -> decltype(work()) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return failure();
  }
}

}  // namespace kvr_migrate::detail
