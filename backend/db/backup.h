#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::db {

// The plain backup: the dump of users, daily_entries, todos and sync_meta as one SQL script
// (stored CREATE TABLE text, then one INSERT per row), gzip-compressed. Read in one transaction.
Result<std::vector<std::uint8_t>> export_database(const std::string& db_path);

// Restores a plain backup. Its script, inflated piece by piece within bounds, runs into a scratch
// database beside the journal, where it may only create the journal's tables (defined as this
// program defines them) and indexes and insert rows; that journal then goes through start-up's
// migrations and SQLite's integrity and foreign-key checks. Only then are the journal's four tables
// replaced, in one transaction; settings stay. Any failure leaves the journal as it was.
Result<void> import_database(const std::string& db_path, std::span<const std::uint8_t> backup);

// A sealed plain backup and the Base64 text of the salt its key was derived with.
struct SealedBackup {
  std::vector<std::uint8_t> payload;
  std::string salt;
};

// Errors: "Database export failed: …", "Encryption failed: …".
Result<SealedBackup> export_database_encrypted(const std::string& db_path,
                                               std::string_view passphrase);

// Errors: "Invalid salt: …", "Invalid encrypted data: too short", "Decryption failed: …",
// "Database import failed: …". The journal is untouched unless the payload opened.
Result<void> import_database_encrypted(const std::string& db_path,
                                       std::span<const std::uint8_t> payload,
                                       std::string_view passphrase, std::string_view salt);

// The ".tavrin.enc" file: {"salt","timestamp","version":1} on one line, a line feed, the payload.
std::vector<std::uint8_t> encrypted_backup_file(const SealedBackup& sealed,
                                                const std::string& timestamp);

enum class BackupFileFault {
  NoMetadata,       // no line feed in the file
  InvalidMetadata,  // the first line is not JSON; detail is the reader's message
  NoSalt,           // no string member "salt"
};

struct EncryptedBackupParts {
  std::string salt;
  std::span<const std::uint8_t> payload;  // a view into the file's bytes
};

struct BackupFileError {
  BackupFileFault fault;
  std::string detail;
};

// Splits a ".tavrin.enc" file at its first line feed. Only the metadata's salt is read.
std::expected<EncryptedBackupParts, BackupFileError> split_encrypted_backup(
    std::span<const std::uint8_t> file);

}  // namespace journaling_app::db
