#pragma once

#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace journaling_app::transport {

// Reads a message of the page ({"cmd", "args"}, {"listen"}, ...) as util::parse does, except that
// an array of plain integers 0..255 directly under "args" is read straight into a binary value
// instead of one JSON value per byte: a sync batch is megabytes of such text. Any other text, and
// any array that is not such a plain byte array (1.5, 1e2, -1, 256, "a", [..], spaces are fine),
// reads exactly as util::parse reads it. The dispatcher turns a binary value back into an array
// for every argument that is not Bytes.
Result<util::Json> read_message(std::string_view text);

}  // namespace journaling_app::transport
