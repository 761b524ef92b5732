// The bridge's operations against the scripted service: every account, timeout and nil branch, in
// milliseconds.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "cloud_bridge/bridge.h"
#include "scripted_service.h"
#include "support/eventually.h"
#include "util/base64.h"
#include "util/json.h"

namespace journaling_app::cloud_bridge {
namespace {

using namespace std::chrono_literals;
using testing::Call;
using testing::ScriptedService;
using testing::Step;
using util::Json;

// These four texts are compared in full, because they are what a caller of the bridge gets to see.
constexpr auto kTimeout = "Timed out waiting for CloudKit operation";
constexpr auto kNil = "CloudKit operation returned an unexpected result";
constexpr auto kRestricted =
    "CloudKit is not available. This may be because the app is not properly signed or iCloud is "
    "restricted on this device.";
constexpr auto kNotSignedIn = "Not signed in to iCloud. Please sign in to use CloudKit sync.";

// The bridge's waits in these tests. One on calls that answer is never reached, however loaded the
// machine; a short one is for a call that never answers, where no other answer has to fit inside
// it.
constexpr std::chrono::milliseconds kAnswers = 30s;
constexpr std::chrono::milliseconds kGivesUp = 100ms;

using journaling_app::testing::eventually;

// Lines the bridge logs; shared with the bridge's completions, which may outlive a test's bridge.
struct Lines {
  // Guards `lines`: completions log from other threads while the test reads.
  std::mutex mutex;
  std::vector<std::string> lines;
  // Empties the list as it hands it over, so each check sees just the lines logged since the last
  // one.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

// Without an argument "options" is present but null, which the bridge has to treat like no options
// at all. The defaults then apply: private scope and the zone PrivateJournalZone.
Json target(Json options = nullptr) {
  Json t = {{"identifier", "iCloud.test"}, {"kind", "cloudkit"}};
  t["options"] = std::move(options);
  return t;
}

Record stored(const std::string& name, std::int64_t modified_seconds,
              FieldValue payload = Bytes{1}) {
  // Aggregate order: type, id, fields, change tag, creation date, modification date. Creation lies
  // 100 seconds before modification, and the extra 500 ms on the latter shows that answers cut
  // dates to whole seconds. For 1'700'000'000 they read 22:11:40Z and 22:13:20Z.
  Record r{std::string(CloudKitBridge::kRecordType),
           RecordID{name, ZoneID{"PrivateJournalZone", "__defaultOwner__"}},
           {},
           "t-" + name,
           Instant(std::chrono::seconds(modified_seconds - 100)),
           Instant(std::chrono::seconds(modified_seconds) + 500ms)};
  r.fields["payload"] = std::move(payload);
  return r;
}

class BridgeOperations : public ::testing::Test {
 protected:
  // The default zone exists from the start, so only tests about missing zones have to deal with
  // one.
  BridgeOperations() { service->add_zone("PrivateJournalZone"); }

  // Built on first use, so a test can change the service or the waits beforehand. A bridge already
  // made keeps the ones it was given until lazy_bridge is reset. The first call is not
  // synchronised, so a test with threads has to make it before starting them.
  CloudKitBridge& bridge() {
    if (!lazy_bridge) {
      // A copy of the pointer goes into the callback in place of `this`, so a completion that runs
      // late does not reach into a fixture that is gone.
      auto sink = lines;
      lazy_bridge =
          std::make_unique<CloudKitBridge>(service, timeouts, [sink](const std::string& line) {
            std::lock_guard lock(sink->mutex);
            sink->lines.push_back(line);
          });
    }
    return *lazy_bridge;
  }
  // The next requests go to a new bridge with these waits.
  void wait_at_most(std::chrono::milliseconds operation,
                    std::chrono::milliseconds account_status = kAnswers) {
    timeouts = {operation, account_status};
    // Drops the present bridge; bridge() builds the next one with the new waits. The service and
    // the collected lines stay as they are.
    lazy_bridge.reset();
  }

  Result<Json> perform(const std::string& operation, const Json& payload) {
    auto answer = bridge().perform(operation, util::dump(payload));
    if (!answer) return std::unexpected(answer.error());
    return *util::parse(*answer);
  }
  // On success it gives a text that no error is expected to have, so a comparison fails with a
  // readable message.
  std::string error_of(const std::string& operation, const Json& payload) {
    auto r = perform(operation, payload);
    return r ? "(no error)" : r.error().message;
  }

