#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sync/config.h"
#include "sync/records.h"
#include "util/result.h"

namespace journaling_app::db {
class Connection;
}

namespace journaling_app::sync {

// What applying one batch did.
struct BatchImport {
  std::size_t count = 0;
  // A change lay ahead of this device's clock and was held back: the batch applies in full only
  // once the clock allows, so it must be offered again.
  bool held_back = false;
};

// The sync engine's operations on the journal, the configuration file and the sync folder. It
// keeps no state: every operation opens what it needs and closes it before it returns. Database
// failures carry the library's message.
struct SyncManager {
  // Change log. The batch's `exportedAt` is taken before any row is read, so a row changed while
  // gathering travels again in the next batch. Rows stamped more than a day ahead of the clock
  // (or not with a date-time) are first re-stamped with `exportedAt`, so they travel in this
  // batch; a `since` that far ahead gathers every row.
  static Result<SyncFile> export_changes(const std::string& db_path,
                                         std::optional<std::string> since,
                                         const std::string& device_id);
  // Applies the batch and records its device and time in sync_meta, in one transaction. Changes
  // with a malformed stamp, or one more than a day ahead of this device's clock, are passed over
  // with a warning; the versions of one row collapse to the newest (and the latest deletion mark);
  // a day first written on two devices is merged.
  static Result<BatchImport> import_batch(const std::string& db_path, const SyncFile& batch);
  // The same, answering the number of changes counted.
  static Result<std::size_t> import_changes(const std::string& db_path, const SyncFile& batch);
  static Result<std::optional<std::string>> get_last_sync_time(const std::string& db_path,
                                                               const std::string& device_id);
  static Result<void> update_last_sync_time(const std::string& db_path,
                                            const std::string& device_id,
                                            const std::string& timestamp);

  // Configuration: none when nothing can be found at the path.
  static Result<std::optional<SyncConfig>> load_config(const std::string& path);
  // Creates missing folders above the file, then replaces it whole (temp file and rename).
  static Result<void> save_config(const std::string& path, const SyncConfig& config);

  // A new salt and device id, the key checked once, the configuration saved.
  static Result<SyncConfig> setup_sync(const std::string& config_path, std::string_view passphrase);
  // Removes the configuration and every sync_meta row, then the sync files of the folder if one
  // is given; folder problems and an unopenable journal are passed over.
  static Result<void> reset_sync(const std::string& config_path, const std::string& db_path,
                                 const std::optional<std::string>& folder);
};

// Removes every sync_meta row: on a connection of its own, or on the given one.
Result<void> clear_sync_metadata(const std::string& db_path);
Result<void> clear_sync_metadata(db::Connection& conn);

}  // namespace journaling_app::sync
