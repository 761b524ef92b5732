#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cloud_bridge/cloud_service.h"
#include "cloud_bridge/folder_store.h"
#include "util/task_queue.h"

namespace journaling_app::cloud_bridge {

// The container an empty container identifier stands for: the one the program's records live in.
inline constexpr std::string_view kDefaultContainer = "iCloud.com.tavrin.journal";

// The cloud database of this program: the folder store, answered asynchronously on a thread of its
// own as the platform's service answers, so that a folder that hangs cannot hold a request past
// its bounded wait. What cannot wait on anyone is answered at once, on the caller's thread: the
// account (always available), and reads of a folder on a local disk.
class CloudFolderService : public CloudService {
 public:
  CloudFolderService(Result<std::filesystem::path> root,
                     std::string defaultContainer = std::string(kDefaultContainer));
  CloudFolderService(const CloudFolderService&) = delete;
  CloudFolderService& operator=(const CloudFolderService&) = delete;

  void accountStatus(const Container& container, AccountStatusCompletion done) override;
  void fetchRecordZone(const Database& db, const ZoneID& zoneID,
                       Completion<RecordZone> done) override;
  void saveRecordZone(const Database& db, const RecordZone& zone,
                      Completion<RecordZone> done) override;
  void fetchSubscription(const Database& db, const std::string& subscriptionID,
                         Completion<QuerySubscription> done) override;
  void modifySubscriptions(const Database& db, std::vector<QuerySubscription> toSave,
                           std::vector<std::string> toDelete, int qualityOfService,
                           OperationCompletion done) override;
  void addQueryOperation(const Database& db, QueryOperation operation) override;
  void fetchRecord(const Database& db, const RecordID& recordID, Completion<Record> done) override;
  void saveRecord(const Database& db, Record record, Completion<Record> done) override;
  void modifyRecords(const Database& db, std::vector<RecordID> toDelete, int qualityOfService,
                     OperationCompletion done) override;

 private:
  void post(std::move_only_function<void()> job) { jobs_.post(std::move(job)); }
  void read(std::move_only_function<void()> job);

  const Result<std::filesystem::path> root_;
  const FolderStore store_;
  util::TaskQueue jobs_{1, 1};  // after the store: its jobs use it
};

// The cloud folder: $TAVRIN_CLOUD_DIR when set, else "tavrin-cloud" in the user's data home
// ($XDG_DATA_HOME, else ~/.local/share).
Result<std::filesystem::path> cloud_folder_path();

// The program's cloud database, over the cloud folder.
std::shared_ptr<CloudService> make_cloud_folder_service();

}  // namespace journaling_app::cloud_bridge
