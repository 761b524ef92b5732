#pragma once

#include <string_view>

// The journal store's answer codes that the sync engine's answers use too; the store's others are
// beside the commands that give them.
namespace journaling_app::db::codes {

inline constexpr std::string_view EXPORT_ERROR = "EXPORT_ERROR";
inline constexpr std::string_view FILE_WRITE_ERROR = "FILE_WRITE_ERROR";

}  // namespace journaling_app::db::codes
