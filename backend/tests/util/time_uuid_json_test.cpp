#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "util/json.h"
#include "util/time.h"
#include "util/uuid.h"

namespace journaling_app::util {
namespace {

using namespace std::chrono;

TEST(Timestamp, FractionHasFewestExactDigits) {
  const Instant base = sys_days{year{2024} / 3 / 9} + hours{7} + minutes{5} + seconds{4};
  struct Case {
    nanoseconds sub;
    const char* want;
  };
  const Case cases[] = {
      {nanoseconds{0}, "2024-03-09T07:05:04+00:00"},
      {milliseconds{250}, "2024-03-09T07:05:04.250+00:00"},
      {milliseconds{5}, "2024-03-09T07:05:04.005+00:00"},
      {microseconds{123456}, "2024-03-09T07:05:04.123456+00:00"},
      {microseconds{1}, "2024-03-09T07:05:04.000001+00:00"},
      {nanoseconds{123456789}, "2024-03-09T07:05:04.123456789+00:00"},
      {nanoseconds{1}, "2024-03-09T07:05:04.000000001+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(base + c.sub), c.want);
}

TEST(Timestamp, NowIsUtcWithNumericOffset) {
  const std::string now = now_timestamp();
  EXPECT_TRUE(std::regex_match(
      now, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?\+00:00)")))
      << now;
}

TEST(Timestamp, AfterIsAMomentLaterAndSortsAfter) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2025-03-01T10:00:00+00:00", "2025-03-01T10:00:00.000000001+00:00"},
      {"2025-03-01T10:00:00.120+00:00", "2025-03-01T10:00:00.120000001+00:00"},
      {"2025-03-01T10:00:00.000001+00:00", "2025-03-01T10:00:00.000001001+00:00"},
      {"2024-12-31T23:59:59.999999999+00:00", "2025-01-01T00:00:00+00:00"},
      {"2024-02-28T23:59:59.999999999+00:00", "2024-02-29T00:00:00+00:00"},
      // The page's form: the next stamp must raise a digit before the "Z".
      {"2025-03-01T10:00:00.123Z", "2025-03-01T10:00:00.124+00:00"},
      {"2025-03-01T10:00:00.999Z", "2025-03-01T10:00:01+00:00"},
      {"2025-03-01T10:00:00Z", "2025-03-01T10:00:01+00:00"},
      {"2025-03-01T10:00:00.5Z", "2025-03-01T10:00:01.500+00:00"},
      // Not a UTC time this form can follow.
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2025-03-01T10:00:00", std::nullopt},
      {"2025-03-01T10:00:00+02:00", std::nullopt},
      {"2025-03-01 10:00:00+00:00", std::nullopt},
      {"2025-02-29T10:00:00+00:00", std::nullopt},
      {"2025-03-01T24:00:00+00:00", std::nullopt},
      {"2025-03-01T10:00:60+00:00", std::nullopt},
      {"2025-03-01T10:00:00.+00:00", std::nullopt},
      {"2025-03-01T10:00:00.1234567890+00:00", std::nullopt},
      {"2025-03-01T10:00:00+00:00 ", std::nullopt},
      {"+025-03-01T10:00:00+00:00", std::nullopt},
      {"9999-12-31T23:59:59+00:00", std::nullopt},
  };
  for (const auto& [stamp, want] : cases) {
    const auto next = timestamp_after(stamp);
    EXPECT_EQ(next, want) << stamp;
    if (next) {
      EXPECT_GT(*next, std::string(stamp));
    }
  }
}

TEST(Timestamp, Rfc3339DateTimesAreReadInAnyOffset) {
  const sys_time<microseconds> noon = sys_days{year{2025} / 3 / 1} + hours{12};
  const std::pair<const char*, std::optional<sys_time<microseconds>>> cases[] = {
      {"2025-03-01T12:00:00Z", noon},
      {"2025-03-01T12:00:00+00:00", noon},
      {"2025-03-01t12:00:00z", noon},
      {"2025-03-01 12:00:00Z", noon},
      {"2025-03-01T14:30:00+02:30", noon},
      {"2025-03-01T07:00:00-05:00", noon},
      {"2025-02-28T12:01:00-23:59", noon},
      {"2025-03-01T12:00:00.000001Z", noon + microseconds{1}},
      {"2025-03-01T12:00:00.1234567899999Z", noon + microseconds{123456}},
      {"2016-12-31T23:59:60Z", sys_days{year{2017} / 1 / 1}},
      {"9999-12-31T23:59:59Z", sys_days{year{10000} / 1 / 1} - seconds{1}},
      {"0000-01-01T00:00:00Z", sys_days{year{0} / 1 / 1}},
      {"", std::nullopt},
      {"zzzz", std::nullopt},
      {"2025-03-01", std::nullopt},
      {"2025-03-01T12:00:00", std::nullopt},
      {"2025-03-01T12:00Z", std::nullopt},
      {"2025-03-01_12:00:00Z", std::nullopt},
      {"2025-02-29T12:00:00Z", std::nullopt},
      {"2025-13-01T12:00:00Z", std::nullopt},
      {"2025-03-01T24:00:00Z", std::nullopt},
      {"2025-03-01T12:60:00Z", std::nullopt},
      {"2025-03-01T12:00:61Z", std::nullopt},
      {"2025-03-01T12:00:00.Z", std::nullopt},
      {"2025-03-01T12:00:00+0200", std::nullopt},
      {"2025-03-01T12:00:00+24:00", std::nullopt},
      {"2025-03-01T12:00:00+02:60", std::nullopt},
      {"2025-03-01T12:00:00Z ", std::nullopt},
      {"+2025-03-01T12:00:00Z", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_rfc3339(text), want) << text;
}

TEST(Timestamp, AheadOfTheClockAndStampsThatBeatAnother) {
  const Instant now = sys_days{year{2025} / 3 / 1} + hours{12};
  const std::pair<const char*, bool> ahead[] = {
      {"2025-03-02T12:00:00Z", false},
      {"2025-03-02T12:00:00.000001Z", true},
      {"2025-03-02T14:00:00+02:00", false},
      {"2025-03-02T10:00:01-02:00", true},
      {"2125-01-01T00:00:00+00:00", true},
      {"9999-01-01T00:00:00+00:00", true},
      {"zzzz", false},
  };
  for (const auto& [stamp, want] : ahead)
    EXPECT_EQ(more_than_a_day_ahead(stamp, now), want) << stamp;

  const std::pair<const char*, const char*> after[] = {
      {"2025-03-01T11:00:00+00:00", "2025-03-01T12:00:00+00:00"},  // earlier: now
      {"2025-03-01T12:00:00+00:00", "2025-03-01T12:00:00.000000001+00:00"},
      {"2025-03-01T13:00:00.5+00:00", "2025-03-01T13:00:00.500000001+00:00"},
      {"2025-03-01T12:00:00.000Z", "2025-03-01T12:00:00.001+00:00"},
      {"zzzz", "2025-03-01T12:00:00+00:00"},  // nothing can follow it: now
  };
  for (const auto& [previous, want] : after)
    EXPECT_EQ(stamp_after(previous, now), want) << previous;
}

TEST(Uuid, Version4LowerCaseAndUnique) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Json, DumpSortsKeysAndNeverThrowsOnBadUtf8) {
  Json value = {{"success", true}, {"data", nullptr}, {"code", "X"}};
  EXPECT_EQ(dump(value), R"({"code":"X","data":null,"success":true})");
  Json bad = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(dump(bad),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

TEST(Json, ParseReportsTheReadersError) {
  EXPECT_TRUE(parse(R"({"a":[1,2]})").has_value());
  auto r = parse("{\"a\":");
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message.find("parse error"), std::string::npos) << r.error().message;
}

TEST(Json, LoneSurrogateEscapesReadAsReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, written as the pair D83D DE00
  const std::pair<const char*, std::string> cases[] = {
      {R"("half \ud83d of an emoji")", "half " + fffd + " of an emoji"},
      {R"("ends with \uD83D")", "ends with " + fffd},
      {R"("\ude00 low first")", fffd + " low first"},
      {R"("\ude00\ud83d reversed")", fffd + fffd + " reversed"},
      {R"("\ud83d\ud83d\ude00 two highs, then a pair")", fffd + emoji + " two highs, then a pair"},
      {R"("\ud83d\u0041 then A")", fffd + "A then A"},
      {R"("\ud83d\ude00 whole pair")", emoji + " whole pair"},
      // An escaped backslash before "ud83d" is a backslash and letters, not an escape.
      {R"("\\ud83d")", "\\ud83d"},
      {R"("\\\ud83d")", "\\" + fffd},
  };
  for (const auto& [text, want] : cases) {
    auto r = parse(text);
    ASSERT_TRUE(r) << text << ": " << r.error().message;
    EXPECT_EQ(r->get<std::string>(), want) << text;
  }
  // Inside a call as the page sends it, the rest of the message is read unchanged.
  auto call = parse(R"({"cmd":"entries_upsert","args":{"journal":"a\ud83d","memory":"\u00e9"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ((*call)["args"]["journal"], "a" + fffd);
  EXPECT_EQ((*call)["args"]["memory"], "\xC3\xA9");
  EXPECT_FALSE(parse(R"({"a":"\ud83d",})"));  // other faults still fail
}

// Whatever the text, taking the string out as it is read gives what reading it whole and then
// taking the string gives: the same value, the same string, the same failure.
TEST(Json, TakingAStringWhileReadingMatchesReadingWhole) {
  const std::string b64(3000, 'Q');
  const std::string cases[] = {
      // The plain cases the cut serves: last, first, in the middle, spaced out, empty.
      R"({"metadata":{"a":1},"payload":")" + b64 + R"("})",
      R"({"payload":"QUJD+/==","target":{"kind":"x","list":[1,{"payload":"no"}]}})",
      R"({"artifactId":"a","metadata":{"n":[1,2,"]}"]},"payload":"QUJD","target":{}})",
      " {\n \"payload\" :\t\"QUJD\" ,\"z\":null}\n",
      R"({"payload":""})",
      // Not taken by the cut: nested only, twice, spelt with an escape, escaped or non-ASCII
      // value, not a string, a key that merely ends with the name.
      R"({"metadata":{"payload":"QUJD"}})",
      R"({"payload":"QUJD","payload":"RUZH"})",
      R"({"pay\u006coad":"QUJD","payload":"RUZH"})",
      R"({"payload":"QU\nJD"})",
      "{\"payload\":\"Q\xC3\xA9\"}",
      R"({"payload":12})",
      R"({"x\"payload":"QUJD"})",
      // The name inside another member's string.
      R"({"note":"\"payload\":\"QUJD\"","payload":"RUZH"})",
      // Lone surrogate escapes elsewhere read as parse reads them.
      R"({"note":"a\ud83d","payload":"QUJD"})",
      // Broken texts fail as parse fails, also where cutting the value would not mend them.
      R"({"payload":"QUJD",})",
      R"({"payload":"QUJD"} x)",
      R"({"payload":"QUJD")",
      R"({"a":"b" "payload":"QUJD"})",
      R"({"payload":"QUJD)",
      R"(["payload","QUJD"])",
      "",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    auto whole = parse(text);
    auto taken = parse_taking_string(text, "payload");
    ASSERT_EQ(taken.has_value(), whole.has_value());
    if (!whole) {
      EXPECT_EQ(taken.error().message, whole.error().message);
      continue;
    }
    const std::string want = take_string(*whole, "payload");
    EXPECT_EQ(taken->taken, want);
    EXPECT_EQ(taken->value, *whole);
  }
  // A plain value is read where it stands: a payload of megabytes is not copied.
  const std::string plain = R"({"a":1,"payload":"QUJD"})";
  auto taken = parse_taking_string(plain, "payload");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->taken.data(), plain.data() + plain.find("QUJD"));
}

}  // namespace
}  // namespace journaling_app::util
