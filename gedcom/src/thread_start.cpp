/*
 * Counts thread starts against a limit set on demand, and reports those beyond it as refused.
 */
#include "thread_start.hpp"

#include <atomic>
#include <cstdint>

namespace kvr_gedcom::detail {

namespace {

constexpr std::size_t NO_LIMIT = SIZE_MAX;
std::atomic<std::size_t> allowed_starts = NO_LIMIT;
std::atomic<std::size_t> starts = 0;

}  // namespace

bool thread_start_refused() {
  if (allowed_starts.load(std::memory_order_relaxed) == NO_LIMIT) return false;
  // Compares the count before this start: with 2 allowed, 0 and 1 pass and 2 is refused.
  return starts.fetch_add(1, std::memory_order_relaxed) >= allowed_starts.load();
}

void refuse_thread_starts_after(std::size_t allowed) {
  starts = 0;
  allowed_starts = allowed;
}

void allow_thread_starts() { allowed_starts = NO_LIMIT; }

}  // namespace kvr_gedcom::detail
