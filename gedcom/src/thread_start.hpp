// The threads a reading starts beside its own. A system short of threads refuses one
// (std::system_error); the reading then goes on with the threads it has, or on its own
// thread, rather than waiting for work that no thread will do.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>

namespace kvr_gedcom::detail {

// Whether the next start is to be refused, as the test switch below asks; counts the start.
bool thread_start_refused();

// A thread running a copy of `work`; not joinable when the system refused it, and `work` is
// then still the caller's to run.
template <typename Work>
std::jthread start_thread(const Work& work) {
  if (thread_start_refused()) return {};
  try {
    return std::jthread(work);
  } catch (const std::system_error&) {
    return {};
  }
}

// Test-only: the starts after the first `allowed` from now are refused as a system out of
// threads refuses them. Inert until a test sets it; `allow_thread_starts` ends it.
void refuse_thread_starts_after(std::size_t allowed);
void allow_thread_starts();

}  // namespace kvr_gedcom::detail
