// The threads a reading starts beside its own. A system short of threads refuses one
// (std::system_error); the reading then goes on with the threads it has, or on its own
// thread, rather than waiting for work that no thread will do.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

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

// Runs `work(i)` for every `i` below `count` side by side: the first on this thread, the others
// on threads of their own, or here after the first where the system refuses one. Throws the
// first of what the runs threw, once all have ended.
template <typename Work>
void run_side_by_side(std::size_t count, const Work& work) {
  std::vector<std::exception_ptr> failures(count);
  auto run = [&](std::size_t i) {
    try {
      work(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::jthread> threads(count);
  for (std::size_t i = 1; i < count; ++i) threads[i] = start_thread([&run, i] { run(i); });
  if (count > 0) run(0);
  for (std::size_t i = 1; i < count; ++i) {
    if (threads[i].joinable()) {
      threads[i].join();
    } else {
      run(i);
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Test-only: the starts after the first `allowed` from now are refused as a system out of
// threads refuses them. Inert until a test sets it; `allow_thread_starts` ends it.
void refuse_thread_starts_after(std::size_t allowed);
void allow_thread_starts();

}  // namespace kvr_gedcom::detail
