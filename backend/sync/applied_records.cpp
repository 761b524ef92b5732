#include "sync/applied_records.h"

#include "sync/json_record.h"

namespace journaling_app::sync {

Result<std::vector<AppliedRecord>> read_applied_records(const util::Json& value) {
  if (!value.is_array()) return fail("expected a list of records, found " + json_kind(value));
  std::vector<AppliedRecord> records;
  records.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto at = [i](const Error& e) {
      return fail("record " + std::to_string(i) + ": " + e.message);
    };
    auto fields = RecordFields::of(value[i], "AppliedRecord", {"name", "changeTag"});
    if (!fields) return at(fields.error());
    auto name = fields->text(0);
    if (!name) return at(name.error());
    auto tag = fields->text(1);
    if (!tag) return at(tag.error());
    records.push_back(AppliedRecord{std::move(*name), std::move(*tag)});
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
