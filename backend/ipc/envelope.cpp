/*
 * Builds the Reply values that command bodies return: envelopes travel as resolved JSON text
 * whether they report success or failure, and only reject produces a rejection.
 */
#include "ipc/envelope.h"

#include "ipc/invocation.h"

#include <utility>

namespace journaling_app::ipc {

// Fallback for a resolver without its own byte channel: bytes 1 and 255 become the text [1,255].
void Resolver::resolve_bytes(std::vector<std::uint8_t> bytes) {
  resolve(util::dump(util::Json(bytes)));
}

Reply resolve(const util::Json& value) {
  return Reply{true, util::dump(value)};
}

Reply resolve_bytes(std::vector<std::uint8_t> bytes) {
  return Reply{true, {}, std::move(bytes)};
}

Reply resolve_bytes(std::span<const std::uint8_t> bytes) {
  return resolve_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Reply reject(std::string message) {
  return Reply{false, std::move(message)};
}

Reply envelope_ok(util::Json data) {
  util::Json envelope = util::Json::object();
  envelope["data"] = std::move(data);
  envelope["success"] = true;
  return resolve(envelope);
}

Reply envelope_error(std::string_view code, std::string_view message) {
  util::Json envelope = util::Json::object();
  envelope["code"] = code;
  envelope["error"] = message;
  envelope["success"] = false;
  // Resolved, not rejected: the caller must look at success to see the failure.
  return resolve(envelope);
}

}  // namespace journaling_app::ipc
