#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace journaling_app::ipc {

// A body's answer: resolved with JSON text, or rejected with a plain error text; or resolved with
// bytes, which the transport carries as bytes where the call came with bytes beside its text, and
// else as their JSON text, an array of numbers (Resolver::resolve_bytes).
struct Reply {
  bool resolved = true;
  std::string text;
  std::optional<std::vector<std::uint8_t>> bytes = std::nullopt;  // `text` is then empty
};

Reply resolve(const util::Json& value);
Reply resolve_bytes(std::vector<std::uint8_t> bytes);
Reply resolve_bytes(std::span<const std::uint8_t> bytes);

Reply reject(std::string message);

// The result envelope, keys in sorted order: {"data", "success"} or {"code", "error", "success"}.
Reply envelope_ok(util::Json data = nullptr);
Reply envelope_error(std::string_view code, std::string_view message);

namespace codes {
inline constexpr std::string_view INTERNAL_ERROR = "INTERNAL_ERROR";
inline constexpr std::string_view FILE_READ_ERROR = "FILE_READ_ERROR";
inline constexpr std::string_view IMPORT_ERROR = "IMPORT_ERROR";
inline constexpr std::string_view EXPORT_ERROR = "EXPORT_ERROR";
inline constexpr std::string_view FILE_WRITE_ERROR = "FILE_WRITE_ERROR";
inline constexpr std::string_view CANCELLED = "CANCELLED";
inline constexpr std::string_view MISSING_PASSPHRASE = "MISSING_PASSPHRASE";
inline constexpr std::string_view INVALID_FORMAT = "INVALID_FORMAT";
inline constexpr std::string_view INVALID_METADATA = "INVALID_METADATA";
inline constexpr std::string_view MISSING_SALT = "MISSING_SALT";
inline constexpr std::string_view WINDOW_NOT_FOUND = "WINDOW_NOT_FOUND";
inline constexpr std::string_view WINDOW_SHOW_ERROR = "WINDOW_SHOW_ERROR";
inline constexpr std::string_view WINDOW_FOCUS_ERROR = "WINDOW_FOCUS_ERROR";
inline constexpr std::string_view WINDOW_HIDE_ERROR = "WINDOW_HIDE_ERROR";
inline constexpr std::string_view EVENT_EMIT_ERROR = "EVENT_EMIT_ERROR";
inline constexpr std::string_view AUTOSTART_ENABLE_ERROR = "AUTOSTART_ENABLE_ERROR";
inline constexpr std::string_view AUTOSTART_DISABLE_ERROR = "AUTOSTART_DISABLE_ERROR";
inline constexpr std::string_view AUTOSTART_CHECK_ERROR = "AUTOSTART_CHECK_ERROR";
inline constexpr std::string_view OPEN_URL_ERROR = "OPEN_URL_ERROR";
inline constexpr std::string_view INVALID_SHORTCUT = "INVALID_SHORTCUT";
inline constexpr std::string_view REGISTRATION_FAILED = "REGISTRATION_FAILED";
inline constexpr std::string_view UNREGISTRATION_FAILED = "UNREGISTRATION_FAILED";
inline constexpr std::string_view AUTH_FAILED = "AUTH_FAILED";
inline constexpr std::string_view AUTH_SETUP_ERROR = "AUTH_SETUP_ERROR";
inline constexpr std::string_view CONFIG_ERROR = "CONFIG_ERROR";
inline constexpr std::string_view SYNC_SETUP_ERROR = "SYNC_SETUP_ERROR";
inline constexpr std::string_view SYNC_NOT_CONFIGURED = "SYNC_NOT_CONFIGURED";
inline constexpr std::string_view CONFIG_LOAD_ERROR = "CONFIG_LOAD_ERROR";
inline constexpr std::string_view FOLDER_READ_ERROR = "FOLDER_READ_ERROR";
inline constexpr std::string_view RESET_ERROR = "RESET_ERROR";
inline constexpr std::string_view DB_ERROR = "DB_ERROR";
inline constexpr std::string_view DIRECTORY_CREATE_ERROR = "DIRECTORY_CREATE_ERROR";
inline constexpr std::string_view ENCRYPTION_ERROR = "ENCRYPTION_ERROR";
inline constexpr std::string_view KEY_SAVE_ERROR = "KEY_SAVE_ERROR";
inline constexpr std::string_view KEY_CLEAR_ERROR = "KEY_CLEAR_ERROR";
inline constexpr std::string_view PROMPT_EXECUTION_ERROR = "PROMPT_EXECUTION_ERROR";
}  // namespace codes

}  // namespace journaling_app::ipc
