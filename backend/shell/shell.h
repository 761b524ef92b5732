#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "host/app_config.h"
#include "host/assets.h"
#include "ipc/dispatcher.h"
#include "ipc/worker_pool.h"
#include "shell/platform_services.h"
#include "shell/tray_icons.h"
#include "shell/web_view.h"

namespace journaling_app::shell {

// What the build fixed: configuration, embedded front end, and the window icon decoded to pixels.
struct AppContext {
  const host::AppConfig* config = nullptr;
  const host::AssetTable* assets = nullptr;
  GdkPixbuf* window_icon = nullptr;  // owned; null when the image could not be decoded
};

struct ShellOptions {
  std::vector<std::string> args;  // the process's arguments, program path first
  bool automation = false;
};

// The desktop application: builds the shell on the main thread, runs the loop, creates the main
// window when the loop is ready and then runs the setup hook.
class Shell {
 public:
  Shell(AppContext context, ShellOptions options);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Builds the application and runs the event loop until Quit; returns the exit status.
  int run();

 private:
  void on_loop_ready();
  void create_web_view();
  void create_main_window();
  std::expected<void, app::FatalStartup> setup_app();
  void close_page();
  void quit();
  void end_main_loop();

  AppContext context_;
  ShellOptions options_;
  app::StartupEnv env_;
  PlatformServices services_;
  platform::Platform platform_;
  ipc::WorkerPool* pool_;  // never destroyed: at exit a worker may still wait on the main loop
  ipc::Dispatcher dispatcher_;
  TrayIcons tray_;
  GtkAccelGroup* accelerators_ = nullptr;
  std::unique_ptr<AppWebView> web_view_;
  GtkWidget* window_ = nullptr;
  bool quitting_ = false;  // the page is writing its pending edits before the end
  bool main_loop_ended_ = false;
};

}  // namespace journaling_app::shell
