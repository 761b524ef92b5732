/*
 * Sizes the pool at two workers per hardware thread and at least 8, even when the thread count is
 * unknown and reads 0.
 */
#include "ipc/worker_pool.h"

#include <algorithm>
#include <thread>

namespace journaling_app::ipc {

std::size_t WorkerPool::default_size() {
  return std::max<std::size_t>(8, 2 * std::size_t{std::thread::hardware_concurrency()});
}

}  // namespace journaling_app::ipc
