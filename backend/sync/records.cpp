#include "sync/records.h"

#include "sync/json_record.h"

namespace journaling_app::sync {

Result<SyncChange> read_sync_change(const util::Json& value) {
  auto fields =
      RecordFields::of(value, "SyncChange", {"table", "id", "payload", "updatedAt", "deletedAt"});
  if (!fields) return std::unexpected(fields.error());
  SyncChange change;
  auto table = fields->text(0);
  if (!table) return std::unexpected(table.error());
  auto id = fields->text(1);
  if (!id) return std::unexpected(id.error());
  auto updated = fields->text(3);
  if (!updated) return std::unexpected(updated.error());
  auto deleted = fields->optional_text(4);
  if (!deleted) return std::unexpected(deleted.error());
  return SyncChange{std::move(*table), std::move(*id), fields->optional_value(2),
                    std::move(*updated), std::move(*deleted)};
}

Result<std::vector<SyncChange>> read_sync_changes(const util::Json& value) {
  if (!value.is_array()) return fail("expected a list of changes, found " + json_kind(value));
  std::vector<SyncChange> changes;
  changes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto change = read_sync_change(value[i]);
    if (!change) return fail("change " + std::to_string(i) + ": " + change.error().message);
    changes.push_back(std::move(*change));
  }
  return changes;
}

Result<SyncFile> read_sync_file(const util::Json& value) {
  auto fields = RecordFields::of(value, "SyncFile", {"deviceId", "exportedAt", "changes"});
  if (!fields) return std::unexpected(fields.error());
  auto device = fields->text(0);
  if (!device) return std::unexpected(device.error());
  auto exported = fields->text(1);
  if (!exported) return std::unexpected(exported.error());
  auto list = fields->value(2);
  if (!list) return std::unexpected(list.error());
  auto changes = read_sync_changes(**list);
  if (!changes) return std::unexpected(changes.error());
  return SyncFile{std::move(*device), std::move(*exported), std::move(*changes)};
}

Result<SyncFile> parse_sync_file(std::string_view text) {
  auto value = parse_unique_keys(text);
  if (!value) return std::unexpected(value.error());
  return read_sync_file(*value);
}

namespace {

void append_text(std::string& out, const std::string& text) {
  out += util::dump(util::Json(text));
}

void append_optional(std::string& out, const std::optional<std::string>& text) {
  if (text)
    append_text(out, *text);
  else
    out += "null";
}

void append_change(std::string& out, const SyncChange& change) {
  out += "{\"table\":";
  append_text(out, change.table);
  out += ",\"id\":";
  append_text(out, change.id);
  out += ",\"payload\":";
  out += change.payload ? util::dump(*change.payload) : "null";
  out += ",\"updatedAt\":";
  append_text(out, change.updatedAt);
  out += ",\"deletedAt\":";
  append_optional(out, change.deletedAt);
  out += '}';
}

}  // namespace

std::string change_text(const SyncChange& change) {
  std::string out;
  append_change(out, change);
  return out;
}

std::string batch_text(const SyncFile& batch) {
  std::string out = "{\"deviceId\":";
  append_text(out, batch.deviceId);
  out += ",\"exportedAt\":";
  append_text(out, batch.exportedAt);
  out += ",\"changes\":[";
  bool first = true;
  for (const SyncChange& change : batch.changes) {
    if (!first) out += ',';
    first = false;
    append_change(out, change);
  }
  out += "]}";
  return out;
}

util::Json to_json(const SyncChange& change) {
  util::Json out = util::Json::object();
  out["deletedAt"] = change.deletedAt ? util::Json(*change.deletedAt) : util::Json();
  out["id"] = change.id;
  out["payload"] = change.payload ? *change.payload : util::Json();
  out["table"] = change.table;
  out["updatedAt"] = change.updatedAt;
  return out;
}

util::Json to_json(const std::vector<SyncChange>& changes) {
  util::Json out = util::Json::array();
  for (const SyncChange& change : changes) out.push_back(to_json(change));
  return out;
}

}  // namespace journaling_app::sync
