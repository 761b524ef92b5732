#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state.h"
#include "util/result.h"

namespace journaling_app::ipc {
class EventBus;
}
namespace journaling_app::platform {
class Dialogs;
}

namespace journaling_app::app {

// The exit status of every fatal start-up failure.
inline constexpr int kFatalExitStatus = 101;

inline constexpr std::string_view kDatabaseFileName = "journaling.sqlite";
inline constexpr std::string_view kFileOpenedEvent = "tavrin-file-opened";

// What start-up reads from the environment; the shell fills it from the process.
struct StartupEnv {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
};

// $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier>; an error when neither is known.
Result<std::filesystem::path> app_data_dir(const StartupEnv& env, std::string_view identifier);

// Where an older version of the program kept the journal; only read, never changed.
std::optional<std::filesystem::path> legacy_database_path(const StartupEnv& env);

// Creates the directory and every missing parent, owner-only (0700); an existing one is fine.
Result<void> create_private_dir(const std::filesystem::path& dir);

// A failure that ends start-up: the line for standard error, then this exit status. `message`, when
// set, is what the error dialog says instead of the line (with the journal's path, say).
struct FatalStartup {
  std::string line;
  int status = kFatalExitStatus;
  std::string message = {};
};

struct StartupOutput {
  std::function<void(std::string_view)> out;  // standard output, one line each call
  std::function<void(std::string_view)> err;  // standard error
};

// The journal part of the setup hook: resolve and create the data directory, copy the legacy
// database when the journal is missing, initialise it and return the managed state.
std::expected<ManagedState, FatalStartup> prepare_journal(const StartupEnv& env,
                                                          std::string_view identifier,
                                                          const StartupOutput& output);

// Reports a failure that ends start-up: its line on standard error and, since a program started
// from the desktop's menu has no terminal, the same in an error dialog when dialogs are there.
// Returns once the dialog is closed; the caller then ends the process with `failure.status`.
void report_fatal_startup(const FatalStartup& failure, std::string_view product_name,
                          const StartupOutput& output, platform::Dialogs* dialogs);

// The arguments after the program's path that name backup files to open, in order.
std::vector<std::string> backup_file_arguments(std::span<const std::string> argv);

// Emits "tavrin-file-opened" for each backup file argument, held until the page listens.
void emit_file_open_events(std::span<const std::string> argv, ipc::EventBus& events);

}  // namespace journaling_app::app
