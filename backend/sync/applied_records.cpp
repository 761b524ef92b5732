#include "sync/applied_records.h"

#include "db/connection.h"
#include "db/rows.h"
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
    auto read = r.finish(std::move(record));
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

Result<std::vector<AppliedRecord>> load_applied_records(const std::string& db_path) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  auto stmt = conn->prepare("SELECT name, changeTag FROM sync_applied_records ORDER BY name");
  if (!stmt) return std::unexpected(stmt.error());
  return db::collect_rows(
      *stmt, +[](const db::Statement& row) -> Result<AppliedRecord> {
        AppliedRecord record;
        if (auto r = db::read_columns(row, record.name, record.changeTag); !r)
          return std::unexpected(r.error());
        return record;
      });
}

Result<void> add_applied_records(const std::string& db_path,
                                 std::span<const AppliedRecord> records) {
  auto conn = db::open_connection(db_path);
  if (!conn) return std::unexpected(conn.error());
  auto transaction = db::Transaction::begin(*conn, db::Transaction::Immediate);
  if (!transaction) return std::unexpected(transaction.error());
  auto stmt =
      conn->prepare("INSERT OR REPLACE INTO sync_applied_records (name, changeTag) VALUES (?, ?)");
  if (!stmt) return std::unexpected(stmt.error());
  for (const auto& record : records) {
    if (auto r = stmt->bind(1, record.name); !r) return r;
    if (auto r = stmt->bind(2, record.changeTag); !r) return r;
    if (auto r = stmt->run(); !r) return r;
    if (auto r = stmt->reset(); !r) return r;
  }
  return transaction->commit();
}

}  // namespace journaling_app::sync
