#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace journaling_app::ipc {

// A body's answer: resolved with JSON text, or rejected with a plain error text; or resolved with
// bytes, which the transport carries as bytes where the call came with bytes beside its text, and
// else as their JSON text, an array of numbers (Resolver::resolve_bytes).
struct Reply {
  bool resolved = true;
  std::string text;
  std::optional<std::vector<std::uint8_t>> bytes = std::nullopt;  // `text` is then empty
};

Reply resolve(const util::Json& value);
Reply resolve_bytes(std::vector<std::uint8_t> bytes);
Reply resolve_bytes(std::span<const std::uint8_t> bytes);

Reply reject(std::string message);

// The result envelope, keys in sorted order: {"data", "success"} or {"code", "error", "success"}.
Reply envelope_ok(util::Json data = nullptr);
Reply envelope_error(std::string_view code, std::string_view message);

// ipc's own answer code: a body that threw (the dispatcher's catch-all), a failed database read.
// Each module keeps its codes beside the commands that answer with them; a code two modules use is
// in the lower one's header.
namespace codes {
inline constexpr std::string_view INTERNAL_ERROR = "INTERNAL_ERROR";
}  // namespace codes

}  // namespace journaling_app::ipc
