/*
 * Turns a key position and a modifier set into passive X key grabs on the root window, and reports
 * presses and releases to one handler. Registration moves to the main loop, where grab finds the
 * keycode, drops the previous shortcut and takes the new one under an X error trap. Key events
 * then reach filter, which compares them with grab_ and tracks whether the key is down. grab_ has
 * no lock, because grab, ungrab and filter all work on it from the main loop.
 */
#include "shell/x11_shortcuts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell/main_loop.h"

namespace journaling_app::shell {

namespace {

struct KeyPosition {
  std::string_view code;   // W3C code value
  std::string_view xkb;    // XKB key name of that position
  unsigned evdev_keycode;  // X keycode on evdev servers, when the server gives no names
};

// Physical positions, as on a US keyboard.
constexpr std::array<KeyPosition, 48> kPositions = {{
    {"KeyQ", "AD01", 24},   {"KeyW", "AD02", 25},   {"KeyE", "AD03", 26},   {"KeyR", "AD04", 27},
    {"KeyT", "AD05", 28},   {"KeyY", "AD06", 29},   {"KeyU", "AD07", 30},   {"KeyI", "AD08", 31},
    {"KeyO", "AD09", 32},   {"KeyP", "AD10", 33},   {"KeyA", "AC01", 38},   {"KeyS", "AC02", 39},
    {"KeyD", "AC03", 40},   {"KeyF", "AC04", 41},   {"KeyG", "AC05", 42},   {"KeyH", "AC06", 43},
    {"KeyJ", "AC07", 44},   {"KeyK", "AC08", 45},   {"KeyL", "AC09", 46},   {"KeyZ", "AB01", 52},
    {"KeyX", "AB02", 53},   {"KeyC", "AB03", 54},   {"KeyV", "AB04", 55},   {"KeyB", "AB05", 56},
    {"KeyN", "AB06", 57},   {"KeyM", "AB07", 58},   {"Digit1", "AE01", 10}, {"Digit2", "AE02", 11},
    {"Digit3", "AE03", 12}, {"Digit4", "AE04", 13}, {"Digit5", "AE05", 14}, {"Digit6", "AE06", 15},
    {"Digit7", "AE07", 16}, {"Digit8", "AE08", 17}, {"Digit9", "AE09", 18}, {"Digit0", "AE10", 19},
    {"F1", "FK01", 67},     {"F2", "FK02", 68},     {"F3", "FK03", 69},     {"F4", "FK04", 70},
    {"F5", "FK05", 71},     {"F6", "FK06", 72},     {"F7", "FK07", 73},     {"F8", "FK08", 74},
    {"F9", "FK09", 75},     {"F10", "FK10", 76},    {"F11", "FK11", 95},    {"F12", "FK12", 96},
}};
constexpr std::array<KeyPosition, 5> kNamedPositions = {{
    {"Tab", "TAB", 23},
    {"Space", "SPCE", 65},
    {"Enter", "RTRN", 36},
    {"Escape", "ESC", 9},
    {"Backspace", "BKSP", 22},
}};

// The match is exact and case-sensitive. The result points into a static table, so it stays valid;
// a code in neither table gives null, which grab reports as an error.
const KeyPosition* position_of(std::string_view code) {
  for (const auto& p : kPositions)
    if (p.code == code) return &p;
  for (const auto& p : kNamedPositions)
    if (p.code == code) return &p;
  return nullptr;
}

// The keycode the server gives that position, by the keyboard's own key names.
unsigned keycode_of(Display* display, const KeyPosition& position) {
  // Zero can stand for "not found" because X keycodes start at 8.
  unsigned found = 0;
  if (XkbDescPtr xkb = XkbGetMap(display, 0, XkbUseCoreKbd)) {
    if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys) {
      for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && found == 0; ++kc) {
        const char* name = xkb->names->keys[kc].name;
        // XKB names are at most four bytes and have no terminator when full: "AD01" fills the
        // field, while "TAB" ends at a null. strnlen keeps the read inside the field in both
        // cases.
        if (std::string_view(name, strnlen(name, XkbKeyNameLength)) == position.xkb)
          found = static_cast<unsigned>(kc);
      }
    }
    XkbFreeKeyboard(xkb, 0, True);
  }
  // Without a matching name the table's number is used, for example 24 for KeyQ.
  return found != 0 ? found : position.evdev_keycode;
}

