/*
 * Checks which addresses is_openable_url accepts: http, https, mailto and tel in lower case with
 * enough content after the scheme, and nothing else.
 */
#include <gtest/gtest.h>

#include "host/url_opener.h"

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
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
}

}  // namespace
}  // namespace journaling_app::host
