/*
 * Converts lists of name and changeTag pairs between JSON and AppliedRecord, keeping their order.
 * Reading is all or nothing: the first record that fails ends it with an error, and an empty array
 * gives an empty list.
 */
#include "sync/applied_records.h"

#include "sync/records.h"

namespace journaling_app::sync {

namespace {

constexpr std::string_view kAppliedKeys[] = {"name", "changeTag"};
constexpr util::RecordShape kApplied{"AppliedRecord", kAppliedKeys};

}  // namespace

Result<std::vector<AppliedRecord>> read_applied_records(const util::Json& value) {
  if (!value.is_array()) return fail("expected a list of records, found " + util::json_kind(value));
  std::vector<AppliedRecord> records;
  records.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    util::RecordReader r(value[i], kApplied, kRecordStyle);
    AppliedRecord record;
    record.name = r.text("name");
    record.changeTag = r.text("changeTag");
    // The text calls return no status here, so finish is where a bad field shows up.
    auto read = r.finish(std::move(record));
    // The index counts from zero: the second record is reported as "record 1".
    if (!read) return fail("record " + std::to_string(i) + ": " + read.error().message);
    records.push_back(std::move(*read));
  }
  return records;
}

util::Json to_json(const std::vector<AppliedRecord>& records) {
  util::Json out = util::Json::array();
  for (const auto& record : records)
    out.push_back({{"changeTag", record.changeTag}, {"name", record.name}});
  return out;
}

}  // namespace journaling_app::sync
