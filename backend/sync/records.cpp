/*
 * Converts sync batches between structs and JSON. Reading goes from parse_sync_file through the
 * file and its list down to single changes, and a change that fails ends the whole read. Writing
 * has two forms: the batch text that gets sealed, put together by hand in declared field order,
 * and the command answers, whose keys are sorted.
 */
#include "sync/records.h"

#include "db/json_text.h"

namespace journaling_app::sync {

namespace {

// The same order in which append_change writes the fields. A record given as an array has no key
// names, so position is all that tells its fields apart.
constexpr std::string_view kChangeKeys[] = {"table", "id", "payload", "updatedAt", "deletedAt"};
constexpr util::RecordShape kChange{"SyncChange", kChangeKeys};
constexpr std::string_view kFileKeys[] = {"deviceId", "exportedAt", "changes"};
constexpr util::RecordShape kFile{"SyncFile", kFileKeys};

}  // namespace

Result<SyncChange> read_sync_change(util::Json value) {
  util::RecordReader r(value, kChange, kRecordStyle);
  SyncChange change;
  change.table = r.text("table");
  change.id = r.text("id");
  change.updatedAt = r.text("updatedAt");
  change.deletedAt = r.optional_text("deletedAt");
  // The reader's view is into `value`, which is ours to take from.
  if (const util::Json* payload = r.optional_value("payload"))
    change.payload = std::move(const_cast<util::Json&>(*payload));
  // The reads above hand back plain values, not Results, so a missing or mistyped field comes out
  // only here.
  return r.finish(std::move(change));
}

Result<std::vector<SyncChange>> read_sync_changes(util::Json value) {
  if (!value.is_array()) return fail("expected a list of changes, found " + util::json_kind(value));
  std::vector<SyncChange> changes;
  changes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto change = read_sync_change(std::move(value[i]));
    // The number counts from zero: a fault in the third change reads "change 2: ...".
    if (!change) return fail("change " + std::to_string(i) + ": " + change.error().message);
    changes.push_back(std::move(*change));
  }
  return changes;
}

Result<SyncFile> read_sync_file(util::Json value) {
  util::RecordReader r(value, kFile, kRecordStyle);
  SyncFile file;
  file.deviceId = r.text("deviceId");
  file.exportedAt = r.text("exportedAt");
  const util::Json* list = r.value("changes");
  // Without a list there is nothing to convert, so finish settles the answer.
  if (list == nullptr) return r.finish(std::move(file));
  auto changes = read_sync_changes(std::move(const_cast<util::Json&>(*list)));
  if (!changes) return std::unexpected(changes.error());
  file.changes = std::move(*changes);
  return file;
}

Result<SyncFile> parse_sync_file(std::string_view text) {
  // Repeats must be caught during parsing, since a finished object holds one value per key.
  auto value = util::parse_record_text(text, util::RepeatedKeys::Refused);
  if (!value) return std::unexpected(value.error());
  return read_sync_file(std::move(*value));
}

namespace {

void append_text(std::string& out, const std::string& text) {
  // Going through a JSON string lets dump add the quotes and the escapes.
  out += util::dump(util::Json(text));
}

void append_optional(std::string& out, const std::optional<std::string>& text) {
  if (text)
    append_text(out, *text);
  else
    out += "null";
}

// Shared by change_text and batch_text, so the size split_batch measures for one change is exactly
// what that change takes up in the sealed text.
void append_change(std::string& out, const SyncChange& change) {
  out += "{\"table\":";
  append_text(out, change.table);
  out += ",\"id\":";
  append_text(out, change.id);
  out += ",\"payload\":";
  // A payload that holds JSON null and no payload at all give the same text, and both read back as
  // none.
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
    // Each change after the first costs one byte more for its comma: changes of 100 and 50 bytes
    // add 151 to the empty batch's text. split_batch counts on this when it fills a file.
    if (!first) out += ',';
    first = false;
    append_change(out, change);
  }
  out += "]}";
  return out;
}

util::Json to_json(const SyncChange& change) {
  util::Json out = util::Json::object();
  // An absent mark is stored as an explicit null, so the key is present in every answer.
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

// Saves building a JSON tree with a copy of each payload. The members must stay the same, and in
// the same sorted order, as those to_json sets, or the two forms of the answer would differ.
std::string changes_answer_text(const std::vector<SyncChange>& changes) {
  std::string out = "[";
  for (const SyncChange& change : changes) {
    // Anything beyond the opening bracket means a change has been written, so a comma is due.
    if (out.size() > 1) out += ',';
    db::JsonObject(out)
        .member("deletedAt", change.deletedAt)
        .member("id", change.id)
        .member("payload", change.payload)
        .member("table", change.table)
        .member("updatedAt", change.updatedAt);
  }
  out += ']';
  return out;
}

}  // namespace journaling_app::sync
