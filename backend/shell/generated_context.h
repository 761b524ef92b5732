#pragma once

#include "host/app_config.h"
#include "host/assets.h"

// Defined by the source that asset_gen writes at build time.
namespace journaling_app::generated {

const host::AssetTable& asset_table();
const host::AppConfig& app_config();

}  // namespace journaling_app::generated
