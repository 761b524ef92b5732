/*
 * Checks that a byte answer given to a resolver that takes text alone still arrives, through the
 * inherited resolve_bytes, as a JSON array of decimal numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/envelope.h"
#include "ipc/invocation.h"

namespace journaling_app::ipc {
namespace {

// A transport that carries text alone.
struct TextResolver : Resolver {
  void resolve(std::string json_text) override { text = std::move(json_text); }
  void reject(std::string) override {}
  std::string text;
};

TEST(BytesAnswer, ReachesATextTransportAsAJsonArrayOfNumbers) {
  // The values sit where the digit count changes (9 and 10, 99 and 100) and at both ends of a
  // byte.
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {{}, "[]"},
      {{0}, "[0]"},
      {{9, 10, 99, 100, 199, 200, 0, 255}, "[9,10,99,100,199,200,0,255]"},
  };
  for (const auto& [bytes, text] : cases) {
    const Reply reply = resolve_bytes(bytes);
    ASSERT_TRUE(reply.bytes);
    EXPECT_TRUE(reply.resolved);
    TextResolver resolver;
    resolver.resolve_bytes(*reply.bytes);
    EXPECT_EQ(resolver.text, text);
  }
}

}  // namespace
}  // namespace journaling_app::ipc