  // The default payload "AQID" is the bytes 1, 2, 3. A null artifactId asks the bridge to make up
  // a name.
  Json write_payload(Json artifactId, std::string payload = "AQID",
                     Json metadata = Json::object()) {
    return {{"artifactId", std::move(artifactId)},
            {"metadata", std::move(metadata)},
            {"payload", std::move(payload)},
            {"target", target()}};
  }

  std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
  std::shared_ptr<Lines> lines = std::make_shared<Lines>();
  BridgeTimeouts timeouts{kAnswers, kAnswers};
  // Declared last and so destroyed first, while the service and the lines still exist.
  std::unique_ptr<CloudKitBridge> lazy_bridge;  // made on first use by bridge()
};

// Only a clear no stops a request: no account, restricted, could not determine, or an error from
// the status call. A status the bridge does not know, such as 99, and a status that does not come
// in time both let it go on.
TEST_F(BridgeOperations, AccountStatusDecidesWhetherTheRequestGoesOn) {
  struct Case {
    std::optional<AccountStatus> status;  // none: the step below instead
    Step step;
    const char* error;  // nullptr: the list goes on
  } const cases[] = {
      {AccountStatus::couldNotDetermine, Step::store(), kRestricted},
      {AccountStatus::available, Step::store(), nullptr},
      {AccountStatus::restricted, Step::store(), kRestricted},
      {AccountStatus::noAccount, Step::store(), kNotSignedIn},
      {AccountStatus::temporarilyUnavailable, Step::store(), nullptr},
      {static_cast<AccountStatus>(99), Step::store(), nullptr},
      {std::nullopt, Step::fail(Error{"account service down", 4}), "account service down"},
      // No answer within the account wait: go on as though available.
      {std::nullopt, Step::never(), nullptr},
      {std::nullopt, Step::store(300ms), nullptr},
  };
  for (const auto& c : cases) {
    // Only these rows use the short account wait. The 300 ms answer comes well after the 100 ms
    // wait has ended, while the wait for the listing itself stays long, so just the account step
    // can time out.
    const bool late = c.step.kind == Step::Kind::never || c.step.delay > 0ms;
    wait_at_most(kAnswers, late ? kGivesUp : kAnswers);
    // Rows without a status of their own get an available account, so that the scripted step alone
    // decides the outcome.
    service->set_account_status(c.status.value_or(AccountStatus::available));
    service->script(Call::accountStatus, c.step);
    auto listed = perform("list_artifacts", {{"target", target()}});
    const auto where =
        "status " +
        std::to_string(static_cast<int>(c.status.value_or(AccountStatus::couldNotDetermine)));
    if (c.error == nullptr) {
      EXPECT_TRUE(listed) << where << ": " << listed.error().message;
    } else {
      ASSERT_FALSE(listed) << where;
      EXPECT_EQ(listed.error().message, c.error) << where;
    }
  }
}

// The list of calls is compared in full, order included: look first, create only what the look did
// not find, and deal with the zone before the subscription. A null and an empty subscription id
// both mean that no subscription is touched.
TEST_F(BridgeOperations, EnsureCreatesOnlyWhatIsMissing) {
  struct Case {
    const char* name;
    bool zone_exists;
    bool subscription_exists;
    Json subscription_id;
    std::vector<Call> calls;
  } const cases[] = {
      {"nothing there",
       false,
       false,
       "sub",
       {Call::accountStatus, Call::fetchRecordZone, Call::saveRecordZone, Call::fetchSubscription,
        Call::modifySubscriptions}},
      {"all there",
       true,
       true,
       "sub",
       {Call::accountStatus, Call::fetchRecordZone, Call::fetchSubscription}},
      {"no subscription asked for",
       false,
       false,
       nullptr,
       {Call::accountStatus, Call::fetchRecordZone, Call::saveRecordZone}},
      {"empty subscription id", true, false, "", {Call::accountStatus, Call::fetchRecordZone}},
  };
  for (const auto& c : cases) {
    // A service for each row, so that its record of calls starts empty and the zones of other rows
    // are not there.
    auto fresh = std::make_shared<ScriptedService>();
    if (c.zone_exists) fresh->add_zone("Z");
    if (c.subscription_exists)
      fresh->modifySubscriptions({}, {QuerySubscription{"sub", "Other", true, 0, false, {}}}, {}, 0,
                                 [](auto) {});
    // Lets the set-up call finish before the bridge starts using the service.
    fresh->drain();
    CloudKitBridge b(fresh, BridgeTimeouts{kAnswers, kAnswers}, [](const std::string&) {});
    Json options = {{"zoneName", "Z"}, {"subscriptionId", c.subscription_id}};
    auto answer = b.perform("ensure_target", util::dump(Json{{"target", target(options)}}));
    ASSERT_TRUE(answer) << c.name << ": " << answer.error().message;
    EXPECT_EQ(*answer, R"({"success":true})");
    auto calls = fresh->calls();
    // The set-up's modifySubscriptions was recorded first. Without removing it the comparison
    // would blame the bridge for it.
    if (c.subscription_exists) calls.erase(calls.begin());  // the test's own set-up
    EXPECT_EQ(calls, c.calls) << c.name;
    if (c.subscription_exists) {
      // The existing subscription has a different record type and must keep it: finding one under
      // the id is enough, and it is not rewritten to match.
      EXPECT_EQ(fresh->subscription("sub")->recordType, "Other");
    }
  }

  // The subscription made: every record of the type, all changes, a silent push, no zone.
  auto answer = perform("ensure_target", {{"target", target({{"subscriptionId", "tavrin.sub"}})}});
  ASSERT_TRUE(answer);
  // A second part, on the fixture's own service, where no subscription exists yet and one is made.
  auto made = service->subscription("tavrin.sub");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->recordType, "EncryptedSyncBlob");
  EXPECT_TRUE(made->predicateValue);
  EXPECT_EQ(made->firesOn, 7u);
  EXPECT_TRUE(made->shouldSendContentAvailable);
  EXPECT_FALSE(made->zoneID);
  EXPECT_EQ(service->received().back().qualityOfService, 25);
}

// A failed lookup is not taken to mean that the thing is missing. With "Permission failure" from
// fetchRecordZone the request ends there with that text and does not go on to create a zone.
TEST_F(BridgeOperations, EnsureRaisesWhatTheZoneAndSubscriptionCallsRaise) {
  const Error denied{"Permission failure", 10};
  struct Case {
    Call call;
    Step step;
    const char* error;
  } const cases[] = {
      {Call::fetchRecordZone, Step::fail(denied), "Permission failure"},
      {Call::saveRecordZone, Step::fail(denied), "Permission failure"},
      {Call::fetchSubscription, Step::fail(denied), "Permission failure"},
      {Call::modifySubscriptions, Step::fail(denied), "Permission failure"},
      {Call::fetchRecordZone, Step::never(), kTimeout},
      {Call::saveRecordZone, Step::never(), kTimeout},
      {Call::modifySubscriptions, Step::never(), kTimeout},
      // A fetch or save that ends with neither zone nor error counts as success.
      {Call::fetchRecordZone, Step::empty(), nullptr},
      {Call::saveRecordZone, Step::empty(), nullptr},
      {Call::fetchSubscription, Step::empty(), nullptr},
  };
  for (const auto& c : cases) {
    // Has no zones and no subscriptions, so a row that scripts one of the later calls is sure to
    // get that far.
    auto fresh = std::make_shared<ScriptedService>();
    fresh->script(c.call, c.step);
    // The short wait is used only where the scripted call never answers, so a slow machine cannot
    // turn another row into a timeout.
    const auto wait = c.step.kind == Step::Kind::never ? kGivesUp : kAnswers;
    CloudKitBridge b(fresh, BridgeTimeouts{wait, kAnswers}, [](const std::string&) {});
    auto answer = b.perform("ensure_target",
                            util::dump(Json{{"target", target({{"subscriptionId", "sub"}})}}));
    if (c.error == nullptr) {
      EXPECT_TRUE(answer) << static_cast<int>(c.call) << ": " << answer.error().message;
    } else {
      ASSERT_FALSE(answer) << static_cast<int>(c.call);
      EXPECT_EQ(answer.error().message, c.error);
    }
  }
}

// An explicit containerIdentifier wins over the target's identifier. When it is empty the
// container has no identifier at all, and there is no falling back to "iCloud.test". Scope names
// are matched without regard to case. An unknown one uses the private database, yet the answer
// repeats the given name in lower case, as "elsewhere" shows. An empty zone name is used as it
// stands.
TEST_F(BridgeOperations, ContainerScopeAndZoneFollowTheTarget) {
  struct Case {
    Json target;
    std::optional<std::string> container;
    DatabaseScope scope;
    const char* answered_scope;
    const char* zone;
  } const cases[] = {
      {target(), "iCloud.test", DatabaseScope::privateScope, "private", "PrivateJournalZone"},
      {target({{"containerIdentifier", "iCloud.other"}}), "iCloud.other",
       DatabaseScope::privateScope, "private", "PrivateJournalZone"},
      {target({{"containerIdentifier", ""}}), std::nullopt, DatabaseScope::privateScope, "private",
       "PrivateJournalZone"},
      {Json{{"identifier", ""}}, std::nullopt, DatabaseScope::privateScope, "private",
       "PrivateJournalZone"},
      {target({{"databaseScope", "PUBLIC"}}), "iCloud.test", DatabaseScope::publicScope, "public",
       "PrivateJournalZone"},
      {target({{"databaseScope", "Shared"}}), "iCloud.test", DatabaseScope::sharedScope, "shared",
       "PrivateJournalZone"},
      {target({{"databaseScope", "Elsewhere"}}), "iCloud.test", DatabaseScope::privateScope,
       "elsewhere", "PrivateJournalZone"},
      {target({{"zoneName", ""}}), "iCloud.test", DatabaseScope::privateScope, "private", ""},
  };
  // For the last row, whose write goes to the zone with the empty name and would otherwise fail
  // for want of a zone.
  service->add_zone("");
  for (const auto& c : cases) {
    auto written = perform("write_artifact", {{"artifactId", "w"},
                                              {"metadata", Json::object()},
                                              {"payload", "AA=="},
                                              {"target", c.target}});
    ASSERT_TRUE(written) << c.target << ": " << written.error().message;
    EXPECT_EQ(written->at("artifact").at("metadata").at("databaseScope"), c.answered_scope);
    EXPECT_EQ(written->at("artifact").at("metadata").at("zoneName"), c.zone);
    // One write makes several calls: the first received is for the account and the last is the
    // save. The container is checked on all of them, since a request must not move between
    // containers half way.
    const auto received = service->received();
    EXPECT_EQ(received.front().database.container.identifier, c.container) << c.target;
    EXPECT_EQ(received.back().database.scope, c.scope) << c.target;
    EXPECT_EQ(received.back().call, Call::saveRecord);
    for (const auto& r : received) EXPECT_EQ(r.database.container.identifier, c.container);
    // The next row needs a record of calls that starts empty. The bridge holds the old service, so
    // it has to be dropped as well.
    service = std::make_shared<ScriptedService>();
    service->add_zone("PrivateJournalZone");
    service->add_zone("");
    lazy_bridge.reset();
  }
}

TEST_F(BridgeOperations, WriteUpdatesTheNamedRecordAndKeepsFieldsItDoesNotName) {
  // Holds one field the write will replace, deviceId, and two it will not mention, checksum and
  // "other".
  Record earlier = stored("sync-1", 1'700'000'000);
  earlier.fields["checksum"] = std::string("c1");
  earlier.fields["deviceId"] = std::string("old-device");
  earlier.fields["other"] = std::int64_t{5};
  service->put_record(earlier);

  // The given token differs from the stored record's and the write still goes through, so it is
  // not used to detect a conflict. Neither it nor createdAt may end up as a field.
  auto written = perform("write_artifact", write_payload("sync-1", "AQID",
                                                         {{"deviceId", "dev"},
                                                          {"exportedAt", "2024-05-01T08:30:00Z"},
                                                          {"changeCount", 12},
                                                          {"changeToken", "not-compared"},
                                                          {"createdAt", "dropped"}}));
  ASSERT_TRUE(written) << written.error().message;
  const auto saved = service->record("sync-1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(std::get<Bytes>(saved->fields.at("payload")), (Bytes{1, 2, 3}));
  EXPECT_EQ(std::get<std::string>(saved->fields.at("deviceId")), "dev");
  EXPECT_EQ(std::get<std::string>(saved->fields.at("exportedAt")), "2024-05-01T08:30:00Z");
  EXPECT_EQ(std::get<std::int64_t>(saved->fields.at("changeCount")), 12);
  EXPECT_EQ(std::get<std::string>(saved->fields.at("checksum")), "c1");
  EXPECT_EQ(std::get<std::int64_t>(saved->fields.at("other")), 5);
  // The six are payload, deviceId, exportedAt, changeCount, checksum and "other".
  EXPECT_EQ(saved->fields.size(), 6u);  // nothing else stored: not the token, not the dates
  EXPECT_EQ(saved->creationDate, earlier.creationDate);

  // The answer describes the record as saved and not as requested: checksum was in no part of the
  // request, and the token is the one the save gave.
  const Json metadata = written->at("artifact").at("metadata");
  EXPECT_EQ(written->at("artifact").at("id"), "sync-1");
  EXPECT_EQ(metadata.at("checksum"), "c1");
  EXPECT_EQ(metadata.at("changeCount"), 12);
  EXPECT_EQ(metadata.at("changeToken"), *saved->recordChangeTag);
  // 1'700'000'000 less the 100 seconds that stored() takes off, so the date given in the request
  // has not replaced the stored one.
  EXPECT_EQ(metadata.at("createdAt"), "2023-11-14T22:11:40Z");
  EXPECT_FALSE(metadata.contains("artifactId"));
}

TEST_F(BridgeOperations, WriteWithoutAnIdMakesANewUpperCaseUuidEachTime) {
  // The fixed 4 marks a random UUID (version 4), and the set 8, 9, A, B its variant digit.
  const std::regex upper_uuid(
      "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> names;
  // The same request twice, so the two names can differ only because each is made afresh.
  for (const Json& id : {Json(nullptr), Json(nullptr)}) {
    auto written = perform("write_artifact", write_payload(id));
    ASSERT_TRUE(written) << written.error().message;
    const std::string name = written->at("artifact").at("id");
    EXPECT_TRUE(std::regex_match(name, upper_uuid)) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 2u);
  // No fetch: the name is new.
  for (auto call : service->calls()) EXPECT_NE(call, Call::fetchRecord);
}

TEST_F(BridgeOperations, WriteRefusesPayloadsThatAreNotStrictBase64OrTooLargeBeforeAnyCloudCall) {
  // Refused in turn: a line break, missing padding, padding that is too short, the URL alphabet, a
  // leading space, and text after the padding. A lenient decoder would accept several of these.
  for (const char* payload : {"AQID\n", "AQ", "AQ=", "A-_=", " AQID", "AQIDBA==x"}) {
    EXPECT_EQ(error_of("write_artifact", write_payload("x", payload)), "Invalid payload encoding")
        << payload;
  }
  // One byte over the limit, and a text too long to hold a payload within it.
  const std::string over = util::base64_encode(Bytes(kMaxRecordPayloadBytes + 1, 7));
  for (const std::string& payload : {over, over + "AAAA"})
    EXPECT_EQ(error_of("write_artifact", write_payload("x", payload)),
              "Record payload larger than 32 MiB");
  // Not even the account was asked about, so the payload is checked before the first call.
  EXPECT_TRUE(service->received().empty());
}

// The fetch only serves to find a record to update. Not found, a failure, no result and no answer
// all lead to a new record being saved, and just the log tells them apart.
TEST_F(BridgeOperations, WriteSavesANewRecordWhateverTheFetchGave) {
  struct Case {
    Step fetch;
    const char* fetch_line;
  } const cases[] = {
      {Step::store(), "Record not found, creating new one"},
      {Step::fail(Error{"Network unavailable", 3}), "Error fetching record: Network unavailable"},
      {Step::empty(), "Error fetching record: unknown"},
      {Step::never(), nullptr},
  };
  for (const auto& c : cases) {
    // After a fetch that never answers the save still has to answer within the same wait.
    wait_at_most(c.fetch.kind == Step::Kind::never ? 5s : kAnswers);
    service->script(Call::fetchRecord, c.fetch);
    auto written = perform("write_artifact", write_payload("fresh"));
    ASSERT_TRUE(written) << written.error().message;
    const auto logged = lines->take();
    // The fetch that never answers is not held to a particular line.
    if (c.fetch_line != nullptr) {
      EXPECT_NE(std::find(logged.begin(), logged.end(),
                          std::string("[CloudKitBridge] writeArtifact: ") + c.fetch_line),
                logged.end())
          << c.fetch_line;
    }
    EXPECT_EQ(service->received().back().call, Call::saveRecord);
    ASSERT_TRUE(service->record("fresh"));
    EXPECT_EQ(service->record("fresh")->recordType, "EncryptedSyncBlob");
    // Takes the record away again, so the next row also starts without one. The drain makes sure
    // that this has happened before the next write.
    service->modifyRecords({}, {RecordID{"fresh", {}}}, 0, [](auto) {});
    service->drain();
  }
}

// Unlike the fetch before it, the save decides the outcome: its error text is passed on unchanged,
// and a completion with neither record nor error is itself an error.
TEST_F(BridgeOperations, WriteFailsWhenTheSaveFailsOrBringsNothing) {
  struct Case {
    Step save;
    const char* error;
  } const cases[] = {
      {Step::fail(Error{"Server record changed", 14}), "Server record changed"},
      {Step::empty(), kNil},
      {Step::never(), kTimeout},
  };
  for (const auto& c : cases) {
    wait_at_most(c.save.kind == Step::Kind::never ? kGivesUp : kAnswers);
    service->script(Call::saveRecord, c.save);
    EXPECT_EQ(error_of("write_artifact", write_payload("x")), c.error);
  }
  // Back to the long wait, since the calls that follow do answer.
  wait_at_most(kAnswers);
  // List, read and write never make a zone: only ensure_target does.
  Json elsewhere = write_payload("x");
  elsewhere["target"] = target({{"zoneName", "Missing"}});
  EXPECT_EQ(error_of("write_artifact", elsewhere), "Zone not found: Missing");
  EXPECT_EQ(error_of("list_artifacts", {{"target", elsewhere["target"]}}),
            "Zone not found: Missing");
  // Covers everything the test has sent, the failed writes in the first part included.
  for (auto call : service->calls()) EXPECT_NE(call, Call::saveRecordZone);
}

TEST_F(BridgeOperations, ReadAnswersThePayloadAsBase64) {
  // 0xFB 0xFF splits into the six-bit values 62, 63 and 60, which are "+", "/" and "8" with one
  // "=" of padding. Both characters that differ in the URL alphabet occur, so the standard one
  // must be in use.
  Record r = stored("sync-2", 1'700'000'000, Bytes{0xFB, 0xFF});
  r.fields["deviceId"] = std::string("dev");
  r.fields["changeCount"] = 2.9;  // a number of another kind still reads as its integer value
  service->put_record(r);
  auto read = perform("read_artifact", {{"artifactId", "sync-2"}, {"target", target()}});
  ASSERT_TRUE(read) << read.error().message;
  // Compared as text, which also fixes the order of the keys. The half second in the modification
  // date is cut off and not rounded up.
  EXPECT_EQ(
      util::dump(*read),
      R"({"metadata":{"changeCount":2,"changeToken":"t-sync-2",)"
      R"("createdAt":"2023-11-14T22:11:40Z","databaseScope":"private","deviceId":"dev",)"
      R"("modifiedAt":"2023-11-14T22:13:20Z","zoneName":"PrivateJournalZone"},"payload":"+/8="})");
}

// A payload of the wrong kind and no payload at all give the same error. A fetch that brings
// nothing and one that never ends each have a text of their own.
TEST_F(BridgeOperations, ReadFailsWithoutPayloadBytesOrRecord) {
  service->put_record(stored("no-bytes", 1'700'000'000, std::string("text, not bytes")));
  // The record itself is found, so what fails is the step after the fetch.
  Record none = stored("none", 1'700'000'000);
  none.fields.clear();
  service->put_record(none);
  struct Case {
    const char* id;
    Step fetch;
    const char* error;
  } const cases[] = {
      {"no-bytes", Step::store(), "Record missing payload data"},
      {"none", Step::store(), "Record missing payload data"},
      {"missing", Step::store(), "Unknown item: missing"},
      {"none", Step::empty(), kNil},
      {"none", Step::never(), kTimeout},
  };
  for (const auto& c : cases) {
    wait_at_most(c.fetch.kind == Step::Kind::never ? kGivesUp : kAnswers);
    service->script(Call::fetchRecord, c.fetch);
    EXPECT_EQ(error_of("read_artifact", {{"artifactId", c.id}, {"target", target()}}), c.error)
        << c.id;
  }
}

// Ordered by modification date and not by the order of storing, which is old, new, mid. One bad
// record costs only itself and a warning, whereas a failure of the query as a whole is an error.
TEST_F(BridgeOperations, ListAnswersNewestFirstAndSkipsRecordsThatCameAsErrorsWithAWarning) {
  service->put_record(stored("old", 1'600'000'000));
  service->put_record(stored("new", 1'700'000'000));
  service->put_record(stored("mid", 1'650'000'000));
  // Has the latest date of all, so it would come first if records of other types were let through.
  Record foreign = stored("other-type", 1'800'000'000);
  foreign.recordType = "SomethingElse";
  service->put_record(foreign);
  service->put_unreadable("broken");

  auto listed = perform("list_artifacts", {{"target", target()}});
  ASSERT_TRUE(listed) << listed.error().message;
  std::vector<std::string> ids;
  for (const auto& a : listed->at("artifacts")) ids.push_back(a.at("id"));
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "mid", "old"}));
  // The complete log: a single warning, and nothing about the record of another type.
  EXPECT_EQ(lines->take(), std::vector<std::string>{"[CloudKitBridge] listArtifacts: Warning: "
                                                    "skipped a record: Unknown item: broken"});
  EXPECT_FALSE(listed->contains("nextChangeToken"));
  EXPECT_EQ(listed->at("artifacts")[0].at("metadata").at("modifiedAt"), "2023-11-14T22:13:20Z");
  EXPECT_EQ(service->received().back().qualityOfService, 25);

  // A failed query must not look like an empty zone, or the caller would believe there are no
  // artifacts.
  service->script(Call::query, Step::fail(Error{"Request rate limited", 7}));
  EXPECT_EQ(error_of("list_artifacts", {{"target", target()}}), "Request rate limited");
  wait_at_most(kGivesUp);
  service->script(Call::query, Step::never());
  EXPECT_EQ(error_of("list_artifacts", {{"target", target()}}), kTimeout);
}

TEST_F(BridgeOperations, DeleteSendsEveryIdInOneOperation) {
  // With no account any contact with the cloud would fail, so success here shows that an empty
  // list of ids is answered before the account is even checked.
  service->set_account_status(AccountStatus::noAccount);
  auto nothing = perform("delete_artifacts", {{"artifactIds", Json::array()},
                                              {"target", Json{{"identifier", "no such"}}}});
  ASSERT_TRUE(nothing) << nothing.error().message;
  EXPECT_TRUE(service->received().empty());

  service->set_account_status(AccountStatus::available);
  service->put_record(stored("a", 1));
  service->put_record(stored("b", 2));
  // An id that does not exist does not spoil the request; the others are still deleted.
  auto deleted =
      perform("delete_artifacts", {{"artifactIds", {"b", "missing", "a"}}, {"target", target()}});
  ASSERT_TRUE(deleted) << deleted.error().message;
  EXPECT_EQ(util::dump(*deleted), R"({"success":true})");
  // Three ids but one modifyRecords, and their order is kept as given.
  EXPECT_EQ(service->calls(), (std::vector<Call>{Call::accountStatus, Call::modifyRecords}));
  EXPECT_EQ(service->received().back().detail, "b,missing,a");
  EXPECT_EQ(service->received().back().qualityOfService, 25);
  EXPECT_FALSE(service->record("a"));

  service->script(Call::modifyRecords, Step::fail(Error{"Quota exceeded", 25}));
  EXPECT_EQ(error_of("delete_artifacts", {{"artifactIds", {"x"}}, {"target", target()}}),
            "Quota exceeded");
}

// Success comes without so much as an account check, although the artifact "a" is not stored
// anywhere.
TEST_F(BridgeOperations, MarkProcessedContactsNothing) {
  auto marked =
      perform("mark_processed", {{"artifact", {{"id", "a"}, {"metadata", Json::object()}}},
                                 {"options", nullptr},
                                 {"target", target()}});
  ASSERT_TRUE(marked);
  EXPECT_EQ(util::dump(*marked), R"({"success":true})");
  EXPECT_TRUE(service->received().empty());
}

// The logs are compared line for line, so a change of wording, of order or of the number of lines
// shows up here. Each take() clears the lines for the next step.
TEST_F(BridgeOperations, ReadAndWriteLogTheirSteps) {
  service->put_record(stored("sync-3", 1'700'000'000, Bytes(20, 7)));
  ASSERT_TRUE(perform("read_artifact", {{"artifactId", "sync-3"}, {"target", target()}}));
  EXPECT_EQ(lines->take(), (std::vector<std::string>{
                               "[CloudKitBridge] readArtifact: Reading artifact with ID: sync-3",
                               "[CloudKitBridge] readArtifact: Zone: PrivateJournalZone",
                               "[CloudKitBridge] readArtifact: Record fetched successfully",
                               "[CloudKitBridge] readArtifact: Payload size: 20 bytes",
                           }));

  ASSERT_TRUE(perform("write_artifact", write_payload("sync-3")));
  EXPECT_EQ(lines->take(),
            (std::vector<std::string>{
                "[CloudKitBridge] writeArtifact: Checking if record exists with ID: sync-3",
                "[CloudKitBridge] writeArtifact: Found existing record, will update it",
                "[CloudKitBridge] writeArtifact: Saving record to CloudKit...",
                "[CloudKitBridge] writeArtifact: Record saved successfully with ID: sync-3",
                "[CloudKitBridge] writeArtifact: Returning artifact with ID: sync-3",
            }));

  // Both calls fail. The fetch's failure is only logged and the write carries on; the error
  // returned is the save's.
  service->script(Call::fetchRecord, Step::fail(Error{"Zone busy", 23}));
  service->script(Call::saveRecord, Step::fail(Error{"Zone busy", 23}));
  EXPECT_EQ(error_of("write_artifact", write_payload("sync-3")), "Zone busy");
  EXPECT_EQ(lines->take(),
            (std::vector<std::string>{
                "[CloudKitBridge] writeArtifact: Checking if record exists with ID: sync-3",
                "[CloudKitBridge] writeArtifact: Error fetching record: Zone busy",
                "[CloudKitBridge] writeArtifact: Fetch threw error, creating new record: Zone busy",
                "[CloudKitBridge] writeArtifact: Saving record to CloudKit...",
                "[CloudKitBridge] writeArtifact: Error saving record: Zone busy",
            }));

  // With no id there is nothing to look up, so the log starts with this line and not with a check
  // for an existing record.
  ASSERT_TRUE(perform("write_artifact", write_payload(nullptr)));
  EXPECT_EQ(
      lines->take().front(),
      "[CloudKitBridge] writeArtifact: No artifactId provided, creating new record with UUID");

  EXPECT_EQ(error_of("read_artifact", {{"artifactId", "gone"}, {"target", target()}}),
            "Unknown item: gone");
  EXPECT_EQ(lines->take().back(),
            "[CloudKitBridge] readArtifact: Error fetching record: Unknown item: gone");
  // A listing that skips nothing is silent. The lines of the failed read were taken just above, so
  // the empty list belongs to this call alone.
  ASSERT_TRUE(perform("list_artifacts", {{"target", target()}}));
  EXPECT_TRUE(lines->take().empty());
}

// A request that times out leaves its completion still to come. What that completion uses has to
// be owned jointly with it and must not live on the waiting caller's stack or in the bridge.
TEST_F(BridgeOperations, ACompletionAfterItsWaitGaveUpTouchesNothingFreed) {
  wait_at_most(kGivesUp);
  service->put_record(stored("late", 1'700'000'000));
  service->script(Call::fetchRecord, Step::held());
  EXPECT_EQ(error_of("read_artifact", {{"artifactId", "late"}, {"target", target()}}), kTimeout);
  // Has to come before release(): the completion is meant to run with no bridge left.
  lazy_bridge.reset();
  // The late completion runs after its request and its bridge are gone (ASan watches).
  service->release();
  EXPECT_EQ(service->drain(), 2);  // the account status, then the late fetch
  // The completion writes this line itself, so it proves that the completion ran to that point,
  // and that the log callback outlived the bridge.
  EXPECT_EQ(lines->take().back(), "[CloudKitBridge] readArtifact: Record fetched successfully");
}

// Two threads share one bridge. The first is kept busy by a slow fetch, and the second must not
// begin any of its work until the first has returned.
TEST_F(BridgeOperations, OneRequestAtATime) {
  service->put_record(stored("first", 1'700'000'000));
  service->put_record(stored("second", 1'700'000'000));
  service->script(Call::fetchRecord, Step::store(100ms));
  auto read = [&](const char* id) {
    EXPECT_TRUE(perform("read_artifact", {{"artifactId", id}, {"target", target()}}));
  };
  // Builds the bridge on this thread. Left to the two readers, both could find it missing and
  // create it at the same time.
  bridge();
  std::thread first(read, "first");
  // The second request starts only once the first is waiting on its slow fetch.
  EXPECT_TRUE(eventually([&] {
    return !service->received().empty() && service->received().back().call == Call::fetchRecord;
  }));
  std::thread second(read, "second");
  first.join();
  second.join();
  const auto logged = lines->take();
  // A read logs four lines, so two make eight. Index 3 is the first read's last line and index 4
  // the second's first. Had the two overlapped, lines of the second would have come before index
  // 4.
  ASSERT_EQ(logged.size(), 8u);
  EXPECT_EQ(logged[3], "[CloudKitBridge] readArtifact: Payload size: 1 bytes");
  EXPECT_EQ(logged[4], "[CloudKitBridge] readArtifact: Reading artifact with ID: second");
}

}  // namespace
}  // namespace journaling_app::cloud_bridge
