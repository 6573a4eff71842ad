#include "commands/task_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

namespace {

using kivora_app::CommandThreads;

TEST(CommandThreads, EachWindowRunsItsTasksInOrder) {
  std::vector<int> main_order;
  std::vector<int> tree_order;
  {
    CommandThreads threads;
    for (int i = 0; i < 100; ++i) {
      threads.post("main", [&main_order, i] { main_order.push_back(i); });
      threads.post("tree-1", [&tree_order, i] { tree_order.push_back(i); });
    }
  }  // every posted task runs before the threads end
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(main_order, expected);
  EXPECT_EQ(tree_order, expected);
}

TEST(CommandThreads, ASlowWindowDoesNotHoldUpAnother) {
  CommandThreads threads;
  std::promise<void> release;
  auto released = release.get_future().share();
  threads.post("main", [released] { released.wait(); });
  std::promise<void> other;
  threads.post("tree-1", [&other] { other.set_value(); });
  EXPECT_EQ(other.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
  threads.release("main").reset();
}

// The window's queue leaves the table at once; its posted tasks still run when it ends, and a
// later post for the same label starts a new thread.
TEST(CommandThreads, AReleasedQueueRunsWhatWasPostedWhenItEnds) {
  CommandThreads threads;
  std::atomic<int> ran = 0;
  for (int i = 0; i < 10; ++i) threads.post("main", [&ran] { ++ran; });
  auto queue = threads.release("main");
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(threads.release("main"), nullptr);
  queue.reset();
  EXPECT_EQ(ran, 10);
  std::promise<void> again;
  threads.post("main", [&again] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
