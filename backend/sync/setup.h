#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/config.h"
#include "util/result.h"

// Joining a sync group and leaving it.
namespace journaling_app::sync {

// A new salt and device id, the key checked once, the configuration saved.
Result<SyncConfig> setup_sync(const std::string& config_path, std::string_view passphrase);
// Removes the configuration and every sync_meta row, then the sync files of the folder if one
// is given; folder problems and an unopenable journal are passed over.
Result<void> reset_sync(const std::string& config_path, const std::string& db_path,
                        const std::optional<std::string>& folder);

}  // namespace journaling_app::sync