// The modifier bit that Num Lock sets on this server.
unsigned num_lock_mask(Display* display) {
  unsigned mask = 0;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    // The map has eight rows, one per modifier bit, each max_keypermod wide. Num Lock found in row
    // 4 gives 1 << 4 = 16, which is Mod2Mask. Unused slots hold 0, as does num_lock when no key
    // produces the keysym, so the zero test stops an empty slot from matching.
    for (int mod = 0; mod < 8; ++mod)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (num_lock != 0 && map->modifiermap[mod * map->max_keypermod + k] == num_lock)
          mask = 1u << mod;
    XFreeModifiermap(map);
  }
  return mask != 0 ? mask : Mod2Mask;
}

// The modifiers a grab matches; Super is Mod4 on X servers as desktops set them up.
constexpr unsigned kRelevantMask = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

// Shift with kCommand gives ShiftMask | Mod4Mask, 1 | 64 = 65. Lock bits are left out here and
// added by lock_variants.
unsigned x_modifiers(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & kCommand) mask |= Mod4Mask;
  if (modifiers & kControl) mask |= ControlMask;
  if (modifiers & kAlt) mask |= Mod1Mask;
  if (modifiers & kShift) mask |= ShiftMask;
  return mask;
}

// The grab's variants: with and without Caps Lock and Num Lock.
std::array<unsigned, 4> lock_variants(Display* display) {
  // X matches a grab's modifiers exactly, so each lock state needs its own grab. With Num Lock on
  // Mod2 the variants are 0, 2, 16 and 18.
  const unsigned num = num_lock_mask(display);
  return {0u, LockMask, num, LockMask | num};
}

std::string x_error_text(Display* display, int code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text;
}

// Why this session cannot take a global shortcut (a Wayland session), or nullopt when it can.
std::optional<std::string> wayland_session_reason() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  GdkDisplay* display = gdk_display_get_default();
  const bool x11 = display != nullptr && GDK_IS_X11_DISPLAY(display);
  // One sign is enough. Under XWayland GDK can have an X11 display while keys for native Wayland
  // windows never reach the X server, so the environment counts as well. An empty WAYLAND_DISPLAY
  // is treated as unset.
  if ((session && std::strcmp(session, "wayland") == 0) || (wayland && *wayland) ||
      (display != nullptr && !x11))
    return "a Wayland session does not let programs take a key combination for the whole "
           "desktop; set the shortcut up in your desktop's keyboard settings instead";
  return std::nullopt;
}

}  // namespace

X11ShortcutService::~X11ShortcutService() {
  // GDK holds this object as the filter's data, so the filter must go before the object does;
  // removal matches on both function and data.
  if (filter_installed_) gdk_window_remove_filter(nullptr, &X11ShortcutService::filter, this);
}

Result<void> X11ShortcutService::register_shortcut(const ParsedShortcut& shortcut,
                                                   Handler handler) {
  // Capturing by reference works because the call returns the lambda's Result, so the arguments
  // outlive its run.
  return run_on_main([&]() -> Result<void> { return grab(shortcut, std::move(handler)); });
}

Result<void> X11ShortcutService::unregister_all() {
  return run_on_main([&]() -> Result<void> {
    ungrab();
    return ok();
  });
}

