#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cloud_bridge/cloud_service.h"

namespace journaling_app::cloud_bridge::testing {

enum class Call {
  accountStatus,
  fetchRecordZone,
  saveRecordZone,
  fetchSubscription,
  modifySubscriptions,
  query,
  fetchRecord,
  saveRecord,
  modifyRecords,
};

// How one scripted call ends: as the in-memory store answers, with an error, with neither value
// nor error, or never; after `delay`. A held step answers as the store does once the test releases
// it, so an answer can come after the bridge gave up however slowly the bridge's thread runs.
struct Step {
  enum class Kind { store, error, empty, never, held };
  Kind kind = Kind::store;
  std::chrono::milliseconds delay{0};
  Error error;

  static Step store(std::chrono::milliseconds delay = {}) { return {Kind::store, delay, {}}; }
  static Step fail(Error error, std::chrono::milliseconds delay = {}) {
    return {Kind::error, delay, std::move(error)};
  }
  static Step empty(std::chrono::milliseconds delay = {}) { return {Kind::empty, delay, {}}; }
  static Step never() { return {Kind::never, {}, {}}; }
  static Step held() { return {Kind::held, {}, {}}; }
};

// One call as the service received it.
struct Received {
  Call call;
  Database database;
  std::string detail;  // the zone, subscription or record name(s) it was about
  int qualityOfService = 0;
};

// A cloud service whose answers a test scripts: each call takes the next scripted step of its kind,
// or, with none left, answers from a small in-memory store at once. Completions run on the
// service's own thread, as the platform's do; a delayed one may come after the bridge gave up.
class ScriptedService : public CloudService {
 public:
  ScriptedService();
  ~ScriptedService() override;

  void script(Call call, Step step);
  // What a `store` step of the account status answers (available unless set).
  void set_account_status(AccountStatus status);

  // The in-memory store.
  void add_zone(const std::string& zoneName);
  void put_record(Record record);
  // A record the query reports as an error instead of a record.
  void put_unreadable(const std::string& recordName);
  std::optional<Record> record(const std::string& recordName) const;
  std::optional<QuerySubscription> subscription(const std::string& id) const;

  std::vector<Received> received() const;
  std::vector<Call> calls() const;
  // Makes the held completions due now.
  void release();
  // Blocks until every completion that is not held has run; answers how many have run.
  int drain();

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
  using Clock = std::chrono::steady_clock;
  struct Job {
    Clock::time_point due;
    std::uint64_t order;
    std::function<void()> run;
  };

  // Records the call and takes its step.
  Step take(Call call, const Database& db, std::string detail, int qualityOfService = 0);
  // Runs `answer` after the step's delay, or drops it for a step that never answers. `answer`
  // gets the step and runs on the service's thread.
  void deliver(const Step& step, std::function<void()> answer);
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Call, std::deque<Step>> scripts_;
  std::vector<Received> received_;
  AccountStatus status_ = AccountStatus::available;
  std::set<std::string> zones_;
  std::map<std::string, Record> records_;
  std::set<std::string> unreadable_;
  std::map<std::string, QuerySubscription> subscriptions_;
  std::int64_t clock_seconds_ = 1'700'000'000;
  int tag_counter_ = 0;

  std::vector<Job> jobs_;
  std::vector<Job> held_;
  std::uint64_t next_order_ = 0;
  int running_ = 0;
  int delivered_ = 0;
  bool stopping_ = false;
  std::condition_variable idle_;
  std::thread worker_;
};

}  // namespace journaling_app::cloud_bridge::testing
