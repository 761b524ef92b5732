#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "host/shortcut.h"

namespace journaling_app::shell {

// The global shortcut as a passive key grab on the X root window. Keys are physical positions
// (XKB key names, so the layout does not matter); the grab is taken with and without Caps Lock and
// Num Lock so that those never stop the shortcut. Calls from workers run on the main loop; the
// handler runs there too, once on press and once on release.
class X11ShortcutService : public platform::ShortcutService {
 public:
  X11ShortcutService() = default;
  ~X11ShortcutService() override;
  X11ShortcutService(const X11ShortcutService&) = delete;
  X11ShortcutService& operator=(const X11ShortcutService&) = delete;

  Result<void> register_shortcut(const ParsedShortcut& shortcut, Handler handler) override;
  Result<void> unregister_all() override;

 private:
  struct Grab {
    ParsedShortcut shortcut;
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier mask
    Handler handler;
    bool pressed = false;
  };

  Result<void> grab(const ParsedShortcut& shortcut, Handler handler);
  void ungrab();
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  std::optional<Grab> grab_;
  bool filter_installed_ = false;
};

}  // namespace journaling_app::shell
