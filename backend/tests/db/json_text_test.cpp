/*
 * Compares JSON that is written straight into a string with the text it should produce. Strings
 * are measured byte for byte against util::dump, first on chosen edge cases and then on random
 * bytes, while the object writer is measured against a literal.
 */
#include "db/json_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/json.h"

namespace journaling_app::db {
namespace {

std::string written(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The records' text must be what the program's JSON dump writes for the same string, invalid
// UTF-8 included (replaced the same way).
TEST(JsonText, StringsMatchTheProgramsJsonDump) {
  std::string controls;
  // Appending one character at a time, from 0 to 0x1f, keeps the leading NUL in the string.
  for (char c = 0; c < 0x20; ++c) controls += c;
  // Valid and invalid UTF-8 stand side by side at the limits: \xED\x9F\xBF is the last code point
  // before the surrogates and \xED\xA0\x80 the first surrogate, and \xF4\x8F\xBF\xBF is the
  // highest code point while \xF4\x90\x80\x80 lies just above it. Other cases are overlong or cut
  // short.
  const std::vector<std::string> cases = {
      "",
      "plain words",
      "say \"hi\" \\ back/slash",
      controls,
      "del\x7f",
      "Привет мир, Ελληνικά, 日本語, עברית, 🙂 and ❤️",
      "\x80",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xE0\xA0",
      "\xED\xA0\x80",
      "\xED\x9F\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\xF5\x80",
      "\xFF\xFE",
      "ends in \xE6\x97",
      "\xE6\x97x in the middle",
      "a\xF0\x9F\x99",
      "\xF0\x9F\x99\x82\xF0\x9F",
      "ok\xC3(\xA9ok",
  };
  for (const auto& text : cases)
    EXPECT_EQ(written(text), util::dump(util::Json(text))) << util::dump(util::Json(text));

  // The fixed seed makes a failing string come up again on the next run. `pick` is 0 in one of
  // four draws, and only then is the byte ASCII.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> length(0, 12), byte(0, 255), pick(0, 3);
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (int i = length(rng); i > 0; --i) {
      // Mostly high bytes, where the UTF-8 cases are.
      const int b = pick(rng) == 0 ? byte(rng) % 0x80 : 0x80 + byte(rng) % 0x80;
      text += static_cast<char>(b);
    }
    ASSERT_EQ(written(text), util::dump(util::Json(text))) << util::dump(util::Json(text));
  }
}

TEST(JsonText, ObjectsListsAndOptionals) {
  std::string out;
  {
    // The object must go out of scope before the text is compared, since no call here writes the
    // closing brace.
    JsonObject object(out);
    object.member("a", std::vector<std::string>{"x", "y"})
        .member("b", std::optional<std::string>())
        .member("c", std::optional<std::string>("z"))
        .member("d", true)
        .member("e", std::int32_t{-3})
        .member("f", std::vector<util::Json>{})
        .member("g", std::vector<std::int64_t>{1, 2});
  }
  // Members keep the order of the calls, an empty optional becomes null and an empty list [].
  EXPECT_EQ(out, R"({"a":["x","y"],"b":null,"c":"z","d":true,"e":-3,"f":[],"g":[1,2]})");
}

}  // namespace
}  // namespace journaling_app::db
