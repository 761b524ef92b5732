#pragma once

#include "util/result.h"

namespace journaling_app::platform {

// The main window (label "main") as command bodies and tray handlers reach it. Every call may come
// from any thread: off the main thread the shell forwards it to the main loop and waits for the
// answer there (the main thread never waits on a worker). Errors carry the shell's text.
class WindowControl {
 public:
  virtual ~WindowControl() = default;

  // False once the window is gone; every other call then fails.
  virtual bool exists() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  // Raises the window and gives it the keyboard focus.
  virtual Result<void> set_focus() = 0;
  virtual Result<void> minimize() = 0;
};

}  // namespace journaling_app::platform
