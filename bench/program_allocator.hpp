// The benchmarks of reading and importing run with the allocator settings the program makes
// at its start, made here before `main` as the program makes them before its threads.
#pragma once

#include "run/allocator.hpp"

namespace kvr_bench {

inline const bool program_allocator = (kivora_app::run::settle_allocator(), true);

}  // namespace kvr_bench
