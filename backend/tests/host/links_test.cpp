/*
 * Covers the two decisions about where a link may go. One is whether an address may be handed to
 * the system's opener at all; the other is whether the window follows a navigation, blocks it or
 * sends it outside. Both are plain functions of their arguments, so tables of cases are enough.
 */
#include <gtest/gtest.h>

#include "host/navigation.h"
#include "platform/url_opener.h"

namespace journaling_app::host {
namespace {

TEST(OpenableUrl, OnlyWebMailAndPhoneAddressesWithContent) {
  const struct {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://example.com", true},
      {"http://example.com/a?b#c", true},
      {"mailto:me@example.com", true},
      {"tel:+15551234", false},  // "+" is not a word character
      {"tel:5551234", true},
      {"https://ab", true},
      {"https://a", false},
      {"https://", false},
      {"https://-x.example", false},
      {"HTTPS://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tavrin://localhost/index.html", false},
      {"ftp://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_openable_url(c.url), c.openable) << c.url;
}

TEST(Navigation, TheWindowStaysOnTheAppAndBlankLinksOpenOutside) {
  using enum Navigation;
  // The host must end right after "localhost", so a longer name that merely starts with it is
  // blocked. A new window opens outside only for the target "_blank" and an openable address; even
  // the app's own page is blocked there.
  const struct {
    const char* uri;
    bool new_window;
    const char* target;
    Navigation expected;
  } cases[] = {
      {"tavrin://localhost/index.html", false, "", Allow},
      {"tavrin://localhost", false, "", Allow},
      {"tavrin://localhost/settings?x#y", false, "", Allow},
      {"tavrin://localhost.evil.example/", false, "", Block},
      {"tavrin://localhostx/", false, "", Block},
      {"https://example.com/", false, "", Block},
      {"file:///home/u/backup.tavrin", false, "", Block},
      {"about:blank", false, "", Block},
      {"https://example.com/", true, "_blank", OpenExternally},
      {"mailto:me@example.com", true, "_blank", OpenExternally},
      {"https://example.com/", true, "", Block},
      {"https://example.com/", true, "other", Block},
      {"javascript:alert(1)", true, "_blank", Block},
      {"tavrin://localhost/index.html", true, "_blank", Block},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide_navigation(c.uri, c.new_window, c.target), c.expected)
        << c.uri << " new window " << c.new_window << " target " << c.target;
}

}  // namespace
}  // namespace journaling_app::host
