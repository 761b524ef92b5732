// The cloud folder: what it stores, what it refuses, and what it skips when a file-sync tool or a
// second program shares it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "cloud_bridge/bridge.h"
#include "cloud_bridge/cloud_folder.h"
#include "cloud_bridge/record_file.h"
#include "support/fifo.h"
#include "support/temp_dir.h"
#include "util/file.h"
#include "util/json.h"

namespace journaling_app::cloud_bridge {
namespace {

namespace fs = std::filesystem;
using util::Json;

// Same zone name as zone_dir() and Device::zone, so a record saved through a store here and one
// written through a bridge land in the same directory.
const ZoneID kZone{"PrivateJournalZone", "__defaultOwner__"};
// Default-constructed, it must resolve to the default container and the private scope: the tests
// look below zone_dir() for what was saved with it.
const Database kDb{};

// Carries no change tag, so saving it counts as creating the name and is refused when the name is
// already taken. Its type is the one the bridge lists.
Record blob(const std::string& name, Bytes payload = {1, 2, 3}) {
  Record r;
  r.recordType = "EncryptedSyncBlob";
  r.recordID = RecordID{name, kZone};
  r.fields["payload"] = std::move(payload);
  return r;
}

// Answers the nine permission bits. The struct starts zeroed, so a path that cannot be examined
// normally gives 0, which matches neither of the modes expected below.
int mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Runs `body` in a child process and answers the child's pid; its return value is the exit code.
pid_t spawn(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit skips destructors, atexit handlers and the flushing of stdio buffers. The child holds
  // copies of the parent's test state, and a normal exit would tear that down or print buffered
  // output a second time.
  if (pid == 0) ::_exit(body());
  return pid;
}

// Waits for this one child, which also reaps it. A child ended by a signal answers -1, which
// cannot be confused with a real exit code of 0 to 255.
int exit_code(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Children block on `wait` until the parent calls `release`: they start their work together.
class StartLine {
 public:
  // The pipe must exist before the children are spawned, so that they inherit both ends. Nothing
  // is ever written to it: the signal is end of file, which a reader gets once no process holds
  // the write end open any more.
  StartLine() { EXPECT_EQ(::pipe(fds_), 0); }
  // Frees waiting children when a failed ASSERT leaves the test early; they would otherwise block
  // on the pipe while the parent still holds the write end.
  ~StartLine() { release(); }
  // Called once in each child. The child gives up its own inherited copy of the write end first,
  // or its read would wait on itself. As siblings inherit copies too, the line opens only when the
  // parent has released and each sibling holding a copy has reached its own wait or has ended.
  void wait() {
    ::close(fds_[1]);
    char c;
    // Blocks until end of file, where read answers 0. An error answers -1 and ends the loop as
    // well.
    while (::read(fds_[0], &c, 1) > 0) {
    }
  }
  void release() {
    // Swapping in -1 makes a second call, such as the destructor's after an explicit release, do
    // nothing. Closing the old number twice could hit a descriptor opened since.
    if (fds_[1] >= 0) ::close(std::exchange(fds_[1], -1));
  }

 private:
  // If pipe() fails the values stay -1 and release has nothing to close.
  int fds_[2] = {-1, -1};
};

// Every path lies below a temp dir of the test's own. The cloud folder itself does not exist at
// the start; the first call that creates a zone or a subscription makes it.
class CloudFolder : public ::testing::Test {
 protected:
  fs::path root() const { return dir.path() / "cloud"; }
  // The on-disk layout is spelled out here instead of asked of the store, so a change of layout
  // shows up as a failing test: container, scope, "zones", zone name. These names need no escaping
  // and appear as they are.
  fs::path zone_dir() const {
    return root() / "iCloud.com.tavrin.journal" / "private" / "zones" / "PrivateJournalZone";
  }
  // A new store for each call. Tests save through one and fetch through another, so what is found
  // must have come from disk.
  FolderStore store() const { return FolderStore(root(), std::string(kDefaultContainer)); }

  // A bridge over the folder, as the program makes it, keeping the lines it logs.
  struct Device {
    // The log callback takes its own copy of the shared pointer, so a line logged while the bridge
    // is shutting down still has somewhere to go.
    explicit Device(const fs::path& root)
        : bridge(std::make_shared<CloudFolderService>(root), BridgeTimeouts{},
                 [lines = lines](const std::string& line) {
                   // Lines may come from the folder's own thread as well as the caller's, hence
                   // the lock.
                   std::lock_guard lock(lines->mutex);
                   lines->text.push_back(line);
                 }) {}
    // Hands over the lines and leaves the list empty, so the next call gives only what was logged
    // in between.
    std::vector<std::string> take_lines() {
      std::lock_guard lock(lines->mutex);
      return std::exchange(lines->text, {});
    }
    // Replaces any target in the payload with one for the current `zone`, read at the time of the
    // call. A test can therefore change `zone` after the device is built.
    Result<Json> perform(const std::string& operation, Json payload) {
      payload["target"] =
          Json{{"identifier", "iCloud.com.tavrin.journal"}, {"options", {{"zoneName", zone}}}};
      auto answer = bridge.perform(operation, util::dump(payload));
      if (!answer) return std::unexpected(answer.error());
      return *util::parse(*answer);
    }
    // A failed listing gives an empty vector, the same as an empty zone. That lets a test poll
    // with it, but one that cares about the error has to call perform itself.
    std::vector<std::string> list_ids() {
      std::vector<std::string> ids;
      auto listed = perform("list_artifacts", Json::object());
      if (listed)
        for (const auto& a : listed->at("artifacts")) ids.push_back(a.at("id"));
      return ids;
    }
    struct Lines {
      std::mutex mutex;
      std::vector<std::string> text;
    };
    // Must stay declared before `bridge`: members are initialised in declaration order, and the
    // callback given to the bridge copies this pointer.
    std::shared_ptr<Lines> lines = std::make_shared<Lines>();
    std::string zone = "PrivateJournalZone";
    CloudKitBridge bridge;
  };

  journaling_app::testing::TempDir dir;
};

// The encoding must be reversible and must never give a path separator or a leading dot. For ".."
// only the first dot is escaped, giving "%2E.", which is an ordinary file name. The empty name
// becomes a bare "%", which cannot clash with the name "%", since that is written "%25".
TEST(CloudFolderNames, EveryNameIsOneSafePathComponent) {
  struct Case {
    const char* name;
    const char* component;
  } const cases[] = {
      {"tavrin-sync-salt-v1", "tavrin-sync-salt-v1"},
      {"2024-05-01T08-30-00-000Z-dev.tavrin.sync.enc",
       "2024-05-01T08-30-00-000Z-dev.tavrin.sync.enc"},
      {"", "%"},
      {".", "%2E"},
      {"..", "%2E."},
      {"../x", "%2E.%2Fx"},
      {"a/b", "a%2Fb"},
      {".hidden", "%2Ehidden"},
      {"%", "%25"},
      {"a b", "a%20b"},
      {"\xC3\xA9", "%C3%A9"},
  };
  // Checked in both directions, so no two of these names can share a file.
  for (const auto& c : cases) {
    EXPECT_EQ(record_file::encode_name(c.name), c.component);
    EXPECT_EQ(record_file::decode_name(c.component), c.name);
  }
  // The length is given because a string built from the literal alone would stop at the zero byte
  // and test just "a".
  EXPECT_EQ(record_file::encode_name(std::string("a\0b", 3)), "a%00b");
  // Spellings encode_name never writes belong to someone else.
  for (const char* foreign : {"%2e", "%41", "a%2", "a%", "x (conflicted copy)", ".x", "%2E%2E"})
    EXPECT_FALSE(record_file::decode_name(foreign)) << foreign;
}

// The first block has to run before the zone is made: it shows that a missing zone is reported as
// such by every call here, not as a missing record.
TEST_F(CloudFolder, ZonesRecordsAndTheirErrors) {
  const FolderStore s = store();
  EXPECT_EQ(s.fetch_record_zone(kDb, kZone).error().code, cloud_error::kZoneNotFound);
  EXPECT_EQ(s.save_record(kDb, blob("a")).error().code, cloud_error::kZoneNotFound);
  EXPECT_EQ(s.fetch_record(kDb, RecordID{"a", kZone}).error().code, cloud_error::kZoneNotFound);
  QueryOperation query;
  query.zoneID = kZone;
  EXPECT_EQ(s.query(kDb, query).error().code, cloud_error::kZoneNotFound);
  EXPECT_EQ(s.delete_records(kDb, {RecordID{"a", kZone}}).error().code, cloud_error::kZoneNotFound);

  ASSERT_TRUE(s.save_record_zone(kDb, RecordZone{kZone}));
  EXPECT_TRUE(s.fetch_record_zone(kDb, kZone));
  // Climbs from the zone directory to just below the temp dir: zone, "zones", "private", container
  // and "cloud". All five are created by the one save, and each must be open to the owner alone.
  for (fs::path p = zone_dir(); p != dir.path(); p = p.parent_path()) EXPECT_EQ(mode_of(p), 0700);

  auto missing = s.fetch_record(kDb, RecordID{"a", kZone});
  EXPECT_EQ(missing.error().code, cloud_error::kUnknownItem);
  EXPECT_EQ(missing.error().message, "Record not found: \"a\"");

  // One field of each kind, with values that are easy to lose on the way: a negative integer, 0.1,
  // which has no exact binary form and needs enough digits written, and a string with a line
  // break, which must not end the record file's first line early.
  Record a = blob("a");
  a.fields["changeCount"] = std::int64_t{-3};
  a.fields["ratio"] = 0.1;
  a.fields["deviceId"] = std::string("dev\nice");
  a.fields["extra"] = Bytes{9};
  auto saved = s.save_record(kDb, a);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(mode_of(zone_dir() / "a.record"), 0600);
  auto fetched = s.fetch_record(kDb, RecordID{"a", kZone});
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(fetched->fields, a.fields);
  EXPECT_EQ(fetched->recordChangeTag, saved->recordChangeTag);
  EXPECT_EQ(fetched->creationDate, saved->creationDate);
  // After the first save both dates are the same instant; only a later save moves the modification
  // date on.
  EXPECT_EQ(fetched->modificationDate, saved->creationDate);

  // NaN has no JSON form, and the record's first line is JSON, so the save has to fail instead of
  // writing something that cannot be read back.
  Record nan = blob("nan");
  nan.fields["x"] = std::nan("");
  EXPECT_FALSE(s.save_record(kDb, nan));

  // Deleting a name that was never saved is no error, even alongside one that exists, so a delete
  // can be repeated.
  ASSERT_TRUE(s.delete_records(kDb, {RecordID{"a", kZone}, RecordID{"never there", kZone}}));
  EXPECT_EQ(s.fetch_record(kDb, RecordID{"a", kZone}).error().code, cloud_error::kUnknownItem);
}

// The change tag decides. A record without a tag may only create, and a record with one may only
// replace the version that has that tag.
TEST_F(CloudFolder, ASaveGoesOnlyOverTheRecordItWasFetchedAs) {
  const FolderStore s = store();
  ASSERT_TRUE(s.save_record_zone(kDb, RecordZone{kZone}));
  auto first = s.save_record(kDb, blob("salt", {1}));
  ASSERT_TRUE(first);

  auto again = s.save_record(kDb, blob("salt", {2}));  // a second create of the name
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, cloud_error::kServerRecordChanged);
  EXPECT_EQ(again.error().message, "Server record changed: \"salt\" already exists");

  // The copy keeps the tag given by the first save, which is what makes this an update instead of
  // a second create.
  Record update = *first;
  update.fields["payload"] = Bytes{3};
  auto updated = s.save_record(kDb, update);
  ASSERT_TRUE(updated);
  EXPECT_NE(updated->recordChangeTag, first->recordChangeTag);
  EXPECT_EQ(updated->creationDate, first->creationDate);
  // Strictly later, even when both saves fall within one tick of the clock.
  EXPECT_GT(updated->modificationDate, first->modificationDate);

  auto stale = s.save_record(kDb, update);  // still carries the first tag
  EXPECT_EQ(stale.error().code, cloud_error::kServerRecordChanged);
  // A valid tag under a name with no file: the save is an update of something that is not there,
  // so it is refused as a conflict and does not create the record.
  Record gone = *updated;
  gone.recordID.recordName = "never saved";
  EXPECT_EQ(s.save_record(kDb, gone).error().code, cloud_error::kServerRecordChanged);
  // Neither refused save has left a trace; the payload is still that of the accepted update.
  EXPECT_EQ(std::get<Bytes>(s.fetch_record(kDb, RecordID{"salt", kZone})->fields.at("payload")),
            Bytes{3});

  // A record whose time lies ahead of this machine's clock never moves back on the next save.
  Record ahead = *updated;
  ahead.modificationDate = *updated->modificationDate + std::chrono::hours(24 * 365);
  // Written straight to the file, because save_record sets the modification date itself. The file
  // and `ahead` then hold the same version, so the next save is accepted as an update of it.
  ASSERT_TRUE(util::write_file_atomic(
      (zone_dir() / "salt.record").string(),
      std::span(reinterpret_cast<const std::uint8_t*>(record_file::encode(ahead).data()),
                record_file::encode(ahead).size())));
  auto later = s.save_record(kDb, ahead);
  ASSERT_TRUE(later) << later.error().message;
  EXPECT_GT(later->modificationDate, ahead.modificationDate);
}

// Subscriptions belong to the database and not to a zone: here no zone exists, and a missing one
// is reported as an unknown item, not as a missing zone.
TEST_F(CloudFolder, SubscriptionsAreFilesOfTheDatabase) {
  const FolderStore s = store();
  EXPECT_EQ(s.fetch_subscription(kDb, "tavrin.sync.subscription").error().code,
            cloud_error::kUnknownItem);
  QuerySubscription sub{"tavrin.sync.subscription", "EncryptedSyncBlob", true, 7, true, {}};
  ASSERT_TRUE(s.modify_subscriptions(kDb, {sub}, {}));
  auto fetched = s.fetch_subscription(kDb, "tavrin.sync.subscription");
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(fetched->recordType, "EncryptedSyncBlob");
  EXPECT_EQ(fetched->firesOn, 7u);
  EXPECT_TRUE(fetched->shouldSendContentAvailable);
  EXPECT_FALSE(fetched->zoneID);
  EXPECT_TRUE(fs::exists(root() / "iCloud.com.tavrin.journal" / "private" / "subscriptions" /
                         "tavrin.sync.subscription.subscription"));
  // Another scope is another database.
  EXPECT_FALSE(
      s.fetch_subscription(Database{{}, DatabaseScope::publicScope}, "tavrin.sync.subscription"));
}

TEST_F(CloudFolder, ListSkipsHalfWrittenForeignAndConflictFiles) {
  Device device(root());
  ASSERT_TRUE(device.perform("ensure_target", Json::object()));
  for (const char* id : {"a", "b", "c"})
    ASSERT_TRUE(device.perform(
        "write_artifact",
        {{"artifactId", id}, {"metadata", Json::object()}, {"payload", "AAAAAAAAAAAA"}}));
  // b is cut short, as a sync tool that writes in place leaves it part way through.
  fs::resize_file(zone_dir() / "b.record", fs::file_size(zone_dir() / "b.record") - 3);
  // The space and the brackets are characters encode_name would have escaped, so the name alone
  // shows the file is not the store's.
  fs::copy_file(zone_dir() / "a.record", zone_dir() / "a (conflicted copy 2024-05-01).record");
  // This name is one that encode_name could have written, so its spelling does not give it away,
  // while its contents are still those of record "a".
  fs::copy_file(zone_dir() / "a.record",
                zone_dir() / "a.sync-conflict-20240501-083000-ABCDEFG.record");
  // Has a leading dot and does not end in ".record".
  fs::copy_file(zone_dir() / "c.record", zone_dir() / ".syncthing.c.record.tmp");
  // A proper record name over a first line that breaks off, so only reading the file shows it is
  // unusable.
  std::ofstream(zone_dir() / "junk.record") << "{\"format\":\"tavrin-cloud-record 1\"";
  std::ofstream(zone_dir() / "notes.txt") << "hello";

  const auto ids = device.list_ids();
  // Compared as a set, because the order of the two records is not the point here.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), (std::set<std::string>{"a", "c"}));

  // Listing passes over the damaged record, but asking for it by name must say what is wrong and
  // not that it is missing.
  auto read_b = device.perform("read_artifact", {{"artifactId", "b"}});
  ASSERT_FALSE(read_b);
  EXPECT_EQ(read_b.error().message,
            "Cloud folder: cannot read record \"b\": incomplete record file");
  // Same size, other bytes: the checksum tells.
  auto bytes = *util::read_file((zone_dir() / "c.record").string());
  // Done after the listing above, which still needs "c" intact. Flipping every bit of the last
  // byte always changes it and keeps the length, so the size check cannot catch this.
  bytes.back() ^= 0xFF;
  ASSERT_TRUE(util::write_file_atomic((zone_dir() / "c.record").string(), bytes));
  EXPECT_EQ(device.perform("read_artifact", {{"artifactId", "c"}}).error().message,
            "Cloud folder: cannot read record \"c\": record file whose contents do not match its "
            "checksum");
  EXPECT_TRUE(device.perform("read_artifact", {{"artifactId", "a"}}));
}

// A record is a regular file of the zone's own folder, of bounded size. Anything else there is
// skipped at once with a line that says so, and never blocks the cloud's one worker: a FIFO, a link
// (to a record elsewhere, to a FIFO, to a device), a file too large or with a first line too long.
TEST_F(CloudFolder, OnlyRegularFilesOfTheZoneUpToTheLimitAreRecords) {
  using Peer = journaling_app::testing::FifoWithPeer::Peer;
  Device device(root());
  ASSERT_TRUE(device.perform("ensure_target", Json::object()));
  ASSERT_TRUE(device.perform(
      "write_artifact", {{"artifactId", "a"}, {"metadata", Json::object()}, {"payload", "aGk="}}));

  // Writes an encoded record directly and so gets past the limits save_record applies, as another
  // program could.
  auto put = [&](const fs::path& path, const Record& record) {
    const std::string text = record_file::encode(record);
    ASSERT_TRUE(util::write_file_atomic(
        path.string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  };
  put(dir.path() / "out.record", blob("out"));  // a whole record, but outside the folder
  fs::create_symlink(dir.path() / "out.record", zone_dir() / "out.record");
  const journaling_app::testing::FifoWithPeer fifo(zone_dir() / "fifo.record", Peer::writer);
  const journaling_app::testing::FifoWithPeer far(dir.path() / "far", Peer::writer);
  fs::create_symlink(far.path(), zone_dir() / "pipe.record");
  fs::create_symlink("/dev/zero", zone_dir() / "zero.record");
  // resize_file needs an existing file, so one byte is written first. Growing it to 1 GiB normally
  // takes no disk space, yet the reported size is far over the limit.
  std::ofstream(zone_dir() / "huge.record").put('x');
  fs::resize_file(zone_dir() / "huge.record", std::uint64_t{1} << 30);
  // One byte over the limit, in a record that is otherwise whole.
  put(zone_dir() / "big.record", blob("big", Bytes(kMaxRecordPayloadBytes + 1, 7)));
  Record wordy = blob("wordy");
  // The value alone is as long as the whole first line may be, so with the names and quotes around
  // it the line is too long.
  wordy.fields["deviceId"] = std::string(record_file::kMaxHeaderBytes, 'd');
  put(zone_dir() / "wordy.record", wordy);

  constexpr auto kLink = "a symbolic link, which is not followed";
  const std::string kTooLarge = "record file too large: a record holds at most 32 MiB of payload";
  const std::map<std::string, std::string> refused = {
      {"out", kLink},
      {"fifo", "not a regular file"},
      {"pipe", kLink},
      {"zero", kLink},
      {"huge", kTooLarge},
      {"big", kTooLarge},
      {"wordy", "record file whose first line is larger than 64 KiB"},
  };
  // An exact comparison: "a" appears once and nothing else does.
  EXPECT_EQ(device.list_ids(), std::vector<std::string>{"a"});
  // A set, since the order in which a directory is walked is not specified.
  std::set<std::string> warnings;
  for (const auto& line : device.take_lines())
    if (line.starts_with("[CloudKitBridge] listArtifacts: Warning: skipped a record: "))
      warnings.insert(line.substr(line.find("Cloud folder: ")));
  std::set<std::string> expected;
  for (const auto& [name, why] : refused)
    expected.insert("Cloud folder: cannot read record \"" + name + "\": " + why);
  EXPECT_EQ(warnings, expected);
  // Reading by name must give the very text the listing warned with.
  for (const auto& [name, why] : refused) {
    auto read = device.perform("read_artifact", {{"artifactId", name}});
    EXPECT_EQ(read ? "<read>" : read.error().message,
              "Cloud folder: cannot read record \"" + name + "\": " + why);
  }

  // The largest record is kept and read; a larger payload is refused before anything is written.
  const FolderStore s = store();
  // Exactly at the limit must pass, so the limit on the whole file has to leave room for the first
  // line on top of the payload.
  auto largest = s.save_record(kDb, blob("largest", Bytes(kMaxRecordPayloadBytes, 1)));
  ASSERT_TRUE(largest) << largest.error().message;
  auto back = s.fetch_record(kDb, RecordID{"largest", kZone});
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(std::get<Bytes>(back->fields.at("payload")).size(), kMaxRecordPayloadBytes);
  EXPECT_EQ(
      s.save_record(kDb, blob("larger", Bytes(kMaxRecordPayloadBytes + 1, 1))).error().message,
      "Cloud folder: cannot save record \"larger\": its payload is larger than 32 MiB");
  // A new name, because wordy.record is already on disk and could not show that the refused save
  // wrote nothing.
  wordy.recordID.recordName = "wordier";
  EXPECT_EQ(s.save_record(kDb, wordy).error().message,
            "Cloud folder: cannot save record \"wordier\": its metadata is larger than 64 KiB");
  EXPECT_FALSE(fs::exists(zone_dir() / "larger.record"));
  EXPECT_FALSE(fs::exists(zone_dir() / "wordier.record"));
}

// Names are data and not paths: they come back unchanged in the answers, while on disk they stay
// within one directory per zone.
TEST_F(CloudFolder, HostileNamesStayInsideTheFolder) {
  const std::vector<std::string> names = {"../x", "a/b", "", ".", "..", ".hidden", "/etc/passwd"};
  for (const auto& zone : std::vector<std::string>{"..", "../escape", ""}) {
    Device device(root());
    device.zone = zone;
    ASSERT_TRUE(device.perform("ensure_target", Json::object()));
    for (const auto& name : names) {
      auto written =
          device.perform("write_artifact",
                         {{"artifactId", name}, {"metadata", Json::object()}, {"payload", "aGk="}});
      ASSERT_TRUE(written) << name << ": " << written.error().message;
      EXPECT_EQ(written->at("artifact").at("id"), name);
    }
    const auto ids = device.list_ids();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
              std::set<std::string>(names.begin(), names.end()));
    for (const auto& name : names)
      EXPECT_EQ(device.perform("read_artifact", {{"artifactId", name}})->at("payload"), "aGk=");
  }
  // Nothing beside the cloud folder, and every file below one of its zones.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  for (const auto& entry : fs::recursive_directory_iterator(root())) {
    if (!entry.is_regular_file() || entry.path().filename() == ".lock") continue;
    const auto relative = fs::relative(entry.path(), root()).string();
    EXPECT_TRUE(relative.starts_with("iCloud.com.tavrin.journal/private/zones/")) << relative;
    // Container, "private", "zones", zone and file are five components, so four slashes. A name
    // whose slash survived would make five.
    EXPECT_EQ(std::count(relative.begin(), relative.end(), '/'), 4) << relative;
  }
}

TEST_F(CloudFolder, TwoProgramsSharingTheFolderSeeTheSameRecords) {
  {
    // The scope ends this device before the forks. fork copies only the calling thread, so a
    // bridge carried into a child would lack the folder's own thread; each child builds its own.
    Device device(root());
    ASSERT_TRUE(device.perform("ensure_target", Json::object()));
  }
  // Both lines are made before the forks. Each child keeps a copy of the write end of `listers`
  // until it waits there, so neither can list before the other has finished writing or has ended.
  StartLine writers, listers;
  std::vector<pid_t> children;
  for (const std::string device_id : {"one", "two"}) {
    children.push_back(spawn([&, device_id] {
      writers.wait();
      Device device(root());
      for (int i = 0; i < 5; ++i)
        if (!device.perform("write_artifact", {{"artifactId", device_id + std::to_string(i)},
                                               {"metadata", {{"deviceId", device_id}}},
                                               {"payload", "AQID"}}))
          return 1;
      listers.wait();
      auto listed = device.perform("list_artifacts", Json::object());
      if (!listed) return 2;
      // Left beside the cloud folder, not in it, so that it is no part of what is listed.
      std::ofstream(dir.path() / ("list-" + device_id)) << util::dump(*listed);
      return 0;
    }));
  }
  writers.release();
  // Both finish writing before either lists.
  Device reader(root());
  // Two children times five records is ten. The loop gives up after 500 waits of 10 ms, about five
  // seconds, and leaves it to the checks below to fail.
  for (int tries = 0; reader.list_ids().size() < 10 && tries < 500; ++tries) ::usleep(10'000);
  listers.release();
  for (pid_t child : children) EXPECT_EQ(exit_code(child), 0);

  auto read = [&](const char* name) {
    auto bytes = util::read_file((dir.path() / name).string());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  };
  const std::string one = read("list-one");
  // Equal as text, so the order and the metadata agree as well as the ids.
  EXPECT_EQ(one, read("list-two"));
  EXPECT_EQ(util::parse(one)->at("artifacts").size(), 10u);
}

// A race in which either child may win, run five times with a new name each time so that every
// round is a first creation.
TEST_F(CloudFolder, OfTwoProgramsCreatingOneNameOneWinsAndOneIsTold) {
  ASSERT_TRUE(store().save_record_zone(kDb, RecordZone{kZone}));
  for (int round = 0; round < 5; ++round) {
    const std::string name = "tavrin-sync-salt-v" + std::to_string(round);
    StartLine start;
    std::vector<pid_t> children;
    for (const std::uint8_t salt : {std::uint8_t{1}, std::uint8_t{2}}) {
      children.push_back(spawn([&, salt] {
        start.wait();
        auto saved = store().save_record(kDb, blob(name, {salt}));
        if (saved) return 0;
        // 14 is the exit code for having been told of the conflict; any other failure answers 1
        // and so fails the comparison below.
        return saved.error().code == cloud_error::kServerRecordChanged ? 14 : 1;
      }));
    }
    start.release();
    std::multiset<int> codes;
    for (pid_t child : children) codes.insert(exit_code(child));
    // Which child wins is open, so the codes are compared without order: exactly one success and
    // exactly one conflict.
    EXPECT_EQ(codes, (std::multiset<int>{0, 14})) << name;
    EXPECT_TRUE(store().fetch_record(kDb, RecordID{name, kZone}));
  }
}

}  // namespace
}  // namespace journaling_app::cloud_bridge

namespace journaling_app::cloud_bridge {
namespace {

// For this id a second write through the bridge fails, where for other ids it replaces the
// payload. Replacing it would leave programs that had already read the first value with a
// different one.
TEST_F(CloudFolder, TheSharedSaltRecordIsOnlyEverCreated) {
  Device device(root());
  ASSERT_TRUE(device.perform("ensure_target", Json::object()));
  const auto write = [&](const char* payload) {
    return device.perform("write_artifact", {{"artifactId", "tavrin-sync-salt-v1"},
                                             {"metadata", Json::object()},
                                             {"payload", payload}});
  };
  ASSERT_TRUE(write("AQID"));
  // "AQID" is the bytes 1, 2, 3 and "BAUG" is 4, 5, 6, so reading "AQID" back below shows that the
  // first payload survived.
  auto again = write("BAUG");
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().message.find("already exists"), std::string::npos)
      << again.error().message;
  auto read = device.perform("read_artifact", {{"artifactId", "tavrin-sync-salt-v1"}});
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->at("payload"), "AQID");

  // Any other record is updated in place, as before.
  ASSERT_TRUE(
      device.perform("write_artifact",
                     {{"artifactId", "other"}, {"metadata", Json::object()}, {"payload", "AQID"}}));
  ASSERT_TRUE(
      device.perform("write_artifact",
                     {{"artifactId", "other"}, {"metadata", Json::object()}, {"payload", "BAUG"}}));
}

}  // namespace
}  // namespace journaling_app::cloud_bridge
