#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/json.h"

namespace journaling_app::ipc {

// Where a command's single answer goes. The transport (the web view bridge, a test) implements it;
// the dispatcher guarantees exactly one call per invocation.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // The answer's JSON text exactly as the body serialised it.
  virtual void resolve(std::string json_text) = 0;
  // A plain error text: shell rejections and raw commands' failures.
  virtual void reject(std::string message) = 0;
  // A bytes answer. Resolves with their JSON text, an array of numbers, unless the transport
  // carries bytes as they are.
  virtual void resolve_bytes(std::vector<std::uint8_t> bytes);
};

struct Invocation {
  std::string command;
  util::Json args;  // the arguments object; anything else reads as an empty object
  std::shared_ptr<Resolver> resolver;
};

}  // namespace journaling_app::ipc
