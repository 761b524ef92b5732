/*
 * Checks the two forms in which UTF-8 text is prepared for the page: `page_text` returns it in
 * memory and `share_page_text` puts it in a sealed file. One table drives both, so they must agree
 * on every case. Pure ASCII stays one byte per character with a closing NUL; anything else becomes
 * UTF-16 without one, with U+FFFD in place of bad sequences.
 */
#include "transport/page_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <string>

namespace journaling_app::transport {
namespace {

struct Case {
  std::string utf8;
  // One byte outside ASCII, even an invalid one, makes the whole text wide.
  bool wide;
  std::u16string units;  // the string the page gets
};

const Case kCases[] = {
    {"", false, u""},
    {R"({"data":[],"success":true})", false, uR"({"data":[],"success":true})"},
    {"long ascii run then caf\xC3\xA9", true, u"long ascii run then caf\u00E9"},
    {"\xD0\xB4\xD0\xBE\xD0\xBC \xE6\x97\xA5 \xF0\x9F\x8E\xB5!", true,
     u"\u0434\u043E\u043C \u65E5 \U0001F3B5!"},
    {"a\xFF"
     "b \xE2\x82",
     true, u"a\uFFFDb \uFFFD"},
    {"\xED\xA0\x80x", true, u"\uFFFD\uFFFD\uFFFDx"},  // a surrogate's bytes: three bad bytes
    {std::string("nul\0in", 6), true, std::u16string(u"nul\0in", 6)},
};

std::u16string units_of(const void* data, std::size_t count) {
  // `count` is in units, not bytes, and being explicit it carries the text past an embedded NUL.
  return std::u16string(static_cast<const char16_t*>(data), count);
}

std::u16string widened(std::string_view ascii) {
  // Right for ASCII only, where each byte equals its UTF-16 unit.
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(PageText, AsciiStaysBytesAndEverythingElseBecomesUtf16) {
  for (const auto& c : kCases) {
    const PageText text = page_text(c.utf8);
    ASSERT_EQ(text.wide, c.wide) << c.utf8;
    if (text.wide) {
      ASSERT_EQ(text.bytes.size() % 2, 0u);
      EXPECT_EQ(units_of(text.bytes.data(), text.bytes.size() / 2), c.units) << c.utf8;
    } else {
      EXPECT_EQ(text.bytes, c.utf8 + '\0');
      EXPECT_EQ(widened(c.utf8), c.units);
    }
  }
}

TEST(PageText, SharedFileHoldsTheSameTextSealed) {
  for (const auto& c : kCases) {
    auto shared = share_page_text(c.utf8);
    ASSERT_TRUE(shared) << shared.error().message;
    EXPECT_EQ(shared->wide(), c.wide);
    EXPECT_EQ(shared->units(), c.units.size());
    struct stat info {};
    ASSERT_EQ(fstat(shared->fd(), &info), 0);
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    // `units()` leaves out the closing NUL but the file includes it: the six characters of
    // "nul\0in" take 7 bytes, while five wide units take 10.
    EXPECT_EQ(size, c.wide ? c.units.size() * 2 : c.units.size() + 1) << c.utf8;
    const int seals = fcntl(shared->fd(), F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL),
              F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    // The write seal must refuse a shared writable mapping, even through this descriptor.
    EXPECT_EQ(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, shared->fd(), 0), MAP_FAILED);

    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, shared->fd(), 0);
    ASSERT_NE(map, MAP_FAILED);
    if (c.wide) {
      EXPECT_EQ(units_of(map, c.units.size()), c.units);
    } else {
      EXPECT_EQ(std::string(static_cast<const char*>(map), size), c.utf8 + '\0');
    }
    munmap(map, size);
  }
}

TEST(PageText, LargeMixedTextSurvivesTheAsciiFastPath) {
  // Runs of ASCII of every length against eight-byte blocks, between multi-byte characters.
  std::string utf8;
  std::u16string want;
  // Each round adds `run` + 5 bytes of UTF-8 and `run` + 2 units, so the 40 rounds turn 980 bytes
  // into 860 units, or 1720 bytes of UTF-16.
  for (std::size_t run = 0; run < 40; ++run) {
    const char letter = "abcdefghijklmnopqrstuvwxyz"[run % 26];
    utf8 += std::string(run, letter) + "\xC3\xA9\xE2\x82\xAC";
    want += std::u16string(run, static_cast<char16_t>(letter)) + u"\u00E9\u20AC";
  }
  auto shared = share_page_text(utf8);
  ASSERT_TRUE(shared);
  ASSERT_EQ(shared->units(), want.size());
  void* map = mmap(nullptr, want.size() * 2, PROT_READ, MAP_PRIVATE, shared->fd(), 0);
  ASSERT_NE(map, MAP_FAILED);
  EXPECT_EQ(units_of(map, want.size()), want);
  munmap(map, want.size() * 2);
  EXPECT_EQ(page_text(utf8).bytes.size(), want.size() * 2);
}

}  // namespace
}  // namespace journaling_app::transport
