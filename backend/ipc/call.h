#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/state.h"
#include "util/json.h"
#include "util/result.h"

namespace journaling_app::ipc {

// How an argument is checked on the wire. ipc knows the plain JSON kinds below; a module defines
// the kinds of its own types with read_by.
struct ArgType {
  // Checks one present, non-null value; the error is the reason only.
  Result<void> (*check)(const util::Json& value);
  // A null counts as a given value, not as a missing one.
  bool null_is_value = false;
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;
};

// ArgSpec::optional, as command rows spell it.
inline constexpr bool kOptional = true;

namespace args {

Result<void> check_text(const util::Json& value);
Result<void> check_boolean(const util::Json& value);
Result<void> check_text_list(const util::Json& value);
Result<void> check_bytes(const util::Json& value);
Result<void> check_any(const util::Json& value);

inline constexpr ArgType Text{&check_text};           // string
inline constexpr ArgType Boolean{&check_boolean};     // true / false
inline constexpr ArgType TextList{&check_text_list};  // array of strings
inline constexpr ArgType Bytes{&check_bytes};         // array of integers 0..255, or bytes
inline constexpr ArgType Any{&check_any, true};  // any JSON value, null too; checked by the body

// A module's own type as an argument: valid when `Reader` (JSON -> Result<T>) reads it.
template <auto Reader>
constexpr ArgType read_by() {
  return ArgType{[](const util::Json& value) -> Result<void> {
    if (auto r = Reader(value); !r) return std::unexpected(r.error());
    return ok();
  }};
}

}  // namespace args

// One call of a command as its body sees it: arguments already checked against the command's row,
// managed state present where the row asks for it. Accessors of required keys may assume presence.
class Call {
 public:
  Call(std::string_view command, const util::Json& args, const ManagedState& state,
       platform::Platform& app)
      : command_(command), args_(args), state_(state), app_(app) {}

  std::string_view command() const { return command_; }

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  std::optional<std::vector<std::string>> optional_texts(std::string_view key) const;
  // A Bytes argument's bytes (empty when absent); they live as long as the call.
  std::span<const std::uint8_t> bytes(std::string_view key) const;
  // The raw value (for Any and the modules' own types); null when absent.
  const util::Json& value(std::string_view key) const;

  const std::string& db_path() const { return *state_.db_path; }
  const AppState& app_state() const { return *state_.app_state; }
  platform::Platform& app() const { return app_; }

 private:
  const util::Json* find(std::string_view key) const;

  std::string_view command_;
  const util::Json& args_;
  const ManagedState& state_;
  platform::Platform& app_;
};

}  // namespace journaling_app::ipc
