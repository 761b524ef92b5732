#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sync/records.h"
#include "util/result.h"

// The change log: the journal's changed rows gathered into a batch, and another device's batch
// applied. Each operation opens the journal and closes it before it returns; database failures
// carry the library's message.
namespace journaling_app::sync {

// What applying one batch did.
struct BatchImport {
  std::size_t count = 0;
  // A change lay ahead of this device's clock and was held back: the batch applies in full only
  // once the clock allows, so it must be offered again.
  bool held_back = false;
};

// The batch's `exportedAt` is taken before any row is read, so a row changed while gathering
// travels again in the next batch. Rows stamped more than a day ahead of the clock (or not with a
// date-time) are first re-stamped with `exportedAt`, so they travel in this batch; a `since` that
// far ahead gathers every row.
Result<SyncFile> export_changes(const std::string& db_path, std::optional<std::string> since,
                                const std::string& device_id);
// Applies the batch and records its device and time in sync_meta, in one transaction. Changes
// with a malformed stamp, or one more than a day ahead of this device's clock, are passed over
// with a warning; the versions of one row collapse to the newest (and the latest deletion mark);
// a day first written on two devices is merged.
Result<BatchImport> import_batch(const std::string& db_path, const SyncFile& batch);
// The same, answering the number of changes counted.
Result<std::size_t> import_changes(const std::string& db_path, const SyncFile& batch);

}  // namespace journaling_app::sync
