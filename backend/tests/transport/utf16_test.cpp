#include "transport/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/utf8.h"

namespace journaling_app::transport {
namespace {

using util::utf8_lossy;

// UTF-16 of text already made well-formed: the reference the converters are held to.
std::u16string utf16_of_valid(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t code = b & (n == 1 ? 0x7Fu : 0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += n;
  }
  return out;
}

TEST(Utf16, IsTheLossyTextWholeAndInPieces) {
  const std::string texts[] = {
      "",
      "plain ascii, longer than one block of sixteen bytes",
      "\xD0\xB4\xD0\xBE\xD0\xBC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5 \xC3\xA9",
      "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xC2\x80",  // the last of each length
      "a\xFF\x62\xC0\xAF\xC1\xBF\xF5\x80",     // bytes that never lead (\x62 is b)
      "\xE0\x80\x80\xF0\x8F\xBF\xBF",          // overlong three and four bytes
      "\xED\xA0\x80\xED\xBF\xBFx",             // surrogates
      "\xF4\x90\x80\x80",                      // above U+10FFFF
      "\x80\x80 lone continuations first",
      "cut at the end \xF0\x9F\x8C",
      "abc\xF0",
      "cut \xE2\x82 in the middle \xC3",
      std::string("nul\0in", 6),
  };
  for (const auto& text : texts) {
    const std::u16string want = utf16_of_valid(utf8_lossy(text));
    std::u16string out(text.size(), u'\0');
    EXPECT_EQ(out.substr(0, write_utf16(text, out.data())), want) << text;
    for (unsigned pieces = 1; pieces <= 6; ++pieces) {
      std::u16string in_pieces(text.size(), u'\0');
      in_pieces.resize(write_utf16_in_pieces(text, in_pieces.data(), pieces));
      EXPECT_EQ(in_pieces, want) << text << " in " << pieces << " pieces";
    }
  }
}

TEST(Utf16, LongTextInPiecesAgreesWithTheWholeOne) {
  // Mixed scripts, so that cuts fall inside sequences of each length; once well-formed and once
  // with a fault near the end, which only the last piece sees.
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text +=
        std::string(static_cast<std::size_t>(i % 23), 'a') + "\xD0\xB4\xE6\x97\xA5\xF0\x9F\x8E\xB5";
  for (const std::string& t : {text, text + "\xFF" + text.substr(0, 100)}) {
    std::u16string whole(t.size(), u'\0'), in_pieces(t.size(), u'\0');
    whole.resize(write_utf16(t, whole.data()));
    in_pieces.resize(write_utf16_in_pieces(t, in_pieces.data(), 4));
    EXPECT_EQ(in_pieces, whole);
    EXPECT_EQ(whole, utf16_of_valid(utf8_lossy(t)));
  }
}

}  // namespace
}  // namespace journaling_app::transport
