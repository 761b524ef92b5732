#pragma once

#include <optional>
#include <string>

namespace journaling_app {

// Managed state: set once by the setup hook, read-only afterwards.
struct AppState {
  std::string db_path;
  std::string app_data_dir;
};

struct ManagedState {
  std::optional<std::string> db_path;  // DbPath
  std::optional<AppState> app_state;
};

}  // namespace journaling_app
