#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A pair of bridge entry points for the client's tests, linked in place of the bridge: each call
// hands out what the test set and records what it was given.
namespace journaling_app::cloudkit::testing {

struct BridgeCall {
  std::string operation;
  std::string payload;
};

struct FakeBridge {
  // What the next calls hand out: a result text, an error text in the slot, both or neither.
  std::optional<std::string> result = std::string(R"({"success":true})");
  std::optional<std::string> error;

  std::vector<BridgeCall> calls;
  int handed_out = 0;  // texts given to the caller
  int freed = 0;       // texts given back through ck_bridge_free

  // The one fake, reset to its defaults.
  static FakeBridge& reset();
  static FakeBridge& get();
  static std::mutex& mutex();
};

}  // namespace journaling_app::cloudkit::testing
