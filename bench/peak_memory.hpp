// The peak resident memory a benchmark reports beside its times.
#pragma once

#include <sys/resource.h>

namespace kvr_bench {

// The process's peak resident memory so far, in bytes.
inline double peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024;  // ru_maxrss is in KiB on Linux
}

}  // namespace kvr_bench
