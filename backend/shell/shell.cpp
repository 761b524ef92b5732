#include "shell/shell.h"

#include <glib-unix.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/command_table.h"
#include "host/tray.h"
#include "shell/edit_keys.h"
#include "shell/main_loop.h"
#include "shell/startup_trace.h"

namespace journaling_app::shell {

namespace {

constexpr const char* kWindowFocused = "window-focused";
// How long Quit waits for the page to write what was typed since its last save.
constexpr guint kQuitSaveTimeoutMs = 3000;

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

[[noreturn]] void fatal(const std::string& line, int status = app::kFatalExitStatus) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::fflush(stdout);
  std::exit(status);
}

// Start-up's lines, each written at once: standard output, standard error.
app::StartupOutput startup_output() {
  const auto write_line = [](std::FILE* stream) {
    return [stream](std::string_view line) {
      std::fprintf(stream, "%.*s\n", static_cast<int>(line.size()), line.data());
      std::fflush(stream);
    };
  };
  return {write_line(stdout), write_line(stderr)};
}

struct FileOpenJob {
  std::vector<std::string> args;
  ipc::EventBus* events;
};

void* emit_file_open_events(void* data) {
  std::unique_ptr<FileOpenJob> job(static_cast<FileOpenJob*>(data));
  app::emit_file_open_events(job->args, *job->events);
  return nullptr;
}

}  // namespace

Shell::Shell(AppContext context, ShellOptions options)
    : context_(context),
      options_(std::move(options)),
      env_{env_value("XDG_DATA_HOME"), env_value("HOME")},
      platform_(services_.platform()),
      pool_(new ipc::WorkerPool()),
      dispatcher_(app::command_table(), *pool_, platform_) {
  // Without $HOME the account's home directory still locates the data directory.
  if (!env_.home || env_.home->empty()) env_.home = g_get_home_dir();
  services_.desktop.configure(*context_.config);
  platform_ = services_.platform();  // the dispatcher holds a reference to it
  platform_.workers = pool_;
  services_.events.set_sink([this](const std::string& name, const util::Json& payload) {
    post_to_main([this, name, payload] {
      if (web_view_) web_view_->deliver_event(name, payload);
    });
  });
}

int Shell::run() {
  g_set_prgname("tavrin");
  g_set_application_name(std::string(context_.config->product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    fatal(std::string("error while running the application: cannot open display ") +
          (display ? display : "(DISPLAY is not set)"));
  }
  startup_trace("toolkit-ready");

  // What the application menu gives elsewhere: Ctrl+Q quits.
  accelerators_ = gtk_accel_group_new();
  gtk_accel_group_connect(accelerators_, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new_swap(G_CALLBACK(+[](Shell* self) {
                                                self->quit();
                                                return TRUE;
                                              }),
                                              this, nullptr));

  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<Shell*>(self)->quit();
          return G_SOURCE_CONTINUE;
        },
        this);

  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        static_cast<Shell*>(self)->on_loop_ready();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  close_page();
  return 0;
}

void Shell::close_page() {
  // Closing the page lets WebKit write its storage before the process ends.
  if (window_) gtk_widget_destroy(window_);
  web_view_.reset();
}

void Shell::quit() {
  // A native dialog runs a loop of its own inside the main loop, which would end only once the
  // dialog is closed: the program leaves at once instead, as the end of the main loop would.
  if (g_main_depth() > 1) {
    close_page();
    std::fflush(stdout);
    std::exit(0);
  }
  // Text typed since the page's last autosave would be lost with the process: the page writes it
  // first, within a bounded wait. The main loop keeps running meanwhile to carry the writes'
  // answers back. A second Quit does not wait.
  if (quitting_ || !web_view_) {
    end_main_loop();
    return;
  }
  quitting_ = true;
  g_timeout_add(
      kQuitSaveTimeoutMs,
      +[](gpointer self) -> gboolean {
        static_cast<Shell*>(self)->end_main_loop();
        return G_SOURCE_REMOVE;
      },
      this);
  web_view_->flush_saves([this] { end_main_loop(); });
}

void Shell::end_main_loop() {
  if (main_loop_ended_) return;
  main_loop_ended_ = true;
  gtk_main_quit();
}

