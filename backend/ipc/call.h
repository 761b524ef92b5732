#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform.h"
#include "host/state.h"
#include "util/json.h"
#include "util/result.h"

namespace journaling_app::ipc {

// The JSON types a command argument may have on the wire.
enum class ArgType {
  Text,           // string
  Boolean,        // true / false
  TextList,       // array of strings
  Bytes,          // array of integers 0..255
  Any,            // any JSON value, checked by the body
  CloudTarget,    // CloudKitTarget object
  CloudArtifact,  // CloudKitArtifact object
  CloudMetadata,  // CloudKitArtifactMetadata object
  CloudOptions,   // CloudKitProcessOptions object
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;
};

// Checks one present, non-null value against its type; the error is the reason only.
Result<void> check_arg(ArgType type, const util::Json& value);

// One call of a command as its body sees it: arguments already checked against the command's row,
// managed state present where the row asks for it. Accessors of required keys may assume presence.
class Call {
 public:
  Call(std::string_view command, const util::Json& args, const ManagedState& state,
       host::Platform& app)
      : command_(command), args_(args), state_(state), app_(app) {}

  std::string_view command() const { return command_; }

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  std::optional<std::vector<std::string>> optional_texts(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  // The raw value (for Any and the cloud types); null when absent.
  const util::Json& value(std::string_view key) const;

  const std::string& db_path() const { return *state_.db_path; }
  const AppState& app_state() const { return *state_.app_state; }
  host::Platform& app() const { return app_; }

 private:
  const util::Json* find(std::string_view key) const;

  std::string_view command_;
  const util::Json& args_;
  const ManagedState& state_;
  host::Platform& app_;
};

}  // namespace journaling_app::ipc
