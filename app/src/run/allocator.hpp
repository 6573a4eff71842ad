// The C library's allocator as the program runs it, set once at the start of the process
// before any thread exists.
#pragma once

namespace kivora_app::run {

// Fixes the sizes above which glibc maps a block of its own and hands the free end of a heap
// back to the system (8 MiB and 1 MiB). Left to itself it raises both each time a large block
// is freed (up to 32 and 64 MiB): a large import frees many (growing tables, read texts),
// after which the heaps of its reading threads kept tens of megabytes they no longer used,
// beside the room the import took for its rows.
void settle_allocator();

}  // namespace kivora_app::run
