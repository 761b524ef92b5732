#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "cloud_bridge/cloud_service.h"
#include "cloud_bridge/errors.h"

namespace journaling_app::cloud_bridge {

template <typename T>
struct Outcome {
  std::optional<T> result;
  std::optional<Error> error;
};

// Starts one asynchronous cloud call and waits at most `timeout` for its completion; none when the
// time ran out. The boxes the completion fills are shared with it, so a completion that comes after
// the wait has given up still has them to write to, and touches nothing else of the waiter's.
template <typename T>
std::optional<Outcome<T>> wait_for_completion(std::chrono::milliseconds timeout,
                                              const std::function<void(Completion<T>)>& block) {
  struct Boxes {
    std::mutex mutex;
    std::condition_variable signalled;
    bool done = false;
    Outcome<T> outcome;
  };
  auto boxes = std::make_shared<Boxes>();
  block([boxes](std::optional<T> result, std::optional<Error> error) {
    {
      std::lock_guard lock(boxes->mutex);
      boxes->outcome = Outcome<T>{std::move(result), std::move(error)};
      boxes->done = true;
    }
    boxes->signalled.notify_one();
  });

  std::unique_lock lock(boxes->mutex);
  if (!boxes->signalled.wait_for(lock, timeout, [&] { return boxes->done; })) return std::nullopt;
  return std::move(boxes->outcome);
}

// The bounded wait every cloud call of a request goes through: its value, or the completion's
// error, `timeout`, or `unexpectedNilResult` when the completion brought neither.
template <typename T>
Result<T> perform_sync(std::chrono::milliseconds timeout,
                       const std::function<void(Completion<T>)>& block) {
  auto outcome = wait_for_completion<T>(timeout, block);
  if (!outcome) return fail(CloudKitBridgeError::timeout);
  if (outcome->error) return std::unexpected(std::move(*outcome->error));
  if (!outcome->result) return fail(CloudKitBridgeError::unexpectedNilResult);
  return std::move(*outcome->result);
}

}  // namespace journaling_app::cloud_bridge
