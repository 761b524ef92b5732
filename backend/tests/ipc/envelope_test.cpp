#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ipc/envelope.h"

namespace journaling_app::ipc {
namespace {

using util::Json;

TEST(ByteArrayText, IsWhatTheJsonWriterWrites) {
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0}, std::vector<std::uint8_t>{255},
        std::vector<std::uint8_t>{9, 10, 99, 100, 199, 200, 0, 255}})
    EXPECT_EQ(byte_array_text(bytes), util::dump(Json(bytes)));
}

}  // namespace
}  // namespace journaling_app::ipc
