#include "cloud_bridge/cloud_folder.h"

#include <cstdlib>

#include "cloud_bridge/folder_kind.h"

namespace journaling_app::cloud_bridge {

namespace {

template <typename T>
std::pair<std::optional<T>, std::optional<Error>> split(Result<T> r) {
  if (r) return {std::move(*r), std::nullopt};
  return {std::nullopt, std::move(r.error())};
}

std::optional<Error> error_of(const Result<void>& r) {
  if (r) return std::nullopt;
  return r.error();
}

template <typename T>
void complete(const Completion<T>& done, Result<T> r) {
  auto [value, error] = split(std::move(r));
  done(std::move(value), std::move(error));
}

}  // namespace

CloudFolderService::CloudFolderService(Result<std::filesystem::path> root,
                                       std::string defaultContainer)
    : root_(root), store_(std::move(root), std::move(defaultContainer)) {}

// A read of a local disk waits on nothing but the disk: done here, it spares the hand-off to the
// folder's thread and back, which on an idle machine was a third of a read. Writes take the lock
// that another program may hold, and a network or FUSE folder may keep even a read waiting: those
// go to the thread, where the bridge's wait for them is bounded.
void CloudFolderService::read(std::move_only_function<void()> job) {
  if (root_ && reads_stay_local(*root_))
    job();
  else
    post(std::move(job));
}

// Nothing to look up: answered on the caller's thread, before the bridge starts its wait.
void CloudFolderService::accountStatus(const Container&, AccountStatusCompletion done) {
  done(AccountStatus::available, std::nullopt);
}

void CloudFolderService::fetchRecordZone(const Database& db, const ZoneID& zoneID,
                                         Completion<RecordZone> done) {
  read([this, db, zoneID, done = std::move(done)] {
    complete(done, store_.fetch_record_zone(db, zoneID));
  });
}

void CloudFolderService::saveRecordZone(const Database& db, const RecordZone& zone,
                                        Completion<RecordZone> done) {
  post([this, db, zone, done = std::move(done)] {
    complete(done, store_.save_record_zone(db, zone));
  });
}

void CloudFolderService::fetchSubscription(const Database& db, const std::string& subscriptionID,
                                           Completion<QuerySubscription> done) {
  read([this, db, subscriptionID, done = std::move(done)] {
    complete(done, store_.fetch_subscription(db, subscriptionID));
  });
}

void CloudFolderService::modifySubscriptions(const Database& db,
                                             std::vector<QuerySubscription> toSave,
                                             std::vector<std::string> toDelete, int,
                                             OperationCompletion done) {
  post([this, db, toSave = std::move(toSave), toDelete = std::move(toDelete),
        done = std::move(done)] {
    done(error_of(store_.modify_subscriptions(db, toSave, toDelete)));
  });
}

void CloudFolderService::addQueryOperation(const Database& db, QueryOperation operation) {
  read([this, db, operation = std::move(operation)] {
    auto matches = store_.query(db, operation);
    if (!matches) {
      operation.queryResult(std::move(matches.error()));
      return;
    }
    for (auto& [id, record] : *matches) operation.recordMatched(id, std::move(record));
    operation.queryResult(std::nullopt);
  });
}

void CloudFolderService::fetchRecord(const Database& db, const RecordID& recordID,
                                     Completion<Record> done) {
  read([this, db, recordID, done = std::move(done)] {
    complete(done, store_.fetch_record(db, recordID));
  });
}

void CloudFolderService::saveRecord(const Database& db, Record record, Completion<Record> done) {
  post([this, db, record = std::move(record), done = std::move(done)]() mutable {
    complete(done, store_.save_record(db, std::move(record)));
  });
}

void CloudFolderService::modifyRecords(const Database& db, std::vector<RecordID> toDelete, int,
                                       OperationCompletion done) {
  post([this, db, toDelete = std::move(toDelete), done = std::move(done)] {
    done(error_of(store_.delete_records(db, toDelete)));
  });
}

Result<std::filesystem::path> cloud_folder_path() {
  if (const char* dir = std::getenv("TAVRIN_CLOUD_DIR"); dir != nullptr && *dir != '\0')
    return std::filesystem::path(dir);
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return std::filesystem::path(data) / "tavrin-cloud";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".local" / "share" / "tavrin-cloud";
  return fail("Cloud folder: no place for it; set TAVRIN_CLOUD_DIR or HOME");
}

std::shared_ptr<CloudService> make_cloud_folder_service() {
  return std::make_shared<CloudFolderService>(cloud_folder_path());
}

}  // namespace journaling_app::cloud_bridge
