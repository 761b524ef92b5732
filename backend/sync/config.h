#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace journaling_app::sync {

inline constexpr std::string_view kSyncConfigFile = "sync-config.json";
// The file holds a salt and a device id; one larger than this is not one of ours.
inline constexpr std::uint64_t kMaxSyncConfigBytes = std::uint64_t{64} << 10;

// This device's sync identity: the salt its sync group shares and its own device id.
struct SyncConfig {
  std::string salt;
  std::string deviceId;
};

// sync-config.json in the application data directory.
std::string config_path(const std::string& app_data_dir);

// The file's bytes: fields in declared order, indented by two spaces, no final line break.
std::string config_file_text(const SyncConfig& config);
// As command answers write it: keys sorted.
util::Json to_json(const SyncConfig& config);

// Both fields required strings, as an object or as the array [salt, deviceId]. The errors are the
// reader's messages.
Result<SyncConfig> read_sync_config(const util::Json& value);
// One configuration and only white space after it; a repeated key is refused.
Result<SyncConfig> parse_sync_config(std::string_view text);

// None when nothing can be found at the path.
Result<std::optional<SyncConfig>> load_config(const std::string& path);
// Creates missing folders above the file, then replaces it whole (temp file and rename).
Result<void> save_config(const std::string& path, const SyncConfig& config);
// Removes the file when there is one. Error: the system's text.
Result<void> delete_config(const std::string& path);

}  // namespace journaling_app::sync
