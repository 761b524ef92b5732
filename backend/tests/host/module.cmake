# The autostart tests read entries back with GLib, as desktops do.
pkg_check_modules(TEST_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
target_link_libraries(host_tests PRIVATE PkgConfig::TEST_GLIB)
