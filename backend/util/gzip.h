#pragma once

#include <cstdint>
#include <memory>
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

// Inflates one gzip member piece by piece, so that what it holds never needs to sit in memory
// whole. Errors are those of gzip_decompress.
class GzipReader {
 public:
  explicit GzipReader(std::span<const std::uint8_t> data);
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;
  ~GzipReader();

  // The next piece of the member's contents, at most 1 MiB, valid until the next call; empty once
  // the member has ended and its checksum and length were verified. After a failure every call
  // answers the same failure.
  Result<std::string_view> next();

  // Bytes inflated so far.
  std::uint64_t inflated() const;

 private:
  struct Inflater;  // zlib's stream and where the reader stands
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace journaling_app::util
