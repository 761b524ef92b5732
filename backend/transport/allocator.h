#pragma once

namespace journaling_app::transport {

// Keeps large freed blocks in the heap instead of handing them back to the system. A search answer
// of a long journal is tens of megabytes; with glibc's defaults every search maps and faults in
// those pages anew, which costs more than the reading itself. All threads share the one heap, so
// that release_free_heap reaches every block (it cannot shrink other arenas' tops). Call once,
// first thing in main.
void keep_large_blocks_in_heap();

// Hands the heap's free memory back to the system, in every thread's arena: for a quiet moment
// after large reads, so that what they kept does not stay with the idle program.
void release_free_heap();

}  // namespace journaling_app::transport
