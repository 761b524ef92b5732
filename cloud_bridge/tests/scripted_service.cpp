/*
 * Plays the cloud service for tests: every request is logged, matched with a scripted step and
 * answered later from one worker thread. A request method calls take() on the caller's thread,
 * then hands deliver() a closure that run() executes when it falls due. The closures read and
 * change the in-memory store only at that moment, so an answer reflects the store at delivery, not
 * at the time of the call. One non-recursive mutex guards the store, scripts, log and queues, so
 * it must be free whenever a completion or another locking method is called.
 */
#include "scripted_service.h"

#include <algorithm>

namespace journaling_app::cloud_bridge::testing {

namespace {

Error zone_not_found(const ZoneID& zone) {
  return Error{"Zone not found: " + zone.zoneName, cloud_error::kZoneNotFound};
}

Error unknown_item(const std::string& name) {
  return Error{"Unknown item: " + name, cloud_error::kUnknownItem};
}

}  // namespace

// worker_ is the last member declared, so the mutex, condition variables and queues already exist
// when run() starts using them.
ScriptedService::ScriptedService() : worker_([this] { run(); }) {}

// Completions still queued or held are discarded without being called. The join waits for one
// already running, so the service must not be destroyed from inside a completion.
ScriptedService::~ScriptedService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void ScriptedService::script(Call call, Step step) {
  std::lock_guard lock(mutex_);
  scripts_[call].push_back(std::move(step));
}

void ScriptedService::set_account_status(AccountStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void ScriptedService::add_zone(const std::string& zoneName) {
  std::lock_guard lock(mutex_);
  zones_.insert(zoneName);
}

void ScriptedService::put_record(Record record) {
  std::lock_guard lock(mutex_);
  // The key is read before the assignment moves the record's contents. A record of the same name
  // is replaced, and tag and dates stay as given, unlike in saveRecord().
  records_[record.recordID.recordName] = std::move(record);
}

void ScriptedService::put_unreadable(const std::string& recordName) {
  std::lock_guard lock(mutex_);
  // Only queries consult this set; fetchRecord() looks solely at the stored records.
  unreadable_.insert(recordName);
}

std::optional<Record> ScriptedService::record(const std::string& recordName) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(recordName);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

std::optional<QuerySubscription> ScriptedService::subscription(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = subscriptions_.find(id);
  if (it == subscriptions_.end()) return std::nullopt;
  return it->second;
}

std::vector<Received> ScriptedService::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<Call> ScriptedService::calls() const {
  std::vector<Call> out;
  // received() locks and returns a copy, so no lock may be held here.
  for (const auto& r : received()) out.push_back(r.call);
  return out;
}

void ScriptedService::release() {
  {
    std::lock_guard lock(mutex_);
    for (auto& job : held_) {
      // Held jobs keep their original order number, so those released together run in the order
      // they were requested. A held step requested afterwards waits for the next release().
      job.due = Clock::now();
      jobs_.push_back(std::move(job));
    }
    held_.clear();
  }
  wake_.notify_all();
}

int ScriptedService::drain() {
  std::unique_lock lock(mutex_);
  // run() removes a job from the queue before executing it, so an empty queue alone could mean the
  // last completion is still running. For the same reason, calling this from a completion would
  // block forever. The result counts completions since construction, not since the previous drain.
  idle_.wait(lock, [&] { return jobs_.empty() && running_ == 0; });
  return delivered_;
}

Step ScriptedService::take(Call call, const Database& db, std::string detail,
                           int qualityOfService) {
  std::lock_guard lock(mutex_);
  // Logged before the step is chosen, so calls that fail or are never answered show up in
  // received() too.
  received_.push_back(Received{call, db, std::move(detail), qualityOfService});
  auto& steps = scripts_[call];
  if (steps.empty()) return Step::store();
  Step step = std::move(steps.front());
  steps.pop_front();
  return step;
}

void ScriptedService::deliver(const Step& step, std::function<void()> answer) {
  if (step.kind == Step::Kind::never) return;  // the completion is dropped, never called
  {
    std::lock_guard lock(mutex_);
    // Even a zero delay goes through the queue, so a completion never runs inside the request
    // itself. With delays of 50 ms and then 0 ms requested back to back, the second normally
    // answers first. For a held step, release() overwrites the due time.
    Job job{Clock::now() + step.delay, next_order_++, std::move(answer)};
    (step.kind == Step::Kind::held ? held_ : jobs_).push_back(std::move(job));
  }
  wake_.notify_all();
}

void ScriptedService::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    // Earliest due time wins, and the request order breaks ties.
    auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == jobs_.end()) {
      wake_.wait(lock);
      continue;
    }
    // The due time is copied because the wait gives up the mutex, and a job added meanwhile can
    // reallocate the vector under the iterator. Waking early is harmless: the loop picks the
    // earliest job again, which may be a new one.
    if (const auto due = next->due; due > Clock::now()) {
      wake_.wait_until(lock, due);
      continue;
    }
    auto job = std::move(next->run);
    jobs_.erase(next);
    // Raised before unlocking, so drain() cannot see an idle service between the erase and the
    // call.
    ++running_;
    // Completions lock the mutex themselves and may issue further requests, which would deadlock
    // if it were still held.
    lock.unlock();
    job();
    lock.lock();
    --running_;
    ++delivered_;
    idle_.notify_all();
  }
}

