// The runtime of the long-running commands: a pool of worker threads on which a command runs
// after the dispatcher has handed it over, so that neither the GTK main thread nor the calling
// window's command thread waits for it.
//
// The pool is made on first use. A task may block its worker for as long as it likes (a whole
// GEDCOM import, a native dialog waiting for the user), so the pool starts another worker
// whenever a task arrives and every worker is busy, up to a fixed number of threads; past that,
// tasks wait for a worker in the order they came. Workers run at a lower priority than the
// threads that spawn them, so that the window's drawing wins the processor over the commands.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/task_queue.hpp"

namespace kivora_app::async_frame {

inline constexpr std::size_t MAX_WORKERS = 64;
// How much nicer than its spawner a worker runs (the nice value, at most 19 in all).
inline constexpr int WORKER_NICENESS = 10;

class AsyncPool {
 public:
  explicit AsyncPool(std::size_t max_workers = MAX_WORKERS);
  // Runs what was spawned, then joins the workers.
  ~AsyncPool();
  AsyncPool(const AsyncPool&) = delete;
  AsyncPool& operator=(const AsyncPool&) = delete;

  // Queues the task and returns at once; nobody waits for it. A task must not throw.
  void spawn(Task task);
  // The number of workers started so far.
  std::size_t workers();

 private:
  void work();

  std::size_t max_workers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The program's pool, made on the first call and kept until the process ends, so that a command
// still running when the last window closes is never joined from the exit path.
AsyncPool& runtime();

}  // namespace kivora_app::async_frame
