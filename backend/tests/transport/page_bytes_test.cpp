/*
 * Checks how raw bytes cross between processes in memory files. One way, arguments are cut out of
 * a sealed file by a list of sizes that must match the file exactly; the other way, bytes stay
 * inline below kShareFrom and go into a sealed file from there on. The files are made by the same
 * memory_file functions that the tests then use to check them.
 */
#include "transport/page_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "transport/page_messages.h"

namespace journaling_app::transport {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pattern runs 0, 138, 25 and repeats after 251 bytes, so parts that are shifted or swapped do
// not compare equal by chance.
Bytes counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  return bytes;
}

// A memory file as the web process sends the bytes of a call: the parts one after the other.
memory_file::Owned file_of(const std::vector<Bytes>& parts, bool sealed) {
  memory_file::Owned file(memory_file::create("test"));
  for (const auto& part : parts) {
    EXPECT_TRUE(memory_file::write_all(file.get(), part.data(), part.size()));
  }
  // Sealing comes after the last write, because a sealed file can no longer be changed.
  if (sealed) {
    EXPECT_TRUE(memory_file::seal(file.get()));
  }
  return file;
}

TEST(SharedBytes, ArgumentsComeBackOneAfterTheOtherFromASealedFile) {
  // The empty part in the middle must come back as an empty entry without moving the start of the
  // part after it.
  const std::vector<Bytes> parts = {counting(5), {}, counting(page_messages::kShareFrom + 1)};
  const auto file = file_of(parts, true);
  const std::vector<std::uint64_t> sizes = {5, 0, page_messages::kShareFrom + 1};
  auto read = read_shared_bytes(file.get(), sizes);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, parts);
}

TEST(SharedBytes, AFileThatCouldChangeOrDoesNotHoldTheSizesIsRefused) {
  const std::vector<Bytes> parts = {counting(10), counting(6)};
  // Not sealed: the sender could shrink it while it is read.
  EXPECT_FALSE(read_shared_bytes(file_of(parts, false).get(), std::vector<std::uint64_t>{10, 6}));
  const auto sealed = file_of(parts, true);
  // The file holds 16 bytes, so sizes adding up to 15 or 17 are refused. The last pair wraps: the
  // largest 64-bit number plus 17 is 16 again, so a plain sum would match the file and let a huge
  // size through.
  for (const std::vector<std::uint64_t>& sizes :
       {std::vector<std::uint64_t>{10, 5}, std::vector<std::uint64_t>{10, 7},
        std::vector<std::uint64_t>{~std::uint64_t{0}, 17}}) {
    auto read = read_shared_bytes(sealed.get(), sizes);
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().message.empty());
  }
  // A bad descriptor is refused even when no bytes are asked for.
  EXPECT_FALSE(read_shared_bytes(-1, std::vector<std::uint64_t>{}));
}

TEST(PageBytes, LargeBytesGoInASealedFileSmallOnesInline) {
  // The two sizes sit on either side of the limit: one byte below kShareFrom stays inline, exactly
  // kShareFrom is shared.
  const Bytes small = counting(page_messages::kShareFrom - 1);
  const PageBytes inline_bytes = page_bytes(small);
  EXPECT_FALSE(inline_bytes.shared);
  EXPECT_EQ(inline_bytes.inline_bytes, small);

  const Bytes large = counting(page_messages::kShareFrom);
  const PageBytes shared = page_bytes(large);
  ASSERT_TRUE(shared.shared);
  EXPECT_TRUE(shared.inline_bytes.empty());
  EXPECT_EQ(shared.shared->size, large.size());
  const int fd = shared.shared->file.get();
  EXPECT_TRUE(memory_file::sealed_with_size(fd, large.size()));
  // The seal must refuse a writable shared mapping; otherwise the bytes could change while the
  // receiver reads them.
  EXPECT_EQ(mmap(nullptr, large.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  Bytes back(large.size());
  ASSERT_TRUE(memory_file::read_at(fd, 0, back));
  EXPECT_EQ(back, large);
}

}  // namespace
}  // namespace journaling_app::transport