void ScriptedService::accountStatus(const Container& container, AccountStatusCompletion done) {
  const Step step = take(Call::accountStatus, Database{container, {}}, "");
  deliver(step, [this, step, done] {
    // An empty step is not singled out here and answers with the stored status.
    if (step.kind == Step::Kind::error) return done(AccountStatus::available, step.error);
    std::unique_lock lock(mutex_);
    const AccountStatus status = status_;
    lock.unlock();
    done(status, std::nullopt);
  });
}

void ScriptedService::fetchRecordZone(const Database& db, const ZoneID& zoneID,
                                      Completion<RecordZone> done) {
  const Step step = take(Call::fetchRecordZone, db, zoneID.zoneName);
  deliver(step, [this, step, zoneID, done] {
    if (step.kind == Step::Kind::error) return done(std::nullopt, step.error);
    if (step.kind == Step::Kind::empty) return done(std::nullopt, std::nullopt);
    std::unique_lock lock(mutex_);
    const bool exists = zones_.contains(zoneID.zoneName);
    lock.unlock();
    if (!exists) return done(std::nullopt, zone_not_found(zoneID));
    done(RecordZone{zoneID}, std::nullopt);
  });
}

void ScriptedService::saveRecordZone(const Database& db, const RecordZone& zone,
                                     Completion<RecordZone> done) {
  const Step step = take(Call::saveRecordZone, db, zone.zoneID.zoneName);
  deliver(step, [this, step, zone, done] {
    if (step.kind == Step::Kind::error) return done(std::nullopt, step.error);
    if (step.kind == Step::Kind::empty) return done(std::nullopt, std::nullopt);
    // add_zone() takes the lock itself. An empty step returns earlier and leaves the zone
    // uncreated.
    add_zone(zone.zoneID.zoneName);
    done(zone, std::nullopt);
  });
}

void ScriptedService::fetchSubscription(const Database& db, const std::string& subscriptionID,
                                        Completion<QuerySubscription> done) {
  const Step step = take(Call::fetchSubscription, db, subscriptionID);
  deliver(step, [this, step, subscriptionID, done] {
    if (step.kind == Step::Kind::error) return done(std::nullopt, step.error);
    if (step.kind == Step::Kind::empty) return done(std::nullopt, std::nullopt);
    auto found = subscription(subscriptionID);
    if (!found) return done(std::nullopt, unknown_item(subscriptionID));
    done(found, std::nullopt);
  });
}

void ScriptedService::modifySubscriptions(const Database& db, std::vector<QuerySubscription> toSave,
                                          std::vector<std::string>, int qualityOfService,
                                          OperationCompletion done) {
  std::string detail;
  // IDs are joined without a separator: saving "a" and "b" is logged as "ab".
  for (const auto& s : toSave) detail += s.subscriptionID;
  const Step step = take(Call::modifySubscriptions, db, detail, qualityOfService);
  deliver(step, [this, step, toSave, done] {
    if (step.kind == Step::Kind::error) return done(step.error);
    if (step.kind != Step::Kind::empty) {  // stored now or once released
      std::lock_guard lock(mutex_);
      for (const auto& s : toSave) subscriptions_[s.subscriptionID] = s;
    }
    done(std::nullopt);
  });
}

