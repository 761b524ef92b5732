/*
 * Runs the window operations as lambdas on the main loop through run_on_main and hands each Result
 * back to the caller. The pointer that attach stores is read inside the lambda, not before it, so
 * a window destroyed in the meantime gives kMissing instead of a stale pointer. exists reads the
 * atomic directly on the calling thread, so its answer can be out of date by the next call.
 */
#include "shell/window_control.h"

#include "shell/main_loop.h"

namespace journaling_app::shell {

namespace {
constexpr const char* kMissing = "Main window not found";
}

void GtkWindowControl::attach(GtkWindow* window) {
  window_ = window;
  // The signal keeps a raw pointer to this object and is not disconnected here, so the object must
  // outlive the window.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<GtkWindowControl*>(self)->window_ = nullptr;
                   }),
                   this);
}

bool GtkWindowControl::exists() {
  return window_.load() != nullptr;
}

Result<bool> GtkWindowControl::is_visible() {
  return run_on_main([this]() -> Result<bool> {
    GtkWindow* window = window_;
    if (window == nullptr) return fail(kMissing);
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) return false;
    // A minimised window is out of sight: the toggle brings it back rather than hiding it.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    // A widget that is not realized yet has no GdkWindow and no iconified state, so GTK's visible
    // flag alone decides.
    return surface == nullptr || (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) == 0;
  });
}

Result<void> GtkWindowControl::show() {
  return run_on_main([this]() -> Result<void> {
    GtkWindow* window = window_;
    if (window == nullptr) return fail(kMissing);
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_deiconify(window);
    return ok();
  });
}

Result<void> GtkWindowControl::hide() {
  return run_on_main([this]() -> Result<void> {
    GtkWindow* window = window_;
    if (window == nullptr) return fail(kMissing);
    gtk_widget_hide(GTK_WIDGET(window));
    return ok();
  });
}

Result<void> GtkWindowControl::set_focus() {
  return run_on_main([this]() -> Result<void> {
    GtkWindow* window = window_;
    if (window == nullptr) return fail(kMissing);
    gtk_window_present_with_time(window, GDK_CURRENT_TIME);
    return ok();
  });
}

Result<void> GtkWindowControl::minimize() {
  return run_on_main([this]() -> Result<void> {
    GtkWindow* window = window_;
    if (window == nullptr) return fail(kMissing);
    gtk_window_iconify(window);
    return ok();
  });
}

}  // namespace journaling_app::shell
