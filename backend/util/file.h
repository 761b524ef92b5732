#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/result.h"

namespace journaling_app::util {

// The whole file. The error text is the system's (strerror), its code the errno.
Result<std::vector<std::uint8_t>> read_file(const std::string& path);

// The whole file, which must be a regular file (links followed) of at most `max_bytes`: a device,
// FIFO or socket could block the reader or never end. Errors: the system's text, "not a regular
// file", or "larger than <n> MiB" (or "<n> bytes").
Result<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                    std::uint64_t max_bytes);

// Writes `bytes` as the whole file: to a temp file beside it, then renamed over it, so a failure
// never leaves half a file or destroys the previous one. The file gets `mode` (owner-only by
// default). The error text is the system's, its code the errno.
Result<void> write_file_atomic(const std::string& path, std::span<const std::uint8_t> bytes,
                               mode_t mode = 0600);

}  // namespace journaling_app::util
