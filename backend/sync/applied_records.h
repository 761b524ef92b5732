#pragma once

#include <compare>
#include <span>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

// The sync records this device has opened and applied, so a pass can pass over them without
// reading them again. A record is known by its name and a tag that changes with its content: a
// file-sync tool can deliver an older record after a newer one, so no time mark would serve.
namespace journaling_app::sync {

struct AppliedRecord {
  std::string name;
  std::string changeTag;

  auto operator<=>(const AppliedRecord&) const = default;
};

// A list of records, each an object {name, changeTag} (or the array [name, changeTag]) of two
// strings. The errors are the reader's messages.
Result<std::vector<AppliedRecord>> read_applied_records(const util::Json& value);
// As command answers write it: keys sorted.
util::Json to_json(const std::vector<AppliedRecord>& records);

// Every record of the set, by name. Database failures carry the library's message.
Result<std::vector<AppliedRecord>> load_applied_records(const std::string& db_path);
// Adds the records in one transaction, replacing the tag of a name already there.
Result<void> add_applied_records(const std::string& db_path,
                                 std::span<const AppliedRecord> records);

}  // namespace journaling_app::sync
