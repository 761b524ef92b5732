#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::util {

// Standard Base64 (RFC 4648 alphabet, "=" fill to a multiple of four).
std::string base64_encode(std::span<const std::uint8_t> bytes);
// The same, written at the end of `out`: a large payload's text is built without a copy of it.
void base64_append(std::string& out, std::span<const std::uint8_t> bytes);

// Accepts only canonical standard Base64: no white space or URL-safe characters, "=" fill exactly
// where the length needs it, zero trailing bits. The error names the fault.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace journaling_app::util
