/*
 * Answers the backup commands of the IPC layer: two exports and three imports, each a handler
 * listed in the table at the end. An export builds its bytes first, asks where to save and then
 * writes the file. An import that uses dialogs asks for a file, has the replacement confirmed,
 * reads the file and only then calls into the db layer. Every handler turns its outcome into an
 * envelope reply, with a code telling which step failed. The handlers share no mutable state here;
 * each works from the call it is given.
 */
#include "db/backup_commands.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "db/backup.h"
#include "db/codes.h"
#include "platform/dialogs.h"
#include "util/file.h"
#include "util/time.h"

namespace journaling_app::commands {

namespace {

using db::codes::EXPORT_ERROR;
using db::codes::FILE_WRITE_ERROR;
constexpr std::string_view FILE_READ_ERROR = "FILE_READ_ERROR";
constexpr std::string_view IMPORT_ERROR = "IMPORT_ERROR";
// Answered alike for a dismissed file dialog, a refused confirmation and a process without
// dialogs, so a caller can't tell these apart by the code.
constexpr std::string_view CANCELLED = "CANCELLED";
constexpr std::string_view MISSING_PASSPHRASE = "MISSING_PASSPHRASE";
constexpr std::string_view INVALID_FORMAT = "INVALID_FORMAT";
constexpr std::string_view INVALID_METADATA = "INVALID_METADATA";
constexpr std::string_view MISSING_SALT = "MISSING_SALT";

const platform::FileFilter kPlainFilter{"Tavrin Database", {"tavrin"}};
// The filter names the double ending, but the import looks only at what follows the last dot, so
// "notes.enc" is also treated as sealed.
const platform::FileFilter kSealedFilter{"Encrypted Tavrin Database", {"tavrin.enc"}};
// A backup of decades of daily writing compresses to a few tens of MiB; a larger file is no backup,
// and reading it whole would only exhaust memory.
constexpr std::uint64_t kMaxBackupFileBytes = 256ull << 20;
// Begins with ". " because it is appended to a finished message. It is a const char* since
// std::string + std::string_view does not compile in C++23.
constexpr const char* kRenameHint =
    ". This may be a plaintext .tavrin file - please rename it to remove the .enc extension.";

// A process without native dialogs answers every dialog as cancelled.
std::optional<std::string> save_dialog(const ipc::Call& call, const platform::FileFilter& filter,
                                       const std::string& suggested_name) {
  auto* dialogs = call.platform().dialogs;
  if (dialogs == nullptr) return std::nullopt;
  return dialogs->save_file(filter, suggested_name);
}

std::optional<std::string> open_dialog(const ipc::Call& call,
                                       const std::optional<platform::FileFilter>& filter) {
  auto* dialogs = call.platform().dialogs;
  if (dialogs == nullptr) return std::nullopt;
  return dialogs->open_file(filter);
}

// The last component of a path ("" when there is none, as for "/" or a path ending in "..").
std::string file_name_of(std::string path) {
  // Trailing slashes and "/." can alternate, so both are stripped until neither is left: "/a/b/./"
  // becomes "/a/b/.", then "/a/b", and the name is "b". The size checks keep a bare "/" from being
  // emptied and leave "/." for the test on the name below.
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.size() > 2 && path.ends_with("/.")) {
      path.resize(path.size() - 2);
      continue;
    }
    break;
  }
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == ".." || name == ".") return "";
  return name;
}

