#pragma once

namespace journaling_app::ipc {
class EventBus;
class WorkerPool;
}  // namespace journaling_app::ipc

namespace journaling_app::platform {

// The platform services command bodies reach through the application handle. Each is an interface
// of its own header; the shell provides the real ones, tests provide fakes. A null member means the
// service is not present in this process.
class WindowControl;
class Autostart;
class ShortcutService;
class Dialogs;
class Keychain;
class OwnerAuth;
class UrlOpener;

struct Platform {
  WindowControl* window = nullptr;
  Autostart* autostart = nullptr;
  ShortcutService* shortcuts = nullptr;
  Dialogs* dialogs = nullptr;
  Keychain* keychain = nullptr;
  OwnerAuth* owner_auth = nullptr;
  UrlOpener* urls = nullptr;
  ipc::EventBus* events = nullptr;
  // The command bodies' worker pool, for tasks started outside a command (shortcut presses).
  ipc::WorkerPool* workers = nullptr;
};

}  // namespace journaling_app::platform
