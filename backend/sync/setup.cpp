#include "sync/setup.h"

#include <array>
#include <cstdint>

#include "db/connection.h"
#include "db/sync_rows.h"
#include "sync/folder.h"
#include "sync/sealing.h"
#include "util/base64.h"
#include "util/crypto.h"
#include "util/uuid.h"

namespace journaling_app::sync {

Result<SyncConfig> setup_sync(const std::string& config_path, std::string_view passphrase) {
  std::array<std::uint8_t, util::kSaltBytes> salt_bytes{};
  util::random_bytes(salt_bytes.data(), salt_bytes.size());
  SyncConfig config{util::base64_encode(salt_bytes), util::new_uuid()};
  // Derived once as a check of the passphrase and salt, then dropped (and wiped).
  if (auto key = derive_key(passphrase, config.salt); !key) return std::unexpected(key.error());
  if (auto r = save_config(config_path, config); !r) return std::unexpected(r.error());
  return config;
}

Result<void> reset_sync(const std::string& config_path, const std::string& db_path,
                        const std::optional<std::string>& folder) {
  if (auto r = delete_config(config_path); !r) return r;
  if (auto conn = db::open_connection(db_path))
    if (auto r = db::clear_sync_metadata(*conn); !r) return r;
  // "~/" is expanded as export and import do; otherwise the reset would quietly delete nothing.
  if (folder) (void)delete_sync_files(expand_tilde(*folder));
  return ok();
}

}  // namespace journaling_app::sync