void Shell::on_loop_ready() {
  // The page is asked for first: the web process starts and loads it while the window and the
  // rest are set up. Nothing of the page reaches a command before this callback has returned.
  create_web_view();
  create_main_window();

  // The status-bar icon the configuration declares: no menu, no handler.
  const std::string_view identifier = context_.config->identifier;
  auto image = write_runtime_icon(identifier, "icon.png", context_.config->tray_icon_png);
  if (!image) fatal("error while running the application: " + image.error().message);
  if (auto r = tray_.create_configured(identifier, *image); !r)
    fatal("error while running the application: " + r.error().message);
  startup_trace("tray-ready");

  if (auto r = setup_app(); !r) {
    app::report_fatal_startup(r.error(), context_.config->product_name, startup_output(),
                              platform_.dialogs);
    std::fflush(stdout);
    std::exit(r.error().status);
  }
}

void Shell::create_web_view() {
  WebViewOptions web;
  web.config = context_.config;
  web.assets = context_.assets;
  if (auto dir = app::app_data_dir(env_, context_.config->identifier)) {
    // Created owner-only before WebKit makes its folders inside it; a failure is reported by the
    // setup hook, which creates it again.
    (void)app::create_private_dir(*dir);
    web.storage_dir = *dir / "webview";
  }
  web.cache_dir = std::filesystem::path(g_get_user_cache_dir()) / context_.config->identifier;
  std::error_code ec;
  const auto extensions =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "web-extension";
  if (!ec && std::filesystem::is_directory(extensions, ec))
    web.extension_dir = extensions;
  else
    std::fprintf(stderr,
                 "no web-extension folder beside the program: commands take the slow way\n");
  web.automation = options_.automation;
  web_view_ =
      std::make_unique<AppWebView>(std::move(web), dispatcher_, services_.events, services_.urls);
  web_view_->load_page(context_.config->main_window.url);
  startup_trace("web-view-loading");
}

void Shell::create_main_window() {
  const host::WindowConfig& config = context_.config->main_window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (context_.window_icon) gtk_window_set_icon(window, context_.window_icon);
  gtk_window_add_accel_group(window, accelerators_);
  services_.window.attach(window);
  services_.dialogs.attach(window);
  g_signal_connect(window_, "focus-in-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<Shell*>(self)->services_.events.emit(kWindowFocused, nullptr);
                     return FALSE;
                   }),
                   this);

  gtk_container_add(GTK_CONTAINER(window_), web_view_->widget());
  bind_edit_keys(WEBKIT_WEB_VIEW(web_view_->widget()));

  // X11 window managers refuse to maximise a window whose size is fixed (minimum = maximum, or no
  // resize function), so a window configured maximised keeps the window manager's resizing; while
  // maximised it offers no edge to drag.
  if (config.maximized)
    gtk_window_maximize(window);
  else
    gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  gtk_widget_show_all(window_);
  startup_trace("window-shown");
}

std::expected<void, app::FatalStartup> Shell::setup_app() {
  // 1. Report backup files named on the command line; held until the page listens.
  pthread_t thread;
  auto* job = new FileOpenJob{options_.args, &services_.events};
  if (int rc = pthread_create(&thread, nullptr, &emit_file_open_events, job); rc != 0) {
    delete job;
    return std::unexpected(
        app::FatalStartup{"failed to spawn thread: " + std::string(std::strerror(rc))});
  }
  pthread_detach(thread);

  // 2.-7. Data directory, legacy copy, the journal, managed state.
  auto state = app::prepare_journal(env_, context_.config->identifier, startup_output());
  if (!state) return std::unexpected(state.error());
  dispatcher_.manage(std::move(*state));
  startup_trace("journal-ready");

  // 8.-9. The status-bar icon with the program's menu.
  auto image = write_runtime_icon(context_.config->identifier, "window-icon.png",
                                  context_.config->window_icon_png);
  if (!image)
    return std::unexpected(
        app::FatalStartup{"error while setting up the application: " + image.error().message});
  auto menu_icon =
      tray_.create_menu_icon(context_.config->identifier, *image, [this](std::string_view id) {
        if (host::on_tray_menu_event(id, &services_.window) == host::TrayAction::Quit) quit();
      });
  if (!menu_icon)
    return std::unexpected(
        app::FatalStartup{"error while setting up the application: " + menu_icon.error().message});

  // 10. Closing the main window hides it.
  if (window_) {
    g_signal_connect(
        window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
          auto* self = static_cast<Shell*>(data);
          host::on_main_window_close(self->services_.window, self->tray_.host_present());
          return TRUE;
        }),
        this);
  }
  startup_trace("setup-done");
  return {};
}

}  // namespace journaling_app::shell
