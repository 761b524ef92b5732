#pragma once

#include <expected>
#include <string>
#include <utility>

namespace journaling_app {

// A failure with its display text. `code` carries a library's numeric code where one exists
// (SQLite's extended result code, errno), 0 otherwise.
struct Error {
  std::string message;
  int code = 0;
};

template <typename T>
using Result = std::expected<T, Error>;

// Result<void> success value: `return ok();`
inline Result<void> ok() {
  return {};
}

inline std::unexpected<Error> fail(std::string message, int code = 0) {
  return std::unexpected(Error{std::move(message), code});
}

}  // namespace journaling_app