void ScriptedService::addQueryOperation(const Database& db, QueryOperation operation) {
  const Step step = take(Call::query, db, operation.zoneID.zoneName, operation.qualityOfService);
  deliver(step, [this, step, operation] {
    if (step.kind == Step::Kind::empty) return operation.queryResult(std::nullopt);
    std::unique_lock lock(mutex_);
    // This check precedes the scripted error, so a failing query on an unknown zone reports the
    // missing zone instead.
    if (!zones_.contains(operation.zoneID.zoneName)) {
      lock.unlock();
      return operation.queryResult(zone_not_found(operation.zoneID));
    }
    std::vector<Record> matched;
    // Records match by type alone; their own zone is not compared.
    for (const auto& [name, r] : records_)
      if (r.recordType == operation.recordType) matched.push_back(r);
    const std::set<std::string> unreadable = unreadable_;
    lock.unlock();
    // Newest first; records with equal dates come in no particular order.
    std::sort(matched.begin(), matched.end(), [](const Record& a, const Record& b) {
      return a.modificationDate > b.modificationDate;
    });
    // Unreadable names are reported first, in name order and whatever record type was asked for.
    for (const auto& name : unreadable)
      operation.recordMatched(RecordID{name, operation.zoneID},
                              std::unexpected(unknown_item(name)));
    for (auto& r : matched) {
      const RecordID id = r.recordID;  // before r is moved into the call
      operation.recordMatched(id, std::move(r));
    }
    // A scripted error arrives after the matches, so the caller sees partial results and then a
    // failure.
    operation.queryResult(step.kind == Step::Kind::error ? std::optional(step.error)
                                                         : std::nullopt);
  });
}

void ScriptedService::fetchRecord(const Database& db, const RecordID& recordID,
                                  Completion<Record> done) {
  const Step step = take(Call::fetchRecord, db, recordID.recordName);
  deliver(step, [this, step, recordID, done] {
    if (step.kind == Step::Kind::error) return done(std::nullopt, step.error);
    if (step.kind == Step::Kind::empty) return done(std::nullopt, std::nullopt);
    std::unique_lock lock(mutex_);
    const bool zone = zones_.contains(recordID.zoneID.zoneName);
    auto it = records_.find(recordID.recordName);
    std::optional<Record> found;
    // Copied under the lock, since the iterator may dangle once another thread can change the map.
    if (it != records_.end()) found = it->second;
    lock.unlock();
    // A missing zone takes precedence over a missing record.
    if (!zone) return done(std::nullopt, zone_not_found(recordID.zoneID));
    if (!found) return done(std::nullopt, unknown_item(recordID.recordName));
    done(std::move(found), std::nullopt);
  });
}

void ScriptedService::saveRecord(const Database& db, Record record, Completion<Record> done) {
  const Step step = take(Call::saveRecord, db, record.recordID.recordName);
  // mutable lets the closure stamp its own captured copy of the record.
  deliver(step, [this, step, record, done]() mutable {
    if (step.kind == Step::Kind::error) return done(std::nullopt, step.error);
    if (step.kind == Step::Kind::empty) return done(std::nullopt, std::nullopt);
    std::unique_lock lock(mutex_);
    if (!zones_.contains(record.recordID.zoneID.zoneName)) {
      lock.unlock();
      return done(std::nullopt, zone_not_found(record.recordID.zoneID));
    }
    // A counter stands in for real time: the first save is stamped 1700000001 with "tag-1", the
    // next 1700000002 with "tag-2". Later saves therefore always sort as newer, however fast the
    // test runs.
    const Instant now{std::chrono::seconds(++clock_seconds_)};
    record.recordChangeTag = "tag-" + std::to_string(++tag_counter_);
    // The creation date comes from the record passed in, not from the stored one it replaces.
    if (!record.creationDate) record.creationDate = now;
    record.modificationDate = now;
    records_[record.recordID.recordName] = record;
    lock.unlock();
    done(std::move(record), std::nullopt);
  });
}

void ScriptedService::modifyRecords(const Database& db, std::vector<RecordID> toDelete,
                                    int qualityOfService, OperationCompletion done) {
  std::string detail;
  // Names are comma-separated: deleting "a" and "b" is logged as "a,b".
  for (const auto& id : toDelete) detail += (detail.empty() ? "" : ",") + id.recordName;
  const Step step = take(Call::modifyRecords, db, detail, qualityOfService);
  deliver(step, [this, step, toDelete, done] {
    if (step.kind == Step::Kind::error) return done(step.error);
    if (step.kind != Step::Kind::empty) {  // stored now or once released
      std::lock_guard lock(mutex_);
      // Erasing an unknown name does nothing, so deleting absent records still succeeds.
      for (const auto& id : toDelete) records_.erase(id.recordName);
    }
    done(std::nullopt);
  });
}

}  // namespace journaling_app::cloud_bridge::testing
