#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace journaling_app::util {

// Work taken in the order it came, at most `width` at once: posted tasks run on the queue's own
// threads, a synchronous submission runs on the thread that submits it once its turn has come.
// The command workers are one (many threads, posts), the cloud bridge's serial queue another (no
// thread, one submission at a time) and its folder service's thread a third.
class TaskQueue {
 public:
  // `threads` of its own run posted tasks; `width` (at least 1) entries run at once.
  TaskQueue(std::size_t threads, std::size_t width);
  ~TaskQueue();  // runs what is queued, then joins
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Needs a thread of the queue's own.
  void post(std::move_only_function<void()> task);

  // Runs `job` here once every entry queued before it has started and a place is free; the caller
  // waits for its turn, not on another thread.
  template <typename Job>
  auto sync(Job&& job) {
    Turn turn(*this);
    return std::forward<Job>(job)();
  }

  std::size_t threads() const { return threads_.size(); }

 private:
  // Each waiter sleeps on a condition of its own, so whoever hands work on wakes exactly the one it
  // hands it to. Idle threads wake last-asleep first: its core is the likeliest to be awake and its
  // caches warm. Waking whichever of many sleepers a shared condition picks cost tens of
  // microseconds a task on a loaded machine.
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;
  };
  // A task for the queue's threads, or the turn of a caller of sync().
  struct Entry {
    std::move_only_function<void()> task;
    Sleeper* caller = nullptr;
  };

  class Turn {
   public:
    explicit Turn(TaskQueue& queue);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    TaskQueue& queue_;
  };

  // With the lock held: starts what may start now and answers whom to wake once it is released.
  Sleeper* hand_on();
  void run(Sleeper& self);

  const std::size_t width_;
  std::mutex mutex_;
  std::deque<Entry> queue_;
  std::size_t running_ = 0;
  std::vector<Sleeper*> idle_;  // the queue's threads asleep, the latest last
  bool stopping_ = false;
  std::vector<std::unique_ptr<Sleeper>> sleepers_;  // one per thread; they outlive the threads
  std::vector<std::thread> threads_;
};

}  // namespace journaling_app::util
