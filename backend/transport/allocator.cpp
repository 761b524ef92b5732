#include "transport/allocator.h"

#include <malloc.h>

namespace journaling_app::transport {

void keep_large_blocks_in_heap() {
  // Blocks below 64 MiB come from the heap and are reused; up to 256 MiB of free heap top is kept.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_ARENA_MAX, 1);
}

void release_free_heap() {
  malloc_trim(0);
}

}  // namespace journaling_app::transport
