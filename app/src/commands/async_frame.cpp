#include "commands/async_frame.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace kivora_app::async_frame {

namespace {

// A long-running command yields the processor to the window: without a GPU the window draws on
// the processor, and a merge or an import taking a core from it shows as late frames. Linux
// keeps the nice value for each thread, so this lowers the calling worker alone, and the
// threads it starts (the store's writer) inherit it. Should the system refuse, the command
// merely runs at the window's priority.
void yield_to_the_window() {
  const auto self = static_cast<id_t>(::gettid());
  (void)::setpriority(PRIO_PROCESS, self, ::getpriority(PRIO_PROCESS, self) + WORKER_NICENESS);
}

}  // namespace

AsyncPool::AsyncPool(std::size_t max_workers) : max_workers_(max_workers) {}

AsyncPool::~AsyncPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void AsyncPool::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // Each queued task claims one idle worker; a worker being started counts as idle.
    if (idle_ < tasks_.size() && threads_.size() < max_workers_) {
      ++idle_;
      threads_.emplace_back([this] { work(); });
    }
  }
  ready_.notify_one();
}

std::size_t AsyncPool::workers() {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void AsyncPool::work() {
  yield_to_the_window();
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    --idle_;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
    ++idle_;
  }
}

AsyncPool& runtime() {
  static auto* pool = new AsyncPool();
  return *pool;
}

}  // namespace kivora_app::async_frame
