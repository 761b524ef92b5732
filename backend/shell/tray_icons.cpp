/*
 * Puts up to two indicators in the status bar through the AppIndicator library: one with an empty
 * menu, one whose menu items call back into the program. Each create call builds its GTK menu
 * first, attaches it to a new indicator and only then makes that indicator active. The image paths
 * they take can come from write_runtime_icon, which has to run before them. The indicators stay
 * with the object until its destructor drops its references.
 */
#include "shell/tray_icons.h"

#include <filesystem>

#include "app/startup.h"
#include "host/tray.h"
#include "util/file.h"

namespace journaling_app::shell {

namespace {

// Allocated once per menu item and freed by the signal connection's destroy callback; the icons
// pointer is borrowed, not owned.
struct ItemData {
  TrayIcons* icons;
  std::string id;
};

}  // namespace

TrayIcons::~TrayIcons() {
  if (configured_) g_object_unref(configured_);
  if (menu_icon_) g_object_unref(menu_icon_);
}

Result<void> TrayIcons::create_configured(std::string_view identifier,
                                          const std::string& image_path) {
  // The suffix keeps the two ids apart: "app" gives "app.main" here and "app.tray" for the menu
  // icon.
  const std::string id = std::string(identifier) + ".main";
  configured_ =
      app_indicator_new(id.c_str(), image_path.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (configured_ == nullptr) return fail("cannot create the status-bar icon");
  // Status-bar hosts show only items with a menu; an empty one keeps this icon without actions.
  GtkWidget* menu = gtk_menu_new();
  gtk_widget_show(menu);
  app_indicator_set_menu(configured_, GTK_MENU(menu));
  app_indicator_set_status(configured_, APP_INDICATOR_STATUS_ACTIVE);
  return ok();
}

Result<void> TrayIcons::create_menu_icon(std::string_view identifier, const std::string& image_path,
                                         std::function<void(std::string_view)> on_item) {
  on_item_ = std::move(on_item);
  GtkWidget* menu = gtk_menu_new();
  // Stays null if no item has the id kShowHideItem.
  GtkWidget* show_hide = nullptr;
  for (const auto& item : host::tray_menu_items()) {
    GtkWidget* widget = gtk_menu_item_new_with_label(std::string(item.label).c_str());
    if (widget == nullptr) return fail("cannot create the menu item " + std::string(item.id));
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* item_data = static_cast<ItemData*>(data);
          item_data->icons->on_item_(item_data->id);
        }),
        new ItemData{this, std::string(item.id)},
        [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }, GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    if (item.id == host::kShowHideItem) show_hide = widget;
  }
  gtk_widget_show_all(menu);

  const std::string id = std::string(identifier) + ".tray";
  menu_icon_ =
      app_indicator_new(id.c_str(), image_path.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (menu_icon_ == nullptr) return fail("cannot create the status-bar icon");
  app_indicator_set_menu(menu_icon_, GTK_MENU(menu));
  app_indicator_set_secondary_activate_target(menu_icon_, show_hide);
  // A new indicator starts passive, which hides it, so this comes once the menu is in place.
  app_indicator_set_status(menu_icon_, APP_INDICATOR_STATUS_ACTIVE);
  return ok();
}

bool TrayIcons::host_present() const {
  if (menu_icon_ == nullptr) return false;
  // g_object_get writes a gboolean, which is int-sized, so a C++ bool would be too small here.
  gboolean connected = FALSE;
  g_object_get(menu_icon_, "connected", &connected, nullptr);
  return connected != FALSE;
}

Result<std::string> write_runtime_icon(std::string_view identifier, std::string_view name,
                                       std::span<const std::uint8_t> png) {
  const std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / identifier;
  // The directory must exist before the file is written; either failure is returned to the caller
  // unchanged.
  if (auto r = app::create_private_dir(dir); !r) return std::unexpected(r.error());
  std::string path = (dir / name).string();
  if (auto r = util::write_file_atomic(path, png, 0644); !r) return std::unexpected(r.error());
  return path;
}

}  // namespace journaling_app::shell
