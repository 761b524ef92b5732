// The bridge's operations on the cloud database. Every cloud call is waited for with a bound; the
// completions capture only what outlives the request (the service that runs them, the log sink, the
// wait's own boxes), so one that arrives after its wait gave up touches nothing freed.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "cloud_bridge/bounded_wait.h"
#include "cloud_bridge/bridge.h"
#include "util/base64.h"
#include "util/time.h"
#include "util/uuid.h"

namespace journaling_app::cloud_bridge {

namespace {

// Each prefix names the operation a log line belongs to, so lines of different operations can be
// told apart.
constexpr std::string_view kPrefixRead = "[CloudKitBridge] readArtifact: ";
constexpr std::string_view kPrefixWrite = "[CloudKitBridge] writeArtifact: ";
constexpr std::string_view kPrefixList = "[CloudKitBridge] listArtifacts: ";

std::string read_line(std::string_view text) {
  return std::string(kPrefixRead) + std::string(text);
}
std::string write_line(std::string_view text) {
  return std::string(kPrefixWrite) + std::string(text);
}

// The lambda takes unsigned char because tolower is undefined for a negative char, which a byte of
// non-ASCII UTF-8 can be.
std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string upper_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Case is ignored, so "Public" selects the public database; without a scope the answer is
// "private".
std::string scope_text(const BridgeTargetOptions& options) {
  return lower_ascii(options.databaseScope.value_or("private"));
}

// Null stands both for a missing field and for one of another type. The pointer leads into the
// record, so it is good only while that field is left unchanged.
const std::string* text_field(const Record& record, const std::string& key) {
  auto it = record.fields.find(key);
  return it == record.fields.end() ? nullptr : std::get_if<std::string>(&it->second);
}

// A number field's integer value: a whole number as it is, a double cut toward zero and held to
// the range of a 64-bit integer.
std::optional<std::int64_t> integer_field(const Record& record, const std::string& key) {
  auto it = record.fields.find(key);
  if (it == record.fields.end()) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
  if (const auto* d = std::get_if<double>(&it->second)) {
    // NaN fails both range checks below, and casting it is undefined, so it becomes 0 first.
    if (std::isnan(*d)) return 0;
    if (*d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    // The bound is 2 to the 63rd, one more than the largest 64-bit integer, so a double equal to
    // it must be held back too. Within the range, 2.9 gives 2 and -2.9 gives -2.
    if (*d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> iso8601_string(const std::optional<Instant>& date) {
  if (!date) return std::nullopt;
  // Fractions are dropped toward the past, also before the epoch: 1.9 seconds gives 1 and -0.5
  // gives -1.
  std::string text = util::format_timestamp(std::chrono::floor<std::chrono::seconds>(*date));
  // Cuts six characters off the end and puts Z there, so 10:20:30+00:00 becomes 10:20:30Z. This
  // relies on format_timestamp ending its text with that offset.
  text.replace(text.size() - std::string_view("+00:00").size(), std::string::npos, "Z");
  return text;
}

// Fields that are missing or of an unexpected type stay unset instead of failing the artifact. The
// scope comes from the options, while the zone, dates and change token come from the record.
BridgeArtifact make_artifact(const Record& record, const BridgeTargetOptions& options) {
  BridgeArtifact artifact;
  artifact.id = record.recordID.recordName;
  BridgeArtifactMetadata& m = artifact.metadata;
  if (const auto* v = text_field(record, "deviceId")) m.deviceId = *v;
  if (const auto* v = text_field(record, "exportedAt")) m.exportedAt = *v;
  if (const auto* v = text_field(record, "checksum")) m.checksum = *v;
  m.changeCount = integer_field(record, "changeCount");
  m.changeToken = record.recordChangeTag;
  m.createdAt = iso8601_string(record.creationDate);
  m.modifiedAt = iso8601_string(record.modificationDate);
  m.zoneName = record.recordID.zoneID.zoneName;
  m.databaseScope = scope_text(options);
  return artifact;
}

// The owner is fixed to the current user, so options can choose a zone's name but not another
// user's zone.
ZoneID CloudKitBridge::zone_id(const BridgeTargetOptions& options) const {
  return ZoneID{options.zoneName.value_or(std::string(kDefaultZoneName)),
                std::string(kCurrentUserDefaultName)};
}

// Resolves a target before each operation that reaches the cloud: it picks the container, asks for
// the account's status and then picks the scope. An account problem thus shows up before any
// record is touched.
Result<CloudKitBridge::Target> CloudKitBridge::database(const BridgeTarget& target) {
  Target out;
  out.options = target.options.value_or(BridgeTargetOptions{});
  // An identifier in the options wins over the target's own, even when it is empty. An empty one
  // becomes no identifier, which FolderStore reads as its default container.
  const std::string& id = out.options.containerIdentifier.value_or(target.identifier);
  out.database.container = Container{id.empty() ? std::nullopt : std::optional(id)};

  CloudService* service = service_.get();
  const Container container = out.database.container;
  auto status = wait_for_completion<AccountStatus>(
      timeouts_.account_status_timeout, [&](Completion<AccountStatus> done) {
        service->accountStatus(container, [done](AccountStatus s, std::optional<Error> error) {
          done(s, std::move(error));
        });
      });
  // No answer in time: go on as though the account were available.
  if (status) {
    // The wait itself succeeded here, so this is the service's own error, and it is passed on
    // unchanged.
    if (status->error) return std::unexpected(std::move(*status->error));
    // An answer with neither status nor error counts as available, and so do statuses not named
    // below.
    switch (status->result.value_or(AccountStatus::available)) {
      case AccountStatus::couldNotDetermine:
      case AccountStatus::restricted:
        return fail(CloudKitBridgeError::restricted);
      case AccountStatus::noAccount:
        return fail(CloudKitBridgeError::notSignedIn);
      default:
        break;
    }
  }

  const std::string scope = scope_text(out.options);
  // A scope that is not recognised selects the private database.
  out.database.scope = scope == "public"   ? DatabaseScope::publicScope
                       : scope == "shared" ? DatabaseScope::sharedScope
                                           : DatabaseScope::privateScope;
  return out;
}

// Works in order: account, zone, subscription. A failure ends the call, and a missing or empty
// subscription ID means that none is wanted.
Result<void> CloudKitBridge::ensure_target(const BridgeTarget& target) {
  auto t = database(target);
  if (!t) return std::unexpected(t.error());
  if (auto r = ensure_zone_exists(t->database, zone_id(t->options)); !r) return r;
  const auto& subscriptionId = t->options.subscriptionId;
  if (subscriptionId && !subscriptionId->empty())
    return ensure_subscription(t->database, *subscriptionId);
  return ok();
}

Result<void> CloudKitBridge::ensure_zone_exists(const Database& db, const ZoneID& zoneID) {
  CloudService* service = service_.get();
  // A fetch or save that ends with neither a zone nor an error counts as success.
  auto done = perform_sync<bool>(timeouts_.operation_timeout, [&](Completion<bool> finish) {
    // The save is started from inside the fetch's completion, so one timeout covers both steps.
    // The lambda copies db and zoneID because it may run after this method has returned.
    service->fetchRecordZone(
        db, zoneID,
        [service, db, zoneID, finish](std::optional<RecordZone>, std::optional<Error> error) {
          // Just a missing zone leads to a save; any other error goes to the waiting caller.
          if (error && error->code == cloud_error::kZoneNotFound) {
            service->saveRecordZone(
                db, RecordZone{zoneID},
                [finish](std::optional<RecordZone>, std::optional<Error> saveError) {
                  // The `true` gives the wait a result even when the service returned no zone; a
                  // failure still travels in the error.
                  finish(true, std::move(saveError));
                });
            // Without this return the wait would end with the not-found error while the save is
            // still running.
            return;
          }
          finish(true, std::move(error));
        });
  });
  if (!done) return std::unexpected(done.error());
  return ok();
}

// Follows the same pattern as ensure_zone_exists: fetch, create if unknown, one timeout for both.
Result<void> CloudKitBridge::ensure_subscription(const Database& db,
                                                 const std::string& subscriptionId) {
  QuerySubscription subscription;
  subscription.subscriptionID = subscriptionId;
  subscription.recordType = std::string(kRecordType);
  // True matches all records of the type, so the subscription is not narrowed further.
  subscription.predicateValue = true;
  // The flags are combined, so creation, update and deletion each trigger it.
  subscription.firesOn = kFiresOnRecordCreation | kFiresOnRecordUpdate | kFiresOnRecordDeletion;
  subscription.shouldSendContentAvailable = true;

  CloudService* service = service_.get();
  // An existing subscription is left as it is.
  auto done = perform_sync<bool>(timeouts_.operation_timeout, [&](Completion<bool> finish) {
    service->fetchSubscription(
        db, subscriptionId,
        [service, db, subscription, finish](std::optional<QuerySubscription>,
                                            std::optional<Error> error) {
          if (error && error->code == cloud_error::kUnknownItem) {
            service->modifySubscriptions(
                db, {subscription}, {}, kQualityOfServiceUserInitiated,
                [finish](std::optional<Error> saveError) { finish(true, std::move(saveError)); });
            // The completion of the save finishes the wait, so this branch must not fall through
            // to the line below.
            return;
          }
          finish(true, std::move(error));
        });
  });
  if (!done) return std::unexpected(done.error());
  return ok();
}

Result<ListResponse> CloudKitBridge::list_artifacts(const BridgeTarget& target) {
  auto t = database(target);
  if (!t) return std::unexpected(t.error());
  CloudService* service = service_.get();
  QueryOperation query;
  query.recordType = std::string(kRecordType);
  query.predicateValue = true;
  // False means descending, so the artifact modified last comes first.
  query.sort = SortDescriptor{"modificationDate", false};
  query.zoneID = zone_id(t->options);
  query.qualityOfService = kQualityOfServiceUserInitiated;
  // The answer holds metadata only, so the payloads are left where they are.
  query.desiredKeys = std::vector<std::string>{"deviceId", "exportedAt", "changeCount", "checksum"};

  auto records = perform_sync<std::vector<Record>>(
      timeouts_.operation_timeout, [&](Completion<std::vector<Record>> finish) {
        // Shared by the two callbacks below, so it lives on if the wait gives up while the query
        // is still running.
        auto matched = std::make_shared<std::vector<Record>>();
        // A record that arrives as an error is left out, with a line that says why: one odd file in
        // a shared folder must not stop every listing, nor go unnoticed.
        query.recordMatched = [matched, log = log_](const RecordID&, Result<Record> record) {
          if (record)
            matched->push_back(std::move(*record));
          else
            log(std::string(kPrefixList) + "Warning: skipped a record: " + record.error().message);
        };
        // Moves the collected records out, so it has to run after the last recordMatched call.
        query.queryResult = [matched, finish](std::optional<Error> error) {
          finish(std::move(*matched), std::move(error));
        };
        service->addQueryOperation(t->database, std::move(query));
      });
  if (!records) return std::unexpected(records.error());

  ListResponse response;
  response.artifacts.reserve(records->size());
  // Keeps the order in which the records arrived, which is the query's sort order.
  for (const auto& record : *records)
    response.artifacts.push_back(make_artifact(record, t->options));
  return response;
}

// Fetches one record and returns its payload bytes with the metadata. A missing record is an error
// here, unlike in write_artifact, where it leads to a new one.
Result<ReadResponse> CloudKitBridge::read_artifact(const BridgeTarget& target,
                                                   const std::string& artifactId) {
  log(read_line("Reading artifact with ID: " + artifactId));
  auto t = database(target);
  if (!t) return std::unexpected(t.error());
  const ZoneID zone = zone_id(t->options);
  log(read_line("Zone: " + zone.zoneName));

  CloudService* service = service_.get();
  auto record = perform_sync<Record>(timeouts_.operation_timeout, [&](Completion<Record> finish) {
    // The log sink is captured by value, because the completion may run after this call has given
    // up.
    service->fetchRecord(t->database, RecordID{artifactId, zone},
                         [log = log_, finish](std::optional<Record> r, std::optional<Error> error) {
                           if (error)
                             log(read_line("Error fetching record: " + error->message));
                           else if (r)
                             log(read_line("Record fetched successfully"));
                           finish(std::move(r), std::move(error));
                         });
  });
  if (!record) return std::unexpected(record.error());

  auto field = record->fields.find("payload");
  // A payload field that is missing and one that is not bytes are treated alike.
  Bytes* bytes = field == record->fields.end() ? nullptr : std::get_if<Bytes>(&field->second);
  if (bytes == nullptr) {
    log(read_line("Error - no payload data in record"));
    return fail(CloudKitBridgeError::invalidRecordPayload);
  }
  log(read_line("Payload size: " + std::to_string(bytes->size()) + " bytes"));
  auto metadata = make_artifact(*record, t->options).metadata;
  // `bytes` points into `record`, and moving from it spares a copy of what may be megabytes.
  return ReadResponse{std::move(*bytes), std::move(metadata)};
}

// Checks and decodes the payload before any cloud call, then fetches the record if an ID was
// given, lays the new fields over it and saves. The change tag that comes with a fetched record is
// what lets the save replace the stored one.
Result<WriteResponse> CloudKitBridge::write_artifact(const BridgeTarget& target,
                                                     const std::optional<std::string>& artifactId,
                                                     std::string_view payload,
                                                     const BridgeArtifactMetadata& metadata) {
  // The text of the largest payload is this long: a longer one is refused before it is decoded.
  if (payload.size() > (kMaxRecordPayloadBytes + 2) / 3 * 4)
    return fail(CloudKitBridgeError::payloadTooLarge);
  // Works out the length from groups of 3 bytes to 4 characters. Were the limit 10 bytes, the
  // check above would allow (10 + 2) / 3 * 4 = 16 characters.
  auto bytes = util::base64_decode(payload);
  if (!bytes) return fail(CloudKitBridgeError::invalidPayloadEncoding);
  // The text length alone is not exact: with a limit of 10 bytes, 16 characters without padding
  // decode to 12, so the decoded size is checked too.
  if (bytes->size() > kMaxRecordPayloadBytes) return fail(CloudKitBridgeError::payloadTooLarge);
  auto t = database(target);
  if (!t) return std::unexpected(t.error());

  // Without an ID the record gets a new UUID in upper case as its name.
  const RecordID recordID{artifactId.value_or(upper_ascii(util::new_uuid())), zone_id(t->options)};
  // A record with no fields, dates or change tag. Saving it asks for a creation, which FolderStore
  // refuses if the name is already taken.
  const Record fresh{
      std::string(kRecordType), recordID, {}, std::nullopt, std::nullopt, std::nullopt};
  CloudService* service = service_.get();
  Record record;
  if (artifactId) {
    log(write_line("Checking if record exists with ID: " + *artifactId));
    auto fetched =
        perform_sync<Record>(timeouts_.operation_timeout, [&](Completion<Record> finish) {
          service->fetchRecord(
              t->database, recordID,
              [log = log_, fresh, finish](std::optional<Record> r, std::optional<Error> error) {
                // Tested before the general case, because taking over this record's change tag
                // would allow the save to replace it.
                if (r && r->recordID.recordName == kSharedSaltRecord) {
                  // Saved as a new record, which the cloud database refuses over the existing one.
                  log(write_line("Found the shared salt record, which is never replaced"));
                  finish(fresh, std::nullopt);
                } else if (r) {
                  log(write_line("Found existing record, will update it"));
                  // Passes on the fetched fields and change tag, so the save is an update of
                  // exactly this version.
                  finish(std::move(r), std::nullopt);
                } else if (error && error->code == cloud_error::kUnknownItem) {
                  log(write_line("Record not found, creating new one"));
                  finish(fresh, std::nullopt);
                } else {
                  log(write_line("Error fetching record: " + (error ? error->message : "unknown")));
                  // Ends the wait without a record; the code after it then falls back to a fresh
                  // one.
                  finish(std::nullopt, std::move(error));
                }
              });
        });
    if (fetched) {
      record = std::move(*fetched);
    } else {
      // A failed or timed-out fetch does not end the write. The fresh record has no change tag, so
      // a store that checks tags as FolderStore does refuses it if the record exists after all.
      log(write_line("Fetch threw error, creating new record: " + fetched.error().message));
      record = fresh;
    }
  } else {
    log(write_line("No artifactId provided, creating new record with UUID"));
    record = fresh;
  }

  // Fields the metadata does not name keep what the record held.
  record.fields["payload"] = std::move(*bytes);
  // Unset metadata is skipped, so updating a record without a deviceId leaves the stored one in
  // place.
  if (metadata.deviceId) record.fields["deviceId"] = *metadata.deviceId;
  if (metadata.exportedAt) record.fields["exportedAt"] = *metadata.exportedAt;
  if (metadata.changeCount) record.fields["changeCount"] = *metadata.changeCount;
  if (metadata.checksum) record.fields["checksum"] = *metadata.checksum;

  log(write_line("Saving record to CloudKit..."));
  auto saved = perform_sync<Record>(timeouts_.operation_timeout, [&](Completion<Record> finish) {
    // The record is moved to the service, payload included, and must not be used afterwards.
    service->saveRecord(
        t->database, std::move(record),
        [log = log_, finish](std::optional<Record> r, std::optional<Error> error) {
          if (error)
            log(write_line("Error saving record: " + error->message));
          else if (r)
            log(write_line("Record saved successfully with ID: " + r->recordID.recordName));
          finish(std::move(r), std::move(error));
        });
  });
  if (!saved) return std::unexpected(saved.error());

  // Built from what the service returned rather than from what was sent, so the change token and
  // dates are those given by the save.
  BridgeArtifact artifact = make_artifact(*saved, t->options);
  log(write_line("Returning artifact with ID: " + artifact.id));
  return WriteResponse{std::move(artifact)};
}

Result<void> CloudKitBridge::delete_artifacts(const BridgeTarget& target,
                                              const std::vector<std::string>& artifactIds) {
  // Returns before the account check, so deleting nothing succeeds even when no one is signed in.
  if (artifactIds.empty()) return ok();
  auto t = database(target);
  if (!t) return std::unexpected(t.error());
  const ZoneID zone = zone_id(t->options);
  std::vector<RecordID> ids;
  ids.reserve(artifactIds.size());
  // All records are taken from the one zone the target's options name.
  for (const auto& name : artifactIds) ids.push_back(RecordID{name, zone});

  CloudService* service = service_.get();
  // Only the operation's overall result counts, not each record's.
  auto done = perform_sync<bool>(timeouts_.operation_timeout, [&](Completion<bool> finish) {
    // Sends the whole list as a single operation, so one timeout covers all the deletions
    // together.
    service->modifyRecords(
        t->database, std::move(ids), kQualityOfServiceUserInitiated,
        [finish](std::optional<Error> error) { finish(true, std::move(error)); });
  });
  if (!done) return std::unexpected(done.error());
  return ok();
}

}  // namespace journaling_app::cloud_bridge
