#pragma once

#include "util/result.h"

namespace journaling_app::platform {

// Launch at login. Errors carry the service's own text; the commands add their prefixes.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
  virtual Result<bool> is_enabled() = 0;
};

}  // namespace journaling_app::platform
