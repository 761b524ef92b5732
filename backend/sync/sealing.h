#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sync/records.h"
#include "util/crypto.h"
#include "util/result.h"

// The sync key and sealed batches. The passphrase forms derive the key afresh for every sealing and
// opening and wipe it when it goes out of scope; nothing here keeps a passphrase or key.
namespace journaling_app::sync {

// PBKDF2-HMAC-SHA-256 over the passphrase and the salt decoded strictly from standard Base64.
// Error: "Invalid salt: " and the decoder's description.
Result<util::SecretKey> derive_key(std::string_view passphrase, std::string_view salt);

// The sealed payload of the batch text. Errors: the derivation's; "Encryption failed: …".
Result<std::vector<std::uint8_t>> encrypt_sync_file(const SyncFile& batch,
                                                    std::string_view passphrase,
                                                    std::string_view salt);

// Errors, in the order tested: the derivation's; "Invalid encrypted data: too short"; "Decryption
// failed: …"; the reader's message when the opened text is not one batch.
Result<SyncFile> decrypt_sync_file(std::span<const std::uint8_t> data, std::string_view passphrase,
                                   std::string_view salt);

// The same under a key already derived, for callers that seal or open many batches.
Result<std::vector<std::uint8_t>> seal_sync_file(const SyncFile& batch,
                                                 std::span<const std::uint8_t> key);
Result<SyncFile> open_sync_file(std::span<const std::uint8_t> data,
                                std::span<const std::uint8_t> key);

}  // namespace journaling_app::sync
