#pragma once

#include <gtk/gtk.h>

#include <atomic>

#include "platform/window.h"

namespace journaling_app::shell {

// The main window for command bodies and tray handlers; calls from workers run on the main loop.
class GtkWindowControl : public platform::WindowControl {
 public:
  // Set on the main thread once the window exists; cleared when it is destroyed.
  void attach(GtkWindow* window);

  bool exists() override;
  Result<bool> is_visible() override;
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> minimize() override;

 private:
  std::atomic<GtkWindow*> window_{nullptr};
};

}  // namespace journaling_app::shell
