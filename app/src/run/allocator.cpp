#include "run/allocator.hpp"

#include <malloc.h>

namespace kivora_app::run {

namespace {

// A block from this size on is mapped on its own and goes back to the system when freed; the
// smaller tables that an export or a reading makes and drops again are reused in the heaps.
constexpr int MAPPED_BYTES = 8 << 20;
// Free room at a heap's end beyond this goes back to the system.
constexpr int KEPT_FREE_BYTES = 1 << 20;

}  // namespace

void settle_allocator() {
  // Advice only: a C library without these settings runs as before.
  (void)::mallopt(M_MMAP_THRESHOLD, MAPPED_BYTES);
  (void)::mallopt(M_TRIM_THRESHOLD, KEPT_FREE_BYTES);
}

}  // namespace kivora_app::run
