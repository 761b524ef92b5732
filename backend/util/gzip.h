#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::util {

// One gzip member, deflate level 6, header 1F 8B 08 00 00000000 00 FF (no name, mtime 0, OS
// unknown), so the same input always gives the same bytes.
Result<std::vector<std::uint8_t>> gzip_compress(std::string_view data);

// Reads one gzip member to its end (anything after it is ignored) and verifies its checksum and
// length. Errors: "invalid gzip header", "corrupt gzip stream does not have a matching checksum",
// "unexpected end of file", or zlib's own text for other damage.
Result<std::string> gzip_decompress(std::span<const std::uint8_t> data);

}  // namespace journaling_app::util
