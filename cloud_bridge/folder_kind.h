#pragma once

#include <filesystem>

namespace journaling_app::cloud_bridge {

// Whether reading files under `folder` waits on nothing but this machine's own disks: a local file
// system, not a network or FUSE one (a mounted remote, a sync tool's drive) where a read may wait
// on the far side for as long as it likes, and not one this does not know. A folder that does not
// exist yet is judged by the nearest folder above it that does.
bool reads_stay_local(const std::filesystem::path& folder);

}  // namespace journaling_app::cloud_bridge
