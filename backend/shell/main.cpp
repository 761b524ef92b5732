// The program's entry point: builds the desktop application and runs its event loop.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "shell/generated_context.h"
#include "shell/shell.h"
#include "shell/startup_trace.h"
#include "transport/allocator.h"

namespace journaling_app {

namespace {

constexpr std::size_t kContextStack = std::size_t{8} * 1024 * 1024;

GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

struct ContextJob {
  shell::AppContext context;
  bool failed = false;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // The one catch-all of this thread: building the context can only fail by running out of memory.
  try {
    job->context.config = &generated::app_config();
    job->context.assets = &generated::asset_table();
    job->context.window_icon = decode_png(job->context.config->window_icon_png);
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

[[noreturn]] void fatal(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::exit(app::kFatalExitStatus);
}

int run(int argc, char** argv) {
  transport::keep_large_blocks_in_heap();
  shell::ShellOptions options;
  options.args.assign(argv, argv + argc);
#ifdef TAVRIN_E2E
  // Only test builds let WebKitWebDriver drive the window, and only when it asks for it.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
#endif
  if (const char* trace = std::getenv("TAVRIN_STARTUP_TRACE"); trace != nullptr && *trace != '\0')
    shell::enable_startup_trace();
  shell::startup_trace("main");

  // The generated context is built on a thread of its own with an 8 MiB stack.
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)));
  pthread_join(thread, nullptr);
  if (job.failed) fatal("creating the generated application context panicked during creation");

  // Lives until the process ends: workers may still hold it while the process exits.
  auto* app = new shell::Shell(job.context, std::move(options));
  return app->run();
}

}  // namespace
}  // namespace journaling_app

int main(int argc, char** argv) {
  return journaling_app::run(argc, argv);
}
