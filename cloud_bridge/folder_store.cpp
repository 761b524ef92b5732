/*
 * Keeps zones, subscriptions and records as directories and files under one root, and answers with
 * the cloud database's error codes. A call first builds its path through database_dir or zone_dir,
 * which also report a missing root; a call that changes something then takes WriteLock before it
 * touches the files. Reads take no lock and rely on files being replaced whole. A zone exists when
 * its directory does, so save_record_zone has to come before the first record is saved in it.
 * save_record compares change tags under the lock, so a stale copy is refused.
 */
#include "cloud_bridge/folder_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "cloud_bridge/record_file.h"
#include "util/file.h"
#include "util/uuid.h"

namespace journaling_app::cloud_bridge {

namespace fs = std::filesystem;

namespace {

// Both suffixes are part of the stored format: query lists just the names that end in the record
// suffix, so changing it would hide the records already in a folder.
constexpr std::string_view kRecordSuffix = ".record";
constexpr std::string_view kSubscriptionSuffix = ".subscription";

// Callers branch on the code, not the text: ensure_zone_exists looks for kZoneNotFound and
// ensure_subscription for kUnknownItem before they create what is missing.
std::unexpected<Error> cloud_fail(int code, std::string text) {
  return journaling_app::fail(std::move(text), code);
}

std::string in_quotes(std::string_view name) {
  std::string out = "\"";
  out += name;
  out += '"';
  return out;
}

std::unexpected<Error> zone_not_found(const ZoneID& zone) {
  return cloud_fail(cloud_error::kZoneNotFound, "Zone not found: " + in_quotes(zone.zoneName));
}

// A failure of the folder itself; the system's reason, never its errno, goes with it.
std::unexpected<Error> folder_fail(std::string what, int err) {
  return cloud_fail(cloud_error::kInternalError,
                    "Cloud folder: " + what + ": " + std::generic_category().message(err));
}

// Follows symbolic links, and answers false for a path that cannot be examined as well as for one
// that is not a directory.
bool is_dir(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `dir` and any missing folder above it, each readable by the owner only.
Result<void> make_private_dirs(const fs::path& dir) {
  fs::path at;
  // Builds the path one component at a time, so for /a/b it tries /, /a and /a/b in turn. EEXIST
  // is the normal case for the upper folders.
  for (const auto& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
      return folder_fail("cannot create " + at.string(), errno);
  }
  // EEXIST is also what mkdir gives when a plain file has the name, so the finished path is
  // checked once more.
  if (!is_dir(dir)) return folder_fail("cannot create " + dir.string(), ENOTDIR);
  return ok();
}

// Writers of one machine take turns: the lock is held from the check of what is stored to the
// rename that replaces it. Closing the descriptor releases it.
class WriteLock {
 public:
  // Creates the root if need be, because the lock file lives directly in it. The call blocks for
  // as long as another holder keeps the lock.
  static Result<WriteLock> take(const fs::path& root) {
    if (auto r = make_private_dirs(root); !r) return std::unexpected(r.error());
    const fs::path path = root / ".lock";
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // keep the lock held after ours is closed. O_NOFOLLOW refuses a link in the lock file's place.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return folder_fail("cannot open " + path.string(), errno);
    while (::flock(fd, LOCK_EX) != 0) {
      // A signal may interrupt the wait, which is no failure, so the wait starts again.
      if (errno == EINTR) continue;
      // Saved before close, which may overwrite errno.
      const int err = errno;
      ::close(fd);
      return folder_fail("cannot lock " + path.string(), err);
    }
    return WriteLock(fd);
  }
  // Leaves -1 behind, so that the moved-from object does not close the descriptor and release the
  // lock early.
  WriteLock(WriteLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  WriteLock& operator=(WriteLock&&) = delete;
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  explicit WriteLock(int fd) : fd_(fd) {}
  int fd_;
};

// No list means all fields, while an empty list means none; save_record uses the empty list to
// read just a record's header.
bool wanted(const std::optional<std::vector<std::string>>& desiredKeys, const std::string& key) {
  return !desiredKeys ||
         std::find(desiredKeys->begin(), desiredKeys->end(), key) != desiredKeys->end();
}

// Reads the record file of `id`, with the fields `desiredKeys` names (all when none). A missing
// file is kUnknownItem; a file that is half-written, damaged, not this record's, too large or not a
// regular file is kInternalError.
Result<Record> read_record(const fs::path& path, const RecordID& id,
                           const std::optional<std::vector<std::string>>& desiredKeys) {
  const std::string what = "cannot read record " + in_quotes(id.recordName);
  auto damaged = [&](const std::string& why) {
    return cloud_fail(cloud_error::kInternalError, "Cloud folder: " + what + ": " + why);
  };
  // Only a regular file of the zone's own folder: a link could stand for any file of the machine,
  // and a FIFO or a device would hold the cloud's one worker, or never end.
  auto file = util::RegularFile::open(path.string(), util::Links::refuse);
  if (!file) {
    // Nothing but ENOENT counts as a missing record. A refused link or a denied permission is
    // reported as damage, so that save_record does not take the name to be free.
    if (file.error().code == ENOENT)
      return cloud_fail(cloud_error::kUnknownItem, "Record not found: " + in_quotes(id.recordName));
    return damaged(file.error().message);
  }
  const std::string too_large = "record file too large: a record holds at most " +
                                util::size_in_words(kMaxRecordPayloadBytes) + " of payload";
  const std::uint64_t size = file->size();
  // Checked from the file's size alone, before anything is read into memory.
  if (size > record_file::kMaxFileBytes) return damaged(too_large);

  // The first line is small; read more only while it has not ended, and never past its bound.
  std::string head;
  // At most two reads, both from offset 0: the first of up to 4096 bytes, the second of up to
  // kMaxHeaderBytes. A file of 900 bytes is read whole the first time and ends the loop with or
  // without a newline.
  for (std::uint64_t chunk = 4096;; chunk = record_file::kMaxHeaderBytes) {
    auto read = file->read_at(0, static_cast<std::size_t>(std::min(chunk, size)));
    if (!read) return damaged(read.error().message);
    head = std::move(*read);
    if (head.find('\n') != std::string::npos || head.size() >= size ||
        chunk == record_file::kMaxHeaderBytes)
      break;
  }
  // Bytes remain beyond the bound and no newline was found, so this is an overlong header. A short
  // file without a newline goes on to parse_header instead.
  if (head.find('\n') == std::string::npos && size > head.size())
    return damaged("record file whose first line is " +
                   util::larger_than(record_file::kMaxHeaderBytes));
  auto header = record_file::parse_header(head);
  if (!header) return damaged(header.error().message);
  // The header's own claim is bounded as well, before it is added to the header size below or used
  // as a read length.
  if (header->bodySize > kMaxRecordPayloadBytes) return damaged(too_large);
  const Record& stored = header->record;
  // The name inside the file must agree with the one asked for, so a file copied or renamed by
  // hand does not pass as another record.
  if (stored.recordID.recordName != id.recordName ||
      stored.recordID.zoneID.zoneName != id.zoneID.zoneName)
    return damaged("the file holds another record");
  // The sizes must match exactly: with a header of 200 bytes and a body of 1000, a file of 900 or
  // of 1201 bytes is refused. This is how a half-synced file is noticed.
  if (size != header->headerSize + header->bodySize) return damaged("incomplete record file");

  // The body is read when at least one wanted field lives there. A listing that asks for text and
  // number fields therefore never loads the payloads.
  const bool needs_body = std::any_of(header->bytesFields.begin(), header->bytesFields.end(),
                                      [&](const auto& f) { return wanted(desiredKeys, f.key); });
  if (needs_body) {
    auto body = file->read_bytes_at(header->headerSize, header->bodySize);
    if (!body) return damaged(body.error().message);
    if (auto r = record_file::fill_bytes_fields(*header, std::move(*body)); !r)
      return damaged(r.error().message);
  }

  // `stored` refers to the record moved from here, so it must not be used after this line.
  Record record = std::move(header->record);
  // Just the zone's name was compared, so the caller's whole zone ID replaces the one from the
  // file.
  record.recordID.zoneID = id.zoneID;
  // fill_bytes_fields works on the whole body, so byte fields that were not asked for are dropped
  // here along with the others.
  std::erase_if(record.fields,
                [&](const auto& field) { return !wanted(desiredKeys, field.first); });
  return record;
}

// Eight random bytes become 16 hex digits, high half first: 0xA3 gives "a3". Tags are compared for
// equality only and carry no order.
std::string new_change_tag() {
  std::uint8_t bytes[8];
  util::random_bytes(bytes, sizeof bytes);
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string tag;
  for (auto b : bytes) {
    tag += kHexDigits[b >> 4];
    tag += kHexDigits[b & 0x0F];
  }
  return tag;
}

// The system clock's own tick may be coarser or finer than a nanosecond, so the time is cast to
// the unit that Instant uses.
Instant now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// Writes a file readable and writable by its owner only; `what` begins the error text if that
// fails.
Result<void> write_whole(const fs::path& path, const std::string& contents, std::string what) {
  auto r = util::write_file_atomic(
      path.string(),
      std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()), 0600);
  if (!r) return folder_fail(std::move(what), r.error().code);
  return ok();
}

// These names are directories on disk, so they must stay as they are. A value outside the enum
// falls through to "private".
std::string_view scope_folder(DatabaseScope scope) {
  switch (scope) {
    case DatabaseScope::publicScope:
      return "public";
    case DatabaseScope::sharedScope:
      return "shared";
    case DatabaseScope::privateScope:
      break;
  }
  return "private";
}

// The name is encoded first, so a slash in a record name cannot lead out of the zone's directory.
fs::path record_path(const fs::path& zone, const std::string& recordName) {
  return zone / (record_file::encode_name(recordName) + std::string(kRecordSuffix));
}

}  // namespace

FolderStore::FolderStore(Result<fs::path> root, std::string defaultContainer)
    : root_(std::move(root)), defaultContainer_(std::move(defaultContainer)) {}

// A missing root surfaces here, under the cloud's internal error code. Since each public method
// starts with this call or zone_dir, the later uses of *root_ are known to hold a value.
Result<fs::path> FolderStore::database_dir(const Database& db) const {
  if (!root_) return cloud_fail(cloud_error::kInternalError, root_.error().message);
  return *root_ / record_file::encode_name(db.container.identifier.value_or(defaultContainer_)) /
         scope_folder(db.scope);
}

Result<fs::path> FolderStore::zone_dir(const Database& db, const ZoneID& zoneID) const {
  auto dir = database_dir(db);
  if (!dir) return dir;
  return *dir / "zones" / record_file::encode_name(zoneID.zoneName);
}

// Creates nothing: the zone is there if its directory is.
Result<RecordZone> FolderStore::fetch_record_zone(const Database& db, const ZoneID& zoneID) const {
  auto dir = zone_dir(db, zoneID);
  if (!dir) return std::unexpected(dir.error());
  if (!is_dir(*dir)) return zone_not_found(zoneID);
  return RecordZone{zoneID};
}

// Saving a zone that already exists succeeds and leaves its records alone.
Result<RecordZone> FolderStore::save_record_zone(const Database& db, const RecordZone& zone) const {
  auto dir = zone_dir(db, zone.zoneID);
  if (!dir) return std::unexpected(dir.error());
  auto lock = WriteLock::take(*root_);
  if (!lock) return std::unexpected(lock.error());
  if (auto r = make_private_dirs(*dir); !r) return std::unexpected(r.error());
  return zone;
}

Result<QuerySubscription> FolderStore::fetch_subscription(const Database& db,
                                                          const std::string& id) const {
  auto dir = database_dir(db);
  if (!dir) return std::unexpected(dir.error());
  const fs::path path =
      *dir / "subscriptions" / (record_file::encode_name(id) + std::string(kSubscriptionSuffix));
  // A subscription file is a short line of JSON; as with records, nothing else is read.
  auto contents =
      util::read_regular_file(path.string(), record_file::kMaxHeaderBytes, util::Links::refuse);
  if (!contents) {
    // A database folder that was never created gives ENOENT too, so a first lookup reports an
    // unknown item rather than a broken folder.
    if (contents.error().code == ENOENT)
      return cloud_fail(cloud_error::kUnknownItem, "Subscription not found: " + in_quotes(id));
    return cloud_fail(cloud_error::kInternalError, "Cloud folder: cannot read subscription " +
                                                       in_quotes(id) + ": " +
                                                       contents.error().message);
  }
  auto subscription = record_file::parse_subscription(
      std::string_view(reinterpret_cast<const char*>(contents->data()), contents->size()));
  if (!subscription)
    return cloud_fail(cloud_error::kInternalError, "Cloud folder: cannot read subscription " +
                                                       in_quotes(id) + ": " +
                                                       subscription.error().message);
  return subscription;
}

// Saves come before deletions, so an ID in both lists ends up deleted. The first failure stops the
// call, and the changes made until then remain.
Result<void> FolderStore::modify_subscriptions(const Database& db,
                                               const std::vector<QuerySubscription>& toSave,
                                               const std::vector<std::string>& toDelete) const {
  auto dir = database_dir(db);
  if (!dir) return std::unexpected(dir.error());
  const fs::path folder = *dir / "subscriptions";
  auto lock = WriteLock::take(*root_);
  if (!lock) return std::unexpected(lock.error());
  if (auto r = make_private_dirs(folder); !r) return r;
  for (const auto& s : toSave) {
    const fs::path path =
        folder / (record_file::encode_name(s.subscriptionID) + std::string(kSubscriptionSuffix));
    if (auto r = write_whole(path, record_file::encode(s),
                             "cannot save subscription " + in_quotes(s.subscriptionID));
        !r)
      return r;
  }
  for (const auto& id : toDelete) {
    const fs::path path =
        folder / (record_file::encode_name(id) + std::string(kSubscriptionSuffix));
    // A subscription that is already gone counts as deleted.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return folder_fail("cannot delete subscription " + in_quotes(id), errno);
  }
  return ok();
}

// Takes no lock, so a record saved or deleted while the listing runs may or may not appear in it.
Result<std::vector<FolderStore::Match>> FolderStore::query(const Database& db,
                                                           const QueryOperation& q) const {
  auto dir = zone_dir(db, q.zoneID);
  if (!dir) return std::unexpected(dir.error());
  DIR* listing = ::opendir(dir->c_str());
  if (listing == nullptr) {
    // Both codes mean that no zone directory is there, which callers need to tell from a directory
    // that cannot be read.
    if (errno == ENOENT || errno == ENOTDIR) return zone_not_found(q.zoneID);
    return folder_fail("cannot list zone " + in_quotes(q.zoneID.zoneName), errno);
  }
  std::vector<Match> matches;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    // A false predicate matches nothing, so the result is then an empty list rather than an error.
    if (!q.predicateValue || !name.ends_with(kRecordSuffix)) continue;
    // Names that are not ours (a sync tool's temp files and conflict copies) are not records.
    auto recordName = record_file::decode_name(name.substr(0, name.size() - kRecordSuffix.size()));
    if (!recordName) continue;
    RecordID id{std::move(*recordName), q.zoneID};
    auto record = read_record(*dir / name, id, q.desiredKeys);
    // A file that could not be read has no known type, so it is kept as a failure whichever type
    // was asked for.
    if (record && record->recordType != q.recordType) continue;
    matches.emplace_back(std::move(id), std::move(record));
  }
  ::closedir(listing);

