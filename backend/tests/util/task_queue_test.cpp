/*
 * Checks the queue's two ways in: sync runs a task on the calling thread and returns its result,
 * while post leaves it to the queue's own threads. The tasks record their order, their thread and
 * how many are inside at once. The results are compared once the threads are joined, the queue is
 * gone or a counter is full.
 */
#include "util/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace journaling_app::util {
namespace {

using namespace std::chrono_literals;

using testing::eventually;

TEST(TaskQueue, SyncRunsOnTheCallerOneAtATimeInArrivalOrder) {
  TaskQueue queue(0, 1);
  // Keeps the first turn occupied until all four callers have lined up behind it.
  std::promise<void> release_first;
  std::atomic<bool> first_running{false};
  std::thread first([&] {
    queue.sync([&] {
      first_running = true;
      release_first.get_future().wait();
    });
  });
  // Without this wait a later caller could take the turn before the first thread does.
  ASSERT_TRUE(eventually([&] { return first_running.load(); }));

  // Callers that come while the first holds its turn wait, and then go in the order they came.
  std::mutex mutex;
  std::vector<int> order;
  std::set<std::thread::id> ran_on;
  std::atomic<int> inside{0}, most_inside{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    // i is copied because the loop changes it while the thread is still waiting.
    callers.emplace_back([&, i] {
      const auto caller = std::this_thread::get_id();
      queue.sync([&] {
        const int now = ++inside;
        most_inside = std::max(most_inside.load(), now);
        // Stays inside long enough for an overlapping turn to show in most_inside.
        std::this_thread::sleep_for(2ms);
        std::lock_guard lock(mutex);
        order.push_back(i);
        if (std::this_thread::get_id() == caller) ran_on.insert(caller);
        --inside;
      });
    });
    std::this_thread::sleep_for(100ms);  // each is waiting before the next comes
  }
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  release_first.set_value();
  first.join();
  for (auto& t : callers) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ran_on.size(), 4u);  // each on its own caller's thread
  EXPECT_EQ(most_inside.load(), 1);
}

TEST(TaskQueue, ATurnThatThrowsStillHandsTheTurnOn) {
  TaskQueue queue(0, 1);
  EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
  // If the throw had kept the turn, this call would wait forever instead of returning 7.
  EXPECT_EQ(queue.sync([] { return 7; }), 7);
}

TEST(TaskQueue, PostedTasksRunOnTheQueuesThreadInOrder) {
  // Declared outside the block because the queue's destructor still runs tasks that write to them.
  // They need no lock: one thread writes, and they are read only after the queue is gone.
  std::vector<int> order;
  std::set<std::thread::id> threads;
  {
    TaskQueue queue(1, 1);
    for (int i = 0; i < 100; ++i)
      queue.post([&, i] {
        order.push_back(i);
        threads.insert(std::this_thread::get_id());
      });
  }  // the queue runs what it holds before it goes
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(TaskQueue, NoMoreThanTheWidthRunAtOnce) {
  constexpr int kThreads = 4;
  TaskQueue queue(kThreads, kThreads);
  std::atomic<int> inside{0}, most_inside{0}, finished{0};
  for (int i = 0; i < 40; ++i)
    queue.post([&] {
      const int now = ++inside;
      int seen = most_inside.load();
      // Raises the maximum without losing a higher one. If now is 3 and another task stores 4
      // first, the failed exchange loads 4 into seen and the loop ends.
      while (seen < now && !most_inside.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(2ms);
      --inside;
      // Counted last, so at 40 no task has a counter left to touch.
      ++finished;
    });
  ASSERT_TRUE(eventually([&] { return finished.load() == 40; }));
  // An upper bound only, since scheduling may keep all four from ever overlapping.
  EXPECT_LE(most_inside.load(), kThreads);
}

}  // namespace
}  // namespace journaling_app::util
