#include "run/allocator.hpp"

#include <malloc.h>

namespace kivora_app::run {

namespace {

// Large enough that the growing lists and line buffers of ordinary work stay in the heaps,
// small enough that what a large task leaves free goes back within a megabyte.
constexpr int HAND_BACK_BYTES = 1 << 20;

}  // namespace

void settle_allocator() {
  // Advice only: a C library without these settings runs as before.
  (void)::mallopt(M_MMAP_THRESHOLD, HAND_BACK_BYTES);
  (void)::mallopt(M_TRIM_THRESHOLD, HAND_BACK_BYTES);
}

}  // namespace kivora_app::run
