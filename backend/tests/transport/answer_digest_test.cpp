#include "transport/answer_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace journaling_app::transport {
namespace {

std::string digest(bool wide, const std::vector<std::uint8_t>& bytes) {
  return answer_digest::of(wide, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> text_of(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i * 7 % 26);
  return bytes;
}

// The page trusts a matching digest to mean "the text you hold": every difference must show,
// wherever it falls among the stretches hashed apart.
TEST(AnswerDigest, SameTextSameDigestAndEveryChangeShows) {
  const std::size_t size = 3 * answer_digest::kStretch + 1234;  // a last stretch of its own
  const auto text = text_of(size);
  const std::string first = digest(false, text);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(digest(false, text), first);

  for (const std::size_t at : {std::size_t{0}, answer_digest::kStretch - 1, answer_digest::kStretch,
                               2 * answer_digest::kStretch + 5, size - 1}) {
    auto changed = text;
    changed[at] ^= 1;
    EXPECT_NE(digest(false, changed), first) << "byte " << at;
  }
  auto shorter = text;
  shorter.pop_back();
  EXPECT_NE(digest(false, shorter), first);
  EXPECT_NE(digest(true, text), first) << "the same bytes as UTF-16";
}

TEST(AnswerDigest, ShortAndEmptyTexts) {
  EXPECT_EQ(digest(false, {}), digest(false, {}));
  EXPECT_NE(digest(false, {}), digest(true, {}));
  EXPECT_NE(digest(false, {'a'}), digest(false, {}));
  EXPECT_NE(digest(false, {'a', 'b'}), digest(false, {'b', 'a'}));
  // Text that ends where a stretch ends, and the same with one more byte.
  const auto whole = text_of(answer_digest::kStretch);
  auto longer = whole;
  longer.push_back('a');
  EXPECT_NE(digest(false, whole), digest(false, longer));
}

}  // namespace
}  // namespace journaling_app::transport