  // Records in the sort's order, ties by name, so every device lists them alike; failures last.
  auto date = [&](const Record& r) {
    // Any sort key other than creationDate means the modification date.
    return q.sort && q.sort->key == "creationDate" ? r.creationDate : r.modificationDate;
  };
  const bool ascending = !q.sort || q.sort->ascending;
  std::sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) {
    if (a.second.has_value() != b.second.has_value()) return a.second.has_value();
    if (a.second && b.second && q.sort) {
      const auto date_a = date(*a.second), date_b = date(*b.second);
      // A record without a date compares as earlier than one with a date, so it comes first when
      // ascending and last when descending.
      if (date_a != date_b) return ascending ? date_a < date_b : date_a > date_b;
    }
    return a.first.recordName < b.first.recordName;
  });
  return matches;
}

Result<Record> FolderStore::fetch_record(const Database& db, const RecordID& id) const {
  auto dir = zone_dir(db, id.zoneID);
  if (!dir) return std::unexpected(dir.error());
  // Checked first so that a missing zone is not reported as a missing record.
  if (!is_dir(*dir)) return zone_not_found(id.zoneID);
  return read_record(record_path(*dir, id.recordName), id, std::nullopt);
}

// Creates or updates depending on the change tag the record carries: no tag means the name must be
// free, a tag means the stored record must still have that same tag. The returned record holds the
// new tag and dates, which the caller needs for its next save.
Result<Record> FolderStore::save_record(const Database& db, Record record) const {
  const RecordID id = record.recordID;
  auto dir = zone_dir(db, id.zoneID);
  if (!dir) return std::unexpected(dir.error());
  for (const auto& [key, value] : record.fields)
    if (const auto* d = std::get_if<double>(&value); d && !std::isfinite(*d))
      return cloud_fail(cloud_error::kInternalError, "Cloud folder: field " + in_quotes(key) +
                                                         " holds a number that is not finite");

  // Held until the function returns, so no other writer that takes this lock can slip in between
  // the tag comparison and the write.
  auto lock = WriteLock::take(*root_);
  if (!lock) return std::unexpected(lock.error());
  if (!is_dir(*dir)) return zone_not_found(id.zoneID);
  const fs::path path = record_path(*dir, id.recordName);

  // Save only over what the record was fetched as: two devices that create one name at once, or
  // update one record at once, never silently replace each other's.
  auto stored = read_record(path, id, std::vector<std::string>{});
  const bool absent = !stored && stored.error().code == cloud_error::kUnknownItem;
  if (absent && record.recordChangeTag)
    return cloud_fail(cloud_error::kServerRecordChanged,
                      "Server record changed: " + in_quotes(id.recordName) + " no longer exists");
  if (!absent && !record.recordChangeTag)
    return cloud_fail(cloud_error::kServerRecordChanged,
                      "Server record changed: " + in_quotes(id.recordName) + " already exists");
  // A stored file that cannot be read also ends here: its tag is unknown, so it is not
  // overwritten.
  if (!absent && (!stored || stored->recordChangeTag != record.recordChangeTag))
    return cloud_fail(
        cloud_error::kServerRecordChanged,
        "Server record changed: " + in_quotes(id.recordName) + " was changed since it was fetched");

  const Instant time = now();
  record.recordChangeTag = new_change_tag();
  if (absent) {
    record.creationDate = time;
    record.modificationDate = time;
  } else {
    // The stored creation date wins over whatever the caller passed; a file without one gets the
    // current time.
    record.creationDate = stored->creationDate.value_or(time);
    // The modification time never goes backwards, whatever the clock does.
    const Instant previous = stored->modificationDate.value_or(Instant{});
    // If the stored time is 500 and the clock says 300, the new time is 501, so a later save still
    // sorts as later.
    record.modificationDate = std::max(time, previous + std::chrono::nanoseconds(1));
  }
  // Nothing is kept that no reader would take.
  const record_file::Parts contents = record_file::encode_parts(record);
  // The limit is on the sum of all byte fields, not on each one.
  std::uint64_t body_size = 0;
  for (const auto part : contents.body) body_size += part.size();
  const std::string what = "cannot save record " + in_quotes(id.recordName);
  if (contents.header.size() > record_file::kMaxHeaderBytes)
    return cloud_fail(cloud_error::kInternalError,
                      "Cloud folder: " + what + ": its metadata is " +
                          util::larger_than(record_file::kMaxHeaderBytes));
  if (body_size > kMaxRecordPayloadBytes)
    return cloud_fail(cloud_error::kInternalError, "Cloud folder: " + what + ": its payload is " +
                                                       util::larger_than(kMaxRecordPayloadBytes));
  // These spans own nothing, so `contents` must stay alive and unmoved until the write is done.
  // Passing the pieces on separately avoids joining a large payload into one more buffer.
  std::vector<std::span<const std::uint8_t>> parts = {std::span(
      reinterpret_cast<const std::uint8_t*>(contents.header.data()), contents.header.size())};
  parts.insert(parts.end(), contents.body.begin(), contents.body.end());
  if (auto r = util::write_file_atomic(path.string(), parts, 0600); !r)
    return folder_fail(what, r.error().code);
  return record;
}

// No change tag is compared here: a delete removes the record whatever its version. The first
// failure ends the call, and the records deleted before it stay deleted.
Result<void> FolderStore::delete_records(const Database& db,
                                         const std::vector<RecordID>& ids) const {
  auto base = database_dir(db);
  if (!base) return std::unexpected(base.error());
  auto lock = WriteLock::take(*root_);
  if (!lock) return std::unexpected(lock.error());
  for (const auto& id : ids) {
    auto dir = zone_dir(db, id.zoneID);
    if (!dir) return std::unexpected(dir.error());
    // Looked up for each record, since the IDs may name different zones.
    if (!is_dir(*dir)) return zone_not_found(id.zoneID);
    const fs::path path = record_path(*dir, id.recordName);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return folder_fail("cannot delete record " + in_quotes(id.recordName), errno);
  }
  return ok();
}

}  // namespace journaling_app::cloud_bridge
