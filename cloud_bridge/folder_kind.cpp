#include "cloud_bridge/folder_kind.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace journaling_app::cloud_bridge {

namespace {

// The file systems of local disks and memory, by the magic number statfs gives (linux/magic.h).
constexpr std::array<std::uint32_t, 12> kLocalKinds = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0xF2F52010,  // f2fs
    0x794C7630,  // overlayfs
    0x2FC12FC1,  // zfs
    0xCA451A4E,  // bcachefs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x3434,      // nilfs2
    0x858458F6,  // ramfs
};

}  // namespace

bool reads_stay_local(const std::filesystem::path& folder) {
  std::filesystem::path at = folder;
  struct statfs info {};
  while (::statfs(at.c_str(), &info) != 0) {
    if (!at.has_relative_path()) return false;
    at = at.parent_path();
  }
  const auto kind = static_cast<std::uint32_t>(info.f_type);
  return std::find(kLocalKinds.begin(), kLocalKinds.end(), kind) != kLocalKinds.end();
}

}  // namespace journaling_app::cloud_bridge
