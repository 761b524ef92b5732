// Headless start until the desktop window is built: prepares the journal in the data directory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/schema.h"

int main() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : ".") / ".local" / "share";
  fs::path dir = base / "com.kelvaro.tavrin";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string db_path = (dir / "journaling.sqlite").string();
  if (auto r = journaling_app::db::init_database(db_path); !r) {
    std::fprintf(stderr, "Failed to initialize database: %s\n", r.error().message.c_str());
    return 101;
  }
  std::printf("Tavrin journal ready at %s (headless: the desktop window is not built yet)\n",
              db_path.c_str());
  return 0;
}
