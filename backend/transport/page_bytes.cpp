/*
 * Moves byte buffers between processes in sealed memory files: one path packs an answer for the
 * page, another cuts a received file back into its arguments by their sizes.
 */
#include "transport/page_bytes.h"

#include <limits>

#include "util/file.h"

namespace journaling_app::transport {

Result<SharedBytes> share_bytes(std::span<const std::uint8_t> bytes) {
  memory_file::Owned file(memory_file::create("tavrin-bytes"));
  if (file.get() < 0) return util::errno_failure("memfd_create");
  if (!memory_file::write_all(file.get(), bytes.data(), bytes.size()))
    return util::errno_failure("write");
  if (!memory_file::seal(file.get())) return util::errno_failure("fcntl");
  return SharedBytes{std::move(file), bytes.size()};
}

Result<std::vector<std::vector<std::uint8_t>>> read_shared_bytes(
    int fd, std::span<const std::uint64_t> sizes) {
  std::uint64_t total = 0;
  for (const std::uint64_t size : sizes) {
    // Compared by subtraction because a wrapped sum could match a small file: sizes of 2^64-1 and
    // 2 would add up to 1.
    if (size > std::numeric_limits<std::uint64_t>::max() - total)
      return fail("the sizes of the bytes overflow");
    total += size;
  }
  if (!memory_file::sealed_with_size(fd, total))
    return util::errno_failure("the bytes' file is not sealed at their size");
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(sizes.size());
  std::uint64_t offset = 0;
  for (const std::uint64_t size : sizes) {
    // The sum equals the file's size by now, so no single allocation is larger than the file.
    std::vector<std::uint8_t> bytes(size);
    if (!memory_file::read_at(fd, offset, bytes)) return util::errno_failure("pread");
    out.push_back(std::move(bytes));
    offset += size;
  }
  return out;
}

PageBytes page_bytes(std::vector<std::uint8_t> bytes) {
  PageBytes answer;
  answer.shared = shared_if_large(bytes.size(), [&] { return share_bytes(bytes); });
  // share_bytes only read `bytes`, so they are still whole here, whether they were too few to
  // share or sharing failed.
  if (!answer.shared) answer.inline_bytes = std::move(bytes);
  return answer;
}

}  // namespace journaling_app::transport
