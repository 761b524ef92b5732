#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/state.h"
#include "util/json.h"
#include "util/result.h"

namespace journaling_app::ipc {

// How an argument is checked on the wire. ipc knows the plain JSON kinds below; a module defines
// the kinds of its own types with read_by.
struct ArgType {
  // Checks one present, non-null value; the error is the reason only. Null for a module's type.
  Result<void> (*check)(const util::Json& value);
  // A null counts as a given value, not as a missing one.
  bool null_is_value = false;
  // A module's type: reads the value, which the body then takes as it is (Call::arg).
  Result<std::any> (*read)(const util::Json& value) = nullptr;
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

// A module's own type as an argument: valid when `Reader` (JSON -> Result<T>) reads it. The body
// takes the T read, with Call::arg; the row names it as an ArgType.
template <auto Reader>
struct ReadBy {
  using Value = typename std::invoke_result_t<decltype(Reader), const util::Json&>::value_type;

  static Result<std::any> read(const util::Json& value) {
    auto r = Reader(value);
    if (!r) return std::unexpected(std::move(r.error()));
    return std::any(std::move(*r));
  }
  constexpr operator ArgType() const { return ArgType{nullptr, false, &read}; }
};

template <auto Reader>
constexpr ReadBy<Reader> read_by() {
  return {};
}

}  // namespace args

// The values a call's arguments of module types were read into, by key.
using ReadArguments = std::vector<std::pair<std::string_view, std::any>>;

// One call of a command as its body sees it: arguments already checked against the command's row,
// managed state present where the row asks for it. Accessors of required keys may assume presence.
class Call {
 public:
  // `platform` is null when the row does not name it: the body then sees no platform service.
  // `args` is the invocation's arguments object, which the call refers to and a body may take from.
  Call(std::string_view command, util::Json& args, const ReadArguments& read,
       const ManagedState& state, const platform::Platform* platform)
      : command_(command), args_(args), read_(read), state_(state), platform_(platform) {}

  std::string_view command() const { return command_; }

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  std::optional<std::vector<std::string>> optional_texts(std::string_view key) const;
  // A Bytes argument's bytes (empty when absent); they live as long as the call.
  std::span<const std::uint8_t> bytes(std::string_view key) const;
  // The raw value (for Any); null when absent.
  const util::Json& value(std::string_view key) const;
  // The raw value moved out of the call, for a body that keeps what it reads from it (megabytes
  // of changes) rather than copying it; the call reads it as absent from then on.
  util::Json take_value(std::string_view key) const;

  // An argument of a module's type, as its row's check read it: `call.arg(CloudTarget, "target")`.
  // Asked for under a key or type the row does not give it, it throws (a body's fault, answered
  // by the dispatcher's catch-all).
  template <auto Reader>
  const typename args::ReadBy<Reader>::Value& arg(args::ReadBy<Reader>,
                                                  std::string_view key) const {
    return std::any_cast<const typename args::ReadBy<Reader>::Value&>(read(key));
  }
  // The same for an optional one; null when absent.
  template <auto Reader>
  const typename args::ReadBy<Reader>::Value* optional_arg(args::ReadBy<Reader>,
                                                           std::string_view key) const {
    return std::any_cast<typename args::ReadBy<Reader>::Value>(&read(key));
  }

  const std::string& db_path() const { return *state_.db_path; }
  const AppState& app_state() const { return *state_.app_state; }
  // The platform's services where the row names Given::Platform; else one without any.
  const platform::Platform& platform() const;

 private:
  util::Json* find(std::string_view key) const;
  const std::any& read(std::string_view key) const;

  std::string_view command_;
  util::Json& args_;
  const ReadArguments& read_;
  const ManagedState& state_;
  const platform::Platform* platform_;
};

}  // namespace journaling_app::ipc
