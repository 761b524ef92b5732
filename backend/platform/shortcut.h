#pragma once

#include <functional>
#include <string>

#include "util/result.h"

namespace journaling_app {

enum Modifier : unsigned {
  kCommand = 1u << 0,  // held by the Super key on this platform
  kControl = 1u << 1,
  kAlt = 1u << 2,
  kShift = 1u << 3,
};

// A parsed shortcut text: a set of modifiers (possibly empty) and one physical key, named as the
// W3C UI Events code values name keys ("KeyA", "Digit0", "F1", "Tab", "Space", "Enter", "Escape",
// "Backspace").
struct ParsedShortcut {
  unsigned modifiers = 0;
  std::string code;

  bool operator==(const ParsedShortcut&) const = default;
};

}  // namespace journaling_app

namespace journaling_app::platform {

enum class KeyState { Pressed, Released };

// The system-wide keyboard shortcut service. Calls may come from any thread; the handler runs on
// the main thread, once when the combination is pressed and once when it is released. Errors carry
// the service's own text.
class ShortcutService {
 public:
  using Handler = std::function<void(const ParsedShortcut&, KeyState)>;

  virtual ~ShortcutService() = default;
  virtual Result<void> register_shortcut(const ParsedShortcut& shortcut, Handler handler) = 0;
  virtual Result<void> unregister_all() = 0;
};

}  // namespace journaling_app::platform
