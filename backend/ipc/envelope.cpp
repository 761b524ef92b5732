#include "ipc/envelope.h"

#include <utility>

namespace journaling_app::ipc {

Reply resolve(const util::Json& value) {
  return Reply{true, util::dump(value)};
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
  return resolve(envelope);
}

}  // namespace journaling_app::ipc
