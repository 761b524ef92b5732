/*
 * Carries the page's sync commands to the sync engine and turns each outcome into a reply. A
 * handler reads its named arguments, calls the sync, db or util function that does the work, and
 * rejects with the error's message or resolves with JSON or bytes. The four folder sync handlers
 * differ: they answer with an envelope, and their failures carry a code beside the message. Paths
 * of the journal and the configuration come from the application state, never from an argument.
 * The table at the end ties each handler to its command name and the arguments it may read, so the
 * two must change together.
 */
#include "sync/sync_commands.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "db/codes.h"
#include "db/sync_rows.h"
#include "platform/dialogs.h"
#include "sync/applied_records.h"
#include "sync/change_log.h"
#include "sync/config.h"
#include "sync/folder.h"
#include "sync/folder_sync.h"
#include "sync/sealing.h"
#include "sync/setup.h"
#include "util/crypto.h"
#include "util/file.h"
#include "util/secret.h"
#include "util/time.h"
#include "util/utf8.h"

namespace journaling_app::commands {

namespace {

// Shared answer of commands that can only report that they worked. Some handlers answer null
// instead, so a caller can tell the two shapes apart and neither should be swapped for the other.
const util::Json kSuccess = {{"success", true}};

// The path is worked out anew from the application data folder on each call, so every
// configuration command and every folder sync command uses the same file.
std::string config_path(const ipc::Call& call) {
  return sync::config_path(call.app_state().app_data_dir);
}

// Takes the result by value so that the bytes can be moved into the reply. Sealing and opening
// share it, and a failure of either becomes a plain rejection.
ipc::Reply raw(Result<std::vector<std::uint8_t>> bytes) {
  if (!bytes) return ipc::reject(bytes.error().message);
  return ipc::resolve_bytes(std::move(*bytes));
}

// These texts go out as the code of an envelope error, so changing one changes what callers
// receive. The codes for export and file writing are taken from db::codes instead.
constexpr std::string_view SYNC_SETUP_ERROR = "SYNC_SETUP_ERROR";
constexpr std::string_view SYNC_NOT_CONFIGURED = "SYNC_NOT_CONFIGURED";
constexpr std::string_view CONFIG_LOAD_ERROR = "CONFIG_LOAD_ERROR";
constexpr std::string_view FOLDER_READ_ERROR = "FOLDER_READ_ERROR";
constexpr std::string_view RESET_ERROR = "RESET_ERROR";
constexpr std::string_view DB_ERROR = "DB_ERROR";
constexpr std::string_view DIRECTORY_CREATE_ERROR = "DIRECTORY_CREATE_ERROR";
constexpr std::string_view ENCRYPTION_ERROR = "ENCRYPTION_ERROR";

std::string_view folder_sync_code(sync::FolderSyncFault fault) {
  using enum sync::FolderSyncFault;
  // There is no default branch, so a compiler that warns about unhandled enumerators can point out
  // a new fault. The return after the switch answers for a value that matches no case.
  switch (fault) {
    case NotConfigured:
      return SYNC_NOT_CONFIGURED;
    case ConfigLoad:
      return CONFIG_LOAD_ERROR;
    case Database:
      return DB_ERROR;
    case Export:
      return db::codes::EXPORT_ERROR;
    case Encryption:
      return ENCRYPTION_ERROR;
    case DirectoryCreate:
      return DIRECTORY_CREATE_ERROR;
    case FileWrite:
      return db::codes::FILE_WRITE_ERROR;
    case FolderRead:
      return FOLDER_READ_ERROR;
  }
  return ipc::codes::INTERNAL_ERROR;
}

// Only the kind of fault is translated; the engine's message passes through unchanged.
ipc::Reply folder_sync_error(const sync::FolderSyncError& error) {
  return ipc::envelope_error(folder_sync_code(error.fault), error.message);
}

// Only sync files at an absolute path: the page has no reason to touch any other file of the
// user, and a relative path would name one in whatever folder the program was started from.
std::optional<std::string> sync_file_path_fault(const std::string& path) {
  // The name is tested first, so a relative path with a wrong name is reported as not being a sync
  // file. Callers expand the path beforehand, because one still beginning with "~/" would fail the
  // second test.
  if (!sync::names_sync_file(path)) return "not a sync file";
  if (!path.starts_with('/')) return "the path must be absolute (or begin with \"~/\")";
  return std::nullopt;
}

// Change log

ipc::Reply get_changes_from_database(const ipc::Call& call) {
  // The device id is left empty because only the changes go into the answer; the other fields of
  // the batch are dropped. Without a sinceTimestamp the engine receives no lower bound.
  auto batch =
      sync::export_changes(call.app_state().db_path, call.optional_text("sinceTimestamp"), "");
  if (!batch) return ipc::reject(batch.error().message);
  // The changes are already answer text here, so the reply is built directly instead of passing a
  // value to ipc::resolve.
  return ipc::Reply{true, sync::changes_answer_text(batch->changes)};
}

ipc::Reply apply_changes_to_database(const ipc::Call& call) {
  auto changes = sync::read_sync_changes(call.take_value("changes"));
  if (!changes) return ipc::reject("Invalid changes format: " + changes.error().message);
  // The argument holds changes alone, so "temp" and the current time fill the other fields that a
  // batch needs.
  const sync::SyncFile batch{"temp", util::now_timestamp(), std::move(*changes)};
  auto count = sync::import_changes(call.app_state().db_path, batch);
  if (!count) return ipc::reject(count.error().message);
  return ipc::resolve(*count);
}

ipc::Reply get_last_sync_time(const ipc::Call& call) {
  auto stamp = db::get_last_sync_time(call.app_state().db_path, call.text("deviceId"));
  if (!stamp) return ipc::reject(stamp.error().message);
  // Two layers are unwrapped here: a failed read was rejected above, while a device with no
  // recorded time is a success answered with null.
  return ipc::resolve(*stamp ? util::Json(**stamp) : util::Json());
}

ipc::Reply update_last_sync_time(const ipc::Call& call) {
  auto r = db::update_last_sync_time(call.app_state().db_path, call.text("deviceId"),
                                     call.text("timestamp"));
  if (!r) return ipc::reject(r.error().message);
  return ipc::resolve(nullptr);
}

ipc::Reply clear_sync_metadata(const ipc::Call& call) {
  if (auto r = db::clear_sync_metadata(call.app_state().db_path); !r)
    return ipc::reject(r.error().message);
  return ipc::resolve(kSuccess);
}

ipc::Reply get_applied_sync_records(const ipc::Call& call) {
  auto records = db::load_applied_records(call.app_state().db_path);
  if (!records) return ipc::reject(records.error().message);
  return ipc::resolve(sync::to_json(*records));
}

ipc::Reply add_applied_sync_records(const ipc::Call& call) {
  auto records = sync::read_applied_records(call.value("records"));
  // Malformed records are turned away before the database is opened for them, and the prefix tells
  // this case from a database failure.
  if (!records) return ipc::reject("Invalid records format: " + records.error().message);
  if (auto r = db::add_applied_records(call.app_state().db_path, *records); !r)
    return ipc::reject(r.error().message);
  return ipc::resolve(nullptr);
}

// Configuration

ipc::Reply load_sync_config(const ipc::Call& call) {
  auto config = sync::load_config(config_path(call));
  if (!config) return ipc::reject(config.error().message);
  // An absent configuration is not an error: it is answered with null, just as a missing sync time
  // is.
  return ipc::resolve(*config ? sync::to_json(**config) : util::Json());
}

ipc::Reply save_sync_config(const ipc::Call& call) {
  auto config = sync::read_sync_config(call.value("config"));
  // The value is read in full before anything is saved, so a malformed one leaves the stored
  // configuration as it was.
  if (!config) return ipc::reject("Invalid config format: " + config.error().message);
  if (auto r = sync::save_config(config_path(call), *config); !r)
    return ipc::reject(r.error().message);
  return ipc::resolve(kSuccess);
}

ipc::Reply delete_sync_config(const ipc::Call& call) {
  if (auto r = sync::delete_config(config_path(call)); !r) return ipc::reject(r.error().message);
  return ipc::resolve(kSuccess);
}

// Key and sealing

ipc::Reply derive_key(const ipc::Call& call) {
  // The view handed to the derivation points into this object, so it has to live until the call
  // returns.
  const util::SecretText passphrase(call.text("passphrase"));
  auto key = sync::derive_key(passphrase.view(), call.text("salt"));
  if (!key) return ipc::reject(key.error().message);
  // The answer is the raw key, in the form that encrypt_data and decrypt_data accept as their
  // "key" argument.
  return ipc::resolve_bytes(key->bytes());
}

ipc::Reply encrypt_data(const ipc::Call& call) {
  const util::SecretBytes key(call.bytes("key"));
  return raw(util::seal(key.bytes(), call.bytes("data")));
}

ipc::Reply decrypt_data(const ipc::Call& call) {
  const util::SecretBytes key(call.bytes("key"));
  return raw(util::open_sealed(key.bytes(), call.bytes("encryptedData")));
}

// Folder files

ipc::Reply read_sync_files(const ipc::Call& call) {
  const std::string folder = sync::expand_tilde(call.text("syncFolderPath"));
  // A path that is not a folder gives an empty list, so a sync folder that does not exist yet
  // reads as one without files. A folder that exists but cannot be listed is still rejected.
  if (!sync::is_folder(folder)) return ipc::resolve(util::Json::array());
  auto names = sync::list_sync_files(folder);
  if (!names) return ipc::reject(names.error().message);
  return ipc::resolve(*names);
}

ipc::Reply read_sync_file(const ipc::Call& call) {
  const std::string path = sync::expand_tilde(call.text("filePath"));
  // The check runs on the expanded path, the same string that is opened below, so what was checked
  // is what gets read.
  if (auto fault = sync_file_path_fault(path)) return ipc::reject("Failed to read file: " + *fault);
  auto bytes = sync::read_sync_file_bytes(path);
  if (!bytes) return ipc::reject("Failed to read file: " + bytes.error().message);
  return ipc::resolve_bytes(std::move(*bytes));
}

ipc::Reply write_sync_file(const ipc::Call& call) {
  const std::string path = sync::expand_tilde(call.text("filePath"));
  if (auto fault = sync_file_path_fault(path))
    return ipc::reject("Failed to write file: " + *fault);
  // Folders are made only after the path has passed the check, so a refused path leaves no new
  // directories behind. For a file in /a/b, this makes /a/b.
  if (auto r = sync::make_folders(std::filesystem::path(path).parent_path().string()); !r)
    return ipc::reject("Failed to create directory: " + r.error().message);
  if (auto r = sync::write_sync_file_bytes(path, call.bytes("data")); !r)
    return ipc::reject("Failed to write file: " + r.error().message);
  return ipc::resolve(nullptr);
}

ipc::Reply delete_sync_files(const ipc::Call& call) {
  // A folder failure is reported here, whereas sync_reset passes over the same failure.
  if (auto r = sync::delete_sync_files(sync::expand_tilde(call.text("syncFolderPath"))); !r)
    return ipc::reject(r.error().message);
  return ipc::resolve(kSuccess);
}

ipc::Reply open_folder_dialog(const ipc::Call& call) {
  auto* dialogs = call.platform().dialogs;
  // A platform without a dialog service and a dialog that returns nothing both end as an empty
  // choice, so the caller sees one answer for the two.
  const auto chosen = dialogs != nullptr ? dialogs->pick_folder() : std::nullopt;
  // Making no choice is an ordinary outcome, so it resolves with success false rather than
  // rejecting.
  if (!chosen) return ipc::resolve({{"error", "No folder selected"}, {"success", false}});
  // A folder name may hold arbitrary bytes, but JSON text must be valid UTF-8, so such a path
  // cannot be sent back as it is.
  if (!util::is_valid_utf8(*chosen))
    return ipc::resolve({{"error", "Failed to convert path to string"}, {"success", false}});
  return ipc::resolve({{"path", *chosen}, {"success", true}});
}

// Folder sync

ipc::Reply sync_setup(const ipc::Call& call) {
  const util::SecretText passphrase(call.text("passphrase"));
  auto config = sync::setup_sync(config_path(call), passphrase.view());
  // Key derivation and saving the configuration share one code; only the message tells which step
  // failed.
  if (!config) return ipc::envelope_error(SYNC_SETUP_ERROR, config.error().message);
  return ipc::envelope_ok({{"deviceId", config->deviceId}, {"setupComplete", true}});
}

ipc::Reply sync_export(const ipc::Call& call) {
  const util::SecretText passphrase(call.text("passphrase"));
  auto done = sync::export_to_folder(config_path(call), call.app_state().db_path, passphrase.view(),
                                     call.text("syncFolderPath"));
  if (!done) return folder_sync_error(done.error());
  // No filename means that no file was written, which counts as success with exported set to
  // false.
  if (!done->filename)
    return ipc::envelope_ok(
        {{"changeCount", 0}, {"exported", false}, {"reason", "No changes to sync"}});
  // exported_at is dereferenced on the strength of the filename alone, so export_to_folder must
  // set both or neither.
  return ipc::envelope_ok({{"changeCount", done->change_count},
                           {"exported", true},
                           {"exportedAt", *done->exported_at},
                           {"filename", *done->filename}});
}

ipc::Reply sync_import(const ipc::Call& call) {
  const util::SecretText passphrase(call.text("passphrase"));
  auto done = sync::import_from_folder(config_path(call), call.app_state().db_path,
                                       passphrase.view(), call.text("syncFolderPath"));
  if (!done) return folder_sync_error(done.error());
  return ipc::envelope_ok(
      {{"importedCount", done->imported_count}, {"processedFiles", done->processed_files}});
}

ipc::Reply sync_reset(const ipc::Call& call) {
  // The folder is passed as given because reset_sync expands "~/" itself. Without one, the
  // configuration and metadata are removed but no sync files are touched.
  if (auto r = sync::reset_sync(config_path(call), call.app_state().db_path,
                                call.optional_text("syncFolderPath"));
      !r)
    return ipc::envelope_error(RESET_ERROR, r.error().message);
  return ipc::envelope_ok({{"message", "Sync has been reset successfully"}});
}

}  // namespace

// The rows are built on the first call and kept in a static vector, because the returned span owns
// nothing and would dangle over a local one.
std::span<const ipc::CommandSpec> sync_command_rows() {
  using namespace ipc::rows;
  // A row must list each argument its handler reads, under the same name and with a matching type;
  // kOptional goes with optional_text. Handlers that use app_state() are marked AppState, the one
  // that uses platform() is marked Platform, and the rest are marked Nothing. Handlers replying
  // through envelope_ok or envelope_error are marked Envelope. Moving a handler from one style to
  // another means changing its row too.
  static const std::vector<ipc::CommandSpec> kRows = {
      {"get_changes_from_database",
       {{"sinceTimestamp", Text, kOptional}},
       G::AppState,
       A::Raw,
       get_changes_from_database},
      {"apply_changes_to_database",
       {{"changes", Any}},
       G::AppState,
       A::Raw,
       apply_changes_to_database},
      {"get_last_sync_time", {{"deviceId", Text}}, G::AppState, A::Raw, get_last_sync_time},
      {"update_last_sync_time",
       {{"deviceId", Text}, {"timestamp", Text}},
       G::AppState,
       A::Raw,
       update_last_sync_time},
      {"clear_sync_metadata", {}, G::AppState, A::Raw, clear_sync_metadata},
      {"get_applied_sync_records", {}, G::AppState, A::Raw, get_applied_sync_records},
      {"add_applied_sync_records",
       {{"records", Any}},
       G::AppState,
       A::Raw,
       add_applied_sync_records},
      {"load_sync_config", {}, G::AppState, A::Raw, load_sync_config},
      {"save_sync_config", {{"config", Any}}, G::AppState, A::Raw, save_sync_config},
      {"delete_sync_config", {}, G::AppState, A::Raw, delete_sync_config},
      {"derive_key", {{"passphrase", Text}, {"salt", Text}}, G::Nothing, A::Raw, derive_key},
      {"encrypt_data", {{"data", Bytes}, {"key", Bytes}}, G::Nothing, A::Raw, encrypt_data},
      {"decrypt_data",
       {{"encryptedData", Bytes}, {"key", Bytes}},
       G::Nothing,
       A::Raw,
       decrypt_data},
      {"read_sync_files", {{"syncFolderPath", Text}}, G::Nothing, A::Raw, read_sync_files},
      {"read_sync_file", {{"filePath", Text}}, G::Nothing, A::Raw, read_sync_file},
      {"write_sync_file",
       {{"filePath", Text}, {"data", Bytes}},
       G::Nothing,
       A::Raw,
       write_sync_file},
      {"delete_sync_files", {{"syncFolderPath", Text}}, G::Nothing, A::Raw, delete_sync_files},
      {"open_folder_dialog", {}, G::Platform, A::Own, open_folder_dialog},
      {"sync_setup", {{"passphrase", Text}}, G::AppState, A::Envelope, sync_setup},
      {"sync_export",
       {{"passphrase", Text}, {"syncFolderPath", Text}},
       G::AppState,
       A::Envelope,
       sync_export},
      {"sync_import",
       {{"passphrase", Text}, {"syncFolderPath", Text}},
       G::AppState,
       A::Envelope,
       sync_import},
      {"sync_reset", {{"syncFolderPath", Text, kOptional}}, G::AppState, A::Envelope, sync_reset},
  };
  return kRows;
}

}  // namespace journaling_app::commands
