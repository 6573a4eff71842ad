/*
 * Posted tasks pass through one deque under a mutex: `post` appends and wakes a thread, `work`
 * takes the front and runs it with the mutex free.
 */
#include "commands/task_queue.hpp"

#include <utility>

namespace kivora_app {

TaskQueue::TaskQueue(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskQueue::~TaskQueue() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a thread about to sleep cannot miss the wake-up.
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskQueue::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskQueue::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // An empty deque here means stopping; while tasks remain, threads keep running them.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void CommandThreads::post(std::string_view label, Task task) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  if (found == queues_.end()) {
    found = queues_.emplace(std::string(label), std::make_unique<TaskQueue>(1)).first;
  }
  found->second->post(std::move(task));
}

std::unique_ptr<TaskQueue> CommandThreads::release(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto found = queues_.find(label);
  if (found == queues_.end()) return nullptr;
  // Handed out rather than destroyed here, since the join would hold up posts for the other
  // windows.
  std::unique_ptr<TaskQueue> queue = std::move(found->second);
  queues_.erase(found);
  return queue;
}

}  // namespace kivora_app
