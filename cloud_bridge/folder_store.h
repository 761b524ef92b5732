#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cloud_bridge/cloud_service.h"
#include "util/result.h"

namespace journaling_app::cloud_bridge {

// The cloud database kept in a folder, one file per record:
//   <container>/<scope>/zones/<zone>/<record>.record
//   <container>/<scope>/subscriptions/<subscription>.subscription
// with every name encoded into one safe path component. Programs that share the folder are devices
// of one user; on one machine their writes take turns through the lock file `.lock`. A folder that
// a file-sync tool keeps in step may hold half-written files and the tool's own: they are skipped
// when listing and never mistaken for records. Errors carry the cloud database's codes.
class FolderStore {
 public:
  // `root` is the folder, or why there is none; `defaultContainer` names the default container.
  FolderStore(Result<std::filesystem::path> root, std::string defaultContainer);

  Result<RecordZone> fetch_record_zone(const Database& db, const ZoneID& zoneID) const;
  Result<RecordZone> save_record_zone(const Database& db, const RecordZone& zone) const;
  Result<QuerySubscription> fetch_subscription(const Database& db, const std::string& id) const;
  Result<void> modify_subscriptions(const Database& db,
                                    const std::vector<QuerySubscription>& toSave,
                                    const std::vector<std::string>& toDelete) const;
  // Every matching record of the zone in the query's order (never only a first batch), each with
  // its record or the reason its file could not be read.
  using Match = std::pair<RecordID, Result<Record>>;
  Result<std::vector<Match>> query(const Database& db, const QueryOperation& query) const;
  Result<Record> fetch_record(const Database& db, const RecordID& id) const;
  Result<Record> save_record(const Database& db, Record record) const;
  Result<void> delete_records(const Database& db, const std::vector<RecordID>& ids) const;

 private:
  Result<std::filesystem::path> database_dir(const Database& db) const;
  Result<std::filesystem::path> zone_dir(const Database& db, const ZoneID& zoneID) const;

  Result<std::filesystem::path> root_;
  std::string defaultContainer_;
};

}  // namespace journaling_app::cloud_bridge
