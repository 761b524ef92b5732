#pragma once

namespace journaling_app::util {

// Keeps large freed blocks in the heap instead of handing them back to the system. A search answer
// of a long journal is tens of megabytes; with glibc's defaults every search maps and faults in
// those pages anew, which costs more than the reading itself. Call once, first thing in main.
void keep_large_blocks_in_heap();

}  // namespace journaling_app::util
