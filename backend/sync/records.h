#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/json_record.h"
#include "util/result.h"

namespace journaling_app::sync {

inline constexpr std::string_view kEntriesTable = "daily_entries";
inline constexpr std::string_view kTodosTable = "todos";

// One changed row of `daily_entries` or `todos`. A row gathered here has no payload exactly when
// it carries a deletion mark; the payload holds its other columns as stored, keys sorted.
// The sync engine's records (a batch, its changes, the configuration) may also be given as arrays
// of all their fields.
inline constexpr util::RecordStyle kRecordStyle{.array_form = util::ArrayForm::AllFields};

struct SyncChange {
  std::string table;
  std::string id;
  std::optional<util::Json> payload;
  std::string updatedAt;
  std::optional<std::string> deletedAt;
};

// One device's batch: the plain text inside a sync record or sync file.
struct SyncFile {
  std::string deviceId;
  std::string exportedAt;
  std::vector<SyncChange> changes;
};

// Readers. A missing required field or one of another JSON type fails the whole read with the
// reader's message; a change's `payload` may be any value, absent and null both reading as none.
// They take the value, so that the payloads (megabytes in a first sync) are moved, not copied.
Result<SyncChange> read_sync_change(util::Json value);
Result<std::vector<SyncChange>> read_sync_changes(util::Json value);
Result<SyncFile> read_sync_file(util::Json value);
// The text of one batch, as sealed; a repeated key anywhere is refused.
Result<SyncFile> parse_sync_file(std::string_view text);

// The batch text: compact, fields in declared order, every field of a change written (null where
// absent), payload keys sorted.
std::string batch_text(const SyncFile& batch);
// One change as the batch text holds it; the changes are joined by commas.
std::string change_text(const SyncChange& change);

// A change as command answers write it: keys sorted.
util::Json to_json(const SyncChange& change);
util::Json to_json(const std::vector<SyncChange>& changes);
// The text util::dump writes of to_json(changes), written straight into one string.
std::string changes_answer_text(const std::vector<SyncChange>& changes);

}  // namespace journaling_app::sync