// What follows the last dot of the file name; a leading dot alone (".profile") is no extension.
std::optional<std::string> extension_of(const std::string& path) {
  const std::string name = file_name_of(path);
  const auto dot = name.find_last_of('.');
  // "journal.tavrin.enc" gives "enc". A name ending in a dot gives an empty extension, which
  // differs from having none.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Without dialogs the answer is false, so an import that needs consent can't go ahead. The prompt
// shows the file name without its folder, so equally named backups in two folders look the same
// here.
bool confirm_import_dialog(const ipc::Call& call, const std::string& path) {
  auto* dialogs = call.platform().dialogs;
  if (dialogs == nullptr) return false;
  return dialogs->confirm(
      "Confirm Database Import",
      "WARNING: This will replace ALL your current data with the contents of:\n\n" +
          file_name_of(path) +
          "\n\nThis action cannot be undone. Are you sure you want to continue?");
}

// A path as the traces print it: in double quotes, with backslash escapes.
std::string debug_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Flushed line by line, since stdout sent to a pipe or file is usually buffered and the last lines
// would be lost in a crash. fputs stops at the first NUL; paths come through debug_quoted, which
// escapes it.
void trace(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Last step of both exports. A failure here has its own code, so it can be told from a dump or
// sealing that failed earlier with EXPORT_ERROR.
ipc::Reply write_backup(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (auto r = util::write_file_atomic(path, bytes); !r)
    return ipc::envelope_error(FILE_WRITE_ERROR, "Failed to write file: " + r.error().message);
  return ipc::envelope_ok({{"path", path}});
}

// Used by all three imports. The message gets its prefix here, so read_failure and the trace pass
// it on as it is.
Result<std::vector<std::uint8_t>> read_backup(const std::string& path) {
  auto bytes = util::read_regular_file(path, kMaxBackupFileBytes);
  if (!bytes) return fail("Failed to read file: " + bytes.error().message);
  return bytes;
}

ipc::Reply read_failure(const Error& error) {
  return ipc::envelope_error(FILE_READ_ERROR, error.message);
}

ipc::Reply imported(const std::string& path) {
  return ipc::envelope_ok({{"imported", true}, {"path", path}});
}

ipc::Reply cancelled_import() {
  return ipc::envelope_error(CANCELLED, "Import cancelled");
}

ipc::Reply cancelled_export() {
  return ipc::envelope_error(CANCELLED, "Export cancelled");
}

ipc::Reply database_export(const ipc::Call& call) {
  // The dump is made before the dialog opens: a failing dump never asks for a path, and entries
  // saved while the dialog is open are not in the file. Cancelling just drops the bytes.
  auto bytes = db::export_database(call.db_path());
  if (!bytes) return ipc::envelope_error(EXPORT_ERROR, bytes.error().message);
  auto path = save_dialog(call, kPlainFilter, "tavrin_export.tavrin");
  if (!path) return cancelled_export();
  return write_backup(*path, *bytes);
}

ipc::Reply database_export_encrypted(const ipc::Call& call) {
  const std::string passphrase = call.text("passphrase");
  // Checked before anything else, so an empty passphrase costs neither a dump nor a dialog.
  if (passphrase.empty()) return ipc::envelope_error(MISSING_PASSPHRASE, "Passphrase is required");
  auto sealed = db::export_database_encrypted(call.db_path(), passphrase);
  if (!sealed) return ipc::envelope_error(EXPORT_ERROR, sealed.error().message);
  // The ending matters later: database_import_encrypted takes a file whose name does not end in
  // ".enc" for a plain backup and won't try to decrypt it.
  auto path = save_dialog(call, kSealedFilter, "tavrin_export.tavrin.enc");
  if (!path) return cancelled_export();
  // The file's time stamp is when it is written, not when it was sealed.
  return write_backup(*path, db::encrypted_backup_file(*sealed, util::now_timestamp()));
}

ipc::Reply database_import(const ipc::Call& call) {
  trace("database_import command called");
  trace("Opening file dialog...");
  auto path = open_dialog(call, kPlainFilter);
  trace("File dialog result: " +
        (path ? "Some(" + debug_quoted(*path) + ")" : std::string("None")));
  if (!path) {
    trace("File dialog cancelled");
    return cancelled_import();
  }
  trace("File selected: " + debug_quoted(*path));
  // Consent comes before the read, so a file that can't be read is reported only after the user
  // has agreed.
  if (!confirm_import_dialog(call, *path)) {
    trace("Import cancelled by user");
    return cancelled_import();
  }
  auto bytes = read_backup(*path);
  if (!bytes) {
    trace(bytes.error().message);
    return read_failure(bytes.error());
  }
  trace("File read successfully, size: " + std::to_string(bytes->size()) + " bytes");
  trace("Starting database import...");
  // The bytes go in as a plain backup whatever the file is called; this command has no road for
  // sealed files.
  if (auto r = db::import_database(call.db_path(), *bytes); !r) {
    trace("Database import failed: " + r.error().message);
    return ipc::envelope_error(IMPORT_ERROR, r.error().message);
  }
  trace("Database import successful");
  return imported(*path);
}

ipc::Reply database_import_encrypted(const ipc::Call& call) {
  // No filter, because this command accepts plain backups as well as sealed ones.
  auto path = open_dialog(call, std::nullopt);
  if (!path) return cancelled_import();
  if (!confirm_import_dialog(call, *path)) return cancelled_import();
  auto bytes = read_backup(*path);
  if (!bytes) return read_failure(bytes.error());

  // The name alone picks the road, case-sensitively; the contents never do.
  if (extension_of(*path) != "enc") {
    // Names without an extension land here too, as an empty optional is unequal to "enc"; so does
    // "journal.ENC". The passphrase isn't looked at on this road, so it may be empty.
    if (auto r = db::import_database(call.db_path(), *bytes); !r)
      return ipc::envelope_error(IMPORT_ERROR, "Import failed: " + r.error().message);
    return imported(*path);
  }

  const std::string passphrase = call.text("passphrase");
  if (passphrase.empty())
    return ipc::envelope_error(MISSING_PASSPHRASE, "Passphrase is required for encrypted files");
  // The payload in parts is a view into bytes, so bytes must stay alive and unchanged until the
  // import below returns.
  auto parts = db::split_encrypted_backup(*bytes);
  if (!parts) {
    // Every case returns, and the code below relies on that when it dereferences parts; a new
    // fault needs a returning case of its own. The rename hint goes with the first two because a
    // gzip file misnamed ".enc" ends there: it has no line feed, or its first line is not JSON. A
    // missing salt means the first line did parse.
    switch (parts.error().fault) {
      case db::BackupFileFault::NoMetadata:
        return ipc::envelope_error(
            INVALID_FORMAT, std::string("Invalid file format: missing metadata") + kRenameHint);
      case db::BackupFileFault::InvalidMetadata:
        return ipc::envelope_error(INVALID_METADATA,
                                   "Invalid metadata: " + parts.error().detail + kRenameHint);
      case db::BackupFileFault::NoSalt:
        return ipc::envelope_error(MISSING_SALT, "Missing salt in metadata");
    }
  }
  // The message already says which stage failed, such as "Decryption failed: …", so no prefix is
  // added, unlike on the plain road above.
  if (auto r =
          db::import_database_encrypted(call.db_path(), parts->payload, passphrase, parts->salt);
      !r)
    return ipc::envelope_error(IMPORT_ERROR, r.error().message);
  return imported(*path);
}

// Takes the path from the call and opens no dialog, not even the confirmation. The extension is
// not examined: the file is always read as a plain backup.
ipc::Reply database_import_from_path(const ipc::Call& call) {
  const std::string path = call.text("filePath");
  auto bytes = read_backup(path);
  if (!bytes) return read_failure(bytes.error());
  if (auto r = db::import_database(call.db_path(), *bytes); !r)
    return ipc::envelope_error(IMPORT_ERROR, r.error().message);
  return imported(path);
}

}  // namespace

std::span<const ipc::CommandSpec> backup_command_rows() {
  using namespace ipc::rows;
  // Built on the first call and kept for the life of the process, so the returned span stays
  // valid. The argument names must match the strings the handlers pass to call.text(). The four
  // handlers that reach call.platform() list G::Platform; the one working from a path does not.
  static const std::vector<ipc::CommandSpec> kRows = {
      {"database_export", {}, G::DbPath | G::Platform, A::Envelope, database_export},
      {"database_export_encrypted",
       {{"passphrase", Text}},
       G::DbPath | G::Platform,
       A::Envelope,
       database_export_encrypted},
      {"database_import", {}, G::DbPath | G::Platform, A::Envelope, database_import},
      {"database_import_encrypted",
       {{"passphrase", Text}},
       G::DbPath | G::Platform,
       A::Envelope,
       database_import_encrypted},
      {"database_import_from_path",
       {{"filePath", Text}},
       G::DbPath,
       A::Envelope,
       database_import_from_path},
  };
  return kRows;
}

}  // namespace journaling_app::commands