Result<void> X11ShortcutService::grab(const ParsedShortcut& shortcut, Handler handler) {
  if (auto reason = wayland_session_reason()) return fail(*reason);
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr) return fail("no X display is open");
  const KeyPosition* position = position_of(shortcut.code);
  if (position == nullptr) return fail("no key at the position " + shortcut.code);

  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window root = DefaultRootWindow(display);
  Grab next;
  next.shortcut = shortcut;
  next.keycode = keycode_of(display, *position);
  next.modifiers = x_modifiers(shortcut.modifiers);
  next.handler = std::move(handler);

  // The earlier checks leave the current shortcut in place when they fail; from here on a refusal
  // leaves none. Releasing must come before grabbing: if both combinations are the same, the
  // reverse order would drop the new grab.
  ungrab();  // one shortcut at a time
  // A grab another client holds answers BadAccess; the trap turns it into a value.
  gdk_x11_display_error_trap_push(gdk_display);
  // With owner_events False, events are reported against the root window, which filter checks for.
  // The async modes keep keyboard and pointer events flowing during the grab.
  for (unsigned lock : lock_variants(display))
    XGrabKey(display, static_cast<int>(next.keycode), next.modifiers | lock, root, False,
             GrabModeAsync, GrabModeAsync);
  // Grab requests get no reply, so the pop syncs with the server to collect errors from all four.
  const int error = gdk_x11_display_error_trap_pop(gdk_display);
  if (error != 0) {
    // Release whatever variants were taken before the refusal.
    gdk_x11_display_error_trap_push(gdk_display);
    // Ungrabbing a variant that was never obtained has no effect, so there is no need to track
    // which ones succeeded.
    for (unsigned lock : lock_variants(display))
      XUngrabKey(display, static_cast<int>(next.keycode), next.modifiers | lock, root);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    return fail("the key combination is taken by another program (X error: " +
                x_error_text(display, error) + ")");
  }
  // The null window makes the filter see events for all windows. It stays installed between
  // shortcuts and passes everything on while grab_ is empty.
  if (!filter_installed_) {
    gdk_window_add_filter(nullptr, &X11ShortcutService::filter, this);
    filter_installed_ = true;
  }
  grab_ = std::move(next);
  return ok();
}

void X11ShortcutService::ungrab() {
  if (!grab_) return;
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display != nullptr) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned lock : lock_variants(display))
      XUngrabKey(display, static_cast<int>(grab_->keycode), grab_->modifiers | lock,
                 DefaultRootWindow(display));
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
  }
  // This also destroys the stored handler, and happens even when no display is left to ungrab on.
  grab_.reset();
}

GdkFilterReturn X11ShortcutService::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<X11ShortcutService*>(data);
  const auto* event = static_cast<XEvent*>(xevent);
  if (!self->grab_ || (event->type != KeyPress && event->type != KeyRelease))
    return GDK_FILTER_CONTINUE;
  Grab& grab = *self->grab_;
  if (event->xkey.keycode != grab.keycode ||
      event->xkey.window != DefaultRootWindow(event->xkey.display))
    return GDK_FILTER_CONTINUE;

  platform::KeyState state;
  if (event->type == KeyPress) {
    // Masking drops lock and mouse button bits. Ctrl+Shift with Num Lock on Mod2 arrives as 4 + 1
    // + 16 = 21, and the mask leaves 5, equal to the grab's modifiers.
    if ((event->xkey.state & kRelevantMask) != grab.modifiers) return GDK_FILTER_CONTINUE;
    if (grab.pressed) return GDK_FILTER_REMOVE;  // auto-repeat while held
    grab.pressed = true;
    state = platform::KeyState::Pressed;
  } else {
    // The modifiers may already be up when the key is released.
    if (!grab.pressed) return GDK_FILTER_CONTINUE;
    grab.pressed = false;
    state = platform::KeyState::Released;
  }
  // The handler may register another shortcut, which replaces this grab.
  const ParsedShortcut shortcut = grab.shortcut;
  // Copies are needed because replacing the grab destroys the stored handler while it would still
  // be running, and leaves the grab reference dangling.
  const Handler handler = grab.handler;
  if (handler) handler(shortcut, state);
  return GDK_FILTER_REMOVE;
}

}  // namespace journaling_app::shell
