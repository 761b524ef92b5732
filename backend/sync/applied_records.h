#pragma once

#include <vector>

#include "db/sync_rows.h"
#include "util/json.h"
#include "util/result.h"

// The sync records this device has opened and applied, so a pass can pass over them without
// reading them again. A record is known by its name and a tag that changes with its content: a
// file-sync tool can deliver an older record after a newer one, so no time mark would serve.
namespace journaling_app::sync {

// The set itself is stored by db/ (db::load_applied_records, db::add_applied_records).
using AppliedRecord = db::AppliedRecord;

// A list of records, each an object {name, changeTag} (or the array [name, changeTag]) of two
// strings. The errors are the reader's messages.
Result<std::vector<AppliedRecord>> read_applied_records(const util::Json& value);
// As command answers write it: keys sorted.
util::Json to_json(const std::vector<AppliedRecord>& records);

}  // namespace journaling_app::sync
