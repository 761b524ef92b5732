/*
 * Derives the sync key and turns batches into sealed bytes and back. Sealing encrypts the batch
 * text; opening decrypts first and parses only what decrypted successfully. The passphrase forms
 * derive a key and then call the key forms, so both share one format.
 */
#include "sync/sealing.h"

#include <string>

#include "util/base64.h"

namespace journaling_app::sync {

Result<util::SecretKey> derive_key(std::string_view passphrase, std::string_view salt) {
  auto salt_bytes = util::base64_decode(salt);
  // A salt that does not decode stops here, before any derivation work.
  if (!salt_bytes) return fail("Invalid salt: " + salt_bytes.error().message);
  return util::derive_key(passphrase, *salt_bytes);
}

Result<std::vector<std::uint8_t>> seal_sync_file(const SyncFile& batch,
                                                 std::span<const std::uint8_t> key) {
  const std::string text = batch_text(batch);
  // The span only views the text, which therefore has to stay alive until seal returns.
  return util::seal(key,
                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<SyncFile> open_sync_file(std::span<const std::uint8_t> data,
                                std::span<const std::uint8_t> key) {
  auto text = util::open_sealed(key, data);
  if (!text) return std::unexpected(text.error());
  // The length is passed along because the decrypted bytes need not end in a zero. The returned
  // batch owns its strings, so the buffer may go afterwards.
  return parse_sync_file(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Result<std::vector<std::uint8_t>> encrypt_sync_file(const SyncFile& batch,
                                                    std::string_view passphrase,
                                                    std::string_view salt) {
  auto key = derive_key(passphrase, salt);
  if (!key) return std::unexpected(key.error());
  return seal_sync_file(batch, key->bytes());
}

Result<SyncFile> decrypt_sync_file(std::span<const std::uint8_t> data, std::string_view passphrase,
                                   std::string_view salt) {
  auto key = derive_key(passphrase, salt);
  if (!key) return std::unexpected(key.error());
  return open_sync_file(data, key->bytes());
}

}  // namespace journaling_app::sync
