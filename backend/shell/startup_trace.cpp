/*
 * Prints start-up steps once a process-wide switch is on; nothing here turns it off again.
 */
#include "shell/startup_trace.h"

#include <atomic>
#include <cstdio>

namespace journaling_app::shell {

namespace {

std::atomic<bool> enabled{false};

}  // namespace

void enable_startup_trace() {
  enabled = true;
}

bool startup_trace_enabled() {
  return enabled;
}

void startup_trace(std::string_view step, std::string_view detail) {
  if (!enabled) return;
  std::printf("startup: %.*s%s%.*s\n", static_cast<int>(step.size()), step.data(),
              detail.empty() ? "" : " ", static_cast<int>(detail.size()), detail.data());
  // Without the flush, piped output would sit in the buffer and arrive late.
  std::fflush(stdout);
}

}  // namespace journaling_app::shell
