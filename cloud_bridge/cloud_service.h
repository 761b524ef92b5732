#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/result.h"

// The cloud database as the bridge reaches it: the platform's container, database, zone,
// subscription, query and record calls, each asynchronous, each delivering its outcome once on a
// thread of the service. The bridge's logic is written against this, so any store that gives the
// same outcomes can stand behind it.
namespace journaling_app::cloud_bridge {

// The error codes of the cloud database that the bridge and its callers act on. Every error a
// service delivers carries one of the platform's codes, never a system errno.
namespace cloud_error {
inline constexpr int kInternalError = 1;
inline constexpr int kUnknownItem = 11;
inline constexpr int kServerRecordChanged = 14;
inline constexpr int kZoneNotFound = 26;
}  // namespace cloud_error

enum class AccountStatus : int {
  couldNotDetermine = 0,
  available = 1,
  restricted = 2,
  noAccount = 3,
  temporarilyUnavailable = 4,
};

// The owner name of the current user's own zones.
inline constexpr std::string_view kCurrentUserDefaultName = "__defaultOwner__";

// The "user initiated" quality of service every operation object is given.
inline constexpr int kQualityOfServiceUserInitiated = 25;

// The largest payload one record holds (a sealed sync batch): the bridge refuses to write a larger
// one and the cloud folder to keep or read a larger record, so no file in a shared folder makes a
// listing or a read take without bound. Writers split what they send into records of this size.
inline constexpr std::uint64_t kMaxRecordPayloadBytes = std::uint64_t{32} << 20;

// A container: the default one, or one by identifier.
struct Container {
  std::optional<std::string> identifier;
};

enum class DatabaseScope { privateScope, sharedScope, publicScope };

struct Database {
  Container container;
  DatabaseScope scope = DatabaseScope::privateScope;
};

struct ZoneID {
  std::string zoneName;
  std::string ownerName;
};

struct RecordZone {
  ZoneID zoneID;
};

struct RecordID {
  std::string recordName;
  ZoneID zoneID;
};

using Bytes = std::vector<std::uint8_t>;
using FieldValue = std::variant<std::string, std::int64_t, double, Bytes>;
using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

struct Record {
  std::string recordType;
  RecordID recordID;
  std::map<std::string, FieldValue> fields;
  // Set by the store on every save; a record made locally has none.
  std::optional<std::string> recordChangeTag;
  std::optional<Instant> creationDate;
  std::optional<Instant> modificationDate;
};

// Bits of the events a query subscription fires on.
inline constexpr unsigned kFiresOnRecordCreation = 1;
inline constexpr unsigned kFiresOnRecordUpdate = 2;
inline constexpr unsigned kFiresOnRecordDeletion = 4;

struct QuerySubscription {
  std::string subscriptionID;
  std::string recordType;
  bool predicateValue = true;  // the predicate is a constant: every record of the type, or none
  unsigned firesOn = 0;
  bool shouldSendContentAvailable = false;
  std::optional<ZoneID> zoneID;
};

struct SortDescriptor {
  std::string key;  // "modificationDate" or "creationDate"
  bool ascending = true;
};

struct QueryOperation {
  std::string recordType;
  bool predicateValue = true;
  std::optional<SortDescriptor> sort;
  ZoneID zoneID;
  int qualityOfService = 0;
  // The record fields to bring back; none means every field.
  std::optional<std::vector<std::string>> desiredKeys;
  // Once per matched record, in the query's order: the record, or why it could not be read.
  std::function<void(const RecordID&, Result<Record>)> recordMatched;
  // Once at the end: success, or the error that ended the query.
  std::function<void(std::optional<Error>)> queryResult;
};

// A completion receives a value, an error, both or neither, exactly as the platform's do.
template <typename T>
using Completion = std::function<void(std::optional<T>, std::optional<Error>)>;
using OperationCompletion = std::function<void(std::optional<Error>)>;
using AccountStatusCompletion = std::function<void(AccountStatus, std::optional<Error>)>;

class CloudService {
 public:
  virtual ~CloudService() = default;

  virtual void accountStatus(const Container& container, AccountStatusCompletion done) = 0;

  // A missing zone is the error kZoneNotFound.
  virtual void fetchRecordZone(const Database& db, const ZoneID& zoneID,
                               Completion<RecordZone> done) = 0;
  virtual void saveRecordZone(const Database& db, const RecordZone& zone,
                              Completion<RecordZone> done) = 0;

  // A missing subscription is the error kUnknownItem.
  virtual void fetchSubscription(const Database& db, const std::string& subscriptionID,
                                 Completion<QuerySubscription> done) = 0;
  virtual void modifySubscriptions(const Database& db, std::vector<QuerySubscription> toSave,
                                   std::vector<std::string> toDelete, int qualityOfService,
                                   OperationCompletion done) = 0;

  virtual void addQueryOperation(const Database& db, QueryOperation operation) = 0;

  // A missing record is the error kUnknownItem; a missing zone kZoneNotFound.
  virtual void fetchRecord(const Database& db, const RecordID& recordID,
                           Completion<Record> done) = 0;
  // Saves only if the stored record is still the one the given record was fetched as (same change
  // tag; no stored record for a record without one), else kServerRecordChanged.
  virtual void saveRecord(const Database& db, Record record, Completion<Record> done) = 0;
  // A modify-records operation that deletes the given records and saves none.
  virtual void modifyRecords(const Database& db, std::vector<RecordID> toDelete,
                             int qualityOfService, OperationCompletion done) = 0;
};

}  // namespace journaling_app::cloud_bridge
