// Threads that run posted work, so that no command runs on the GTK main thread.
//
// A `TaskQueue` runs its tasks on its own threads: with one thread, strictly in the order they
// were posted. `CommandThreads` gives every window a queue of one thread, so that each window's
// commands run in order while a slow command in one window never holds up another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kivora_app {

using Task = std::move_only_function<void()>;

class TaskQueue {
 public:
  explicit TaskQueue(std::size_t threads);
  // Runs what was posted, then joins the threads.
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  void post(Task task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class CommandThreads {
 public:
  // Runs `task` after every task posted before for the same window.
  void post(std::string_view label, Task task);
  // Takes the window's queue out, for a caller that must keep serving other work while the
  // queue's thread ends (its destruction joins it); none when the window has no thread.
  [[nodiscard]] std::unique_ptr<TaskQueue> release(std::string_view label);

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<TaskQueue>, std::less<>> queues_;
};

}  // namespace kivora_app
