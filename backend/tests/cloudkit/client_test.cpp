// The bridge client against a fake pair of entry points: the payload texts it sends, how it reads
// every kind of answer, and that it gives back every text the bridge hands out.
#include <gtest/gtest.h>

#include "cloudkit/native.h"
#include "fake_bridge.h"
#include "util/json.h"

namespace journaling_app::cloudkit::native {
namespace {

using testing::FakeBridge;
using util::Json;

// Pass only text known to hold a valid target, because both results are dereferenced without a
// check.
CloudKitTarget target_from(const std::string& text) {
  return *target_from_json(*util::parse(text));
}

class BridgeClient : public ::testing::Test {
 protected:
  // The reference stays good across resets, as reset assigns new values to the one static object.
  BridgeClient() : fake(FakeBridge::reset()) {}
  // Runs after each test body, so a text that the client keeps, even on an error path, fails the
  // test that caused it.
  ~BridgeClient() override { EXPECT_EQ(fake.freed, fake.handed_out); }

  // The answer the fake hands out next.
  void answer(std::optional<std::string> result, std::optional<std::string> error = std::nullopt) {
    // Both slots are set each time, so giving just a result clears an earlier error. The answer
    // then serves all following calls until it is changed.
    fake.result = std::move(result);
    fake.error = std::move(error);
  }
  // Needs at least one recorded call. The reference lasts until the next bridge call, which may
  // move the vector's elements.
  const testing::BridgeCall& sent() const { return fake.calls.back(); }

  FakeBridge& fake;
  const CloudKitTarget target = target_from(R"({"identifier":"c"})");
  // How target looks when written for the bridge: fields that were not given are present as null.
  static constexpr const char* kTarget = R"({"identifier":"c","kind":null,"options":null})";
};

TEST_F(BridgeClient, PayloadsAreSentWithSortedKeys) {
  // The keys are given in reverse order, so the expected text can come out only by sorting.
  // "CloudKit" is sent as "unknown" because the kind is matched by exact case.
  const CloudKitTarget full = target_from(
      R"({"options":{"zoneName":"Z","subscriptionId":"s","databaseScope":"private",)"
      R"("containerIdentifier":"iCloud.x"},"kind":"CloudKit","identifier":"iCloud.x"})");
  const std::string full_text =
      R"({"identifier":"iCloud.x","kind":"unknown","options":{"containerIdentifier":"iCloud.x",)"
      R"("databaseScope":"private","subscriptionId":"s","zoneName":"Z"}})";
  const std::string no_metadata =
      R"({"artifactId":null,"changeCount":null,"changeToken":null,"checksum":null,)"
      R"("createdAt":null,"databaseScope":null,"deviceId":null,"exportedAt":null,)"
      R"("modifiedAt":null,"recordName":null,"zoneName":null})";
  CloudKitArtifactMetadata named;
  named.artifactId = "sync-1";
  named.changeCount = 4;

  answer(R"({"success":true})");
  ASSERT_TRUE(ensure_target(full));
  EXPECT_EQ(sent().operation, "ensure_target");
  EXPECT_EQ(sent().payload, R"({"target":)" + full_text + "}");

  // An empty list is still sent as [] and not left out or turned into null.
  ASSERT_TRUE(delete_artifacts(target, {}));
  EXPECT_EQ(sent().operation, "delete_artifacts");
  EXPECT_EQ(sent().payload, std::string(R"({"artifactIds":[],"target":)") + kTarget + "}");
  // Sorting applies to object keys; the ids keep the order they were given in.
  ASSERT_TRUE(delete_artifacts(target, {"b", "a"}));
  EXPECT_EQ(sent().payload, std::string(R"({"artifactIds":["b","a"],"target":)") + kTarget + "}");

  ASSERT_TRUE(mark_processed(target, CloudKitArtifact{"a", {}}, std::nullopt));
  EXPECT_EQ(sent().operation, "mark_processed");
  EXPECT_EQ(sent().payload, R"({"artifact":{"id":"a","metadata":)" + no_metadata +
                                R"(},"options":null,"target":)" + kTarget + "}");
  // Given options keep their unset changeToken as null, while missing options in the call before
  // become null as a whole.
  ASSERT_TRUE(mark_processed(target, CloudKitArtifact{"a", {}}, CloudKitProcessOptions{true, {}}));
  EXPECT_NE(sent().payload.find(R"("options":{"changeToken":null,"keepRemoteCopy":true})"),
            std::string::npos);

  // Listing needs an artifacts field, so the plain success answer used so far would not read.
  answer(R"({"artifacts":[]})");
  ASSERT_TRUE(list_artifacts(target));
  EXPECT_EQ(sent().operation, "list_artifacts");
  EXPECT_EQ(sent().payload, std::string(R"({"target":)") + kTarget + "}");

  answer(R"({"payload":"AQI="})");
  ASSERT_TRUE(read_artifact(target, "sync-1"));
  EXPECT_EQ(sent().operation, "read_artifact");
  EXPECT_EQ(sent().payload, std::string(R"({"artifactId":"sync-1","target":)") + kTarget + "}");

  answer(R"({"artifact":{"id":"sync-1","metadata":{}}})");
  // These bytes encode to "+/8A": the bit groups 62, 63, 60 and 0. That covers + and /, the two
  // characters in which the URL-safe alphabet differs.
  ASSERT_TRUE(write_artifact(target, std::vector<std::uint8_t>{0xFB, 0xFF, 0x00}, named));
  EXPECT_EQ(sent().operation, "write_artifact");
  std::string named_text = no_metadata;
  // The lengths are those of the replaced texts: "artifactId":null has 17 characters and
  // "changeCount":null has 18. The id is expected twice in the payload, since the one at the top
  // is taken from the metadata.
  named_text.replace(named_text.find(R"("artifactId":null)"), 17, R"("artifactId":"sync-1")");
  named_text.replace(named_text.find(R"("changeCount":null)"), 18, R"("changeCount":4)");
  EXPECT_EQ(sent().payload, R"({"artifactId":"sync-1","metadata":)" + named_text +
                                R"(,"payload":"+/8A","target":)" + kTarget + "}");
  // No bytes give an empty string, not null, and metadata without an id gives a null artifactId at
  // the top.
  ASSERT_TRUE(write_artifact(target, {}, {}));
  EXPECT_EQ(sent().payload, R"({"artifactId":null,"metadata":)" + no_metadata +
                                R"(,"payload":"","target":)" + kTarget + "}");
}

TEST_F(BridgeClient, NullOrEmptyAnswers) {
  // A null pointer and an empty text are both read as JSON null. Calls without a return value
  // accept that and a list comes back empty, but reading and writing an artifact have required
  // fields and must fail.
  for (const std::optional<std::string>& nothing :
       {std::optional<std::string>(), std::optional(std::string())}) {
    answer(nothing);
    EXPECT_TRUE(ensure_target(target));
    EXPECT_TRUE(delete_artifacts(target, {"a"}));
    EXPECT_TRUE(mark_processed(target, CloudKitArtifact{"a", {}}, std::nullopt));
    auto listed = list_artifacts(target);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->artifacts.empty());
    EXPECT_FALSE(listed->nextChangeToken);
    EXPECT_EQ(read_artifact(target, "a").error().message,
              "invalid type: null, expected struct BridgeReadResponse");
    EXPECT_EQ(write_artifact(target, std::vector<std::uint8_t>{1}, {}).error().message,
              "invalid type: null, expected struct CloudKitWriteResponse");
  }
  // Any value at all means success for the answers that carry none.
  answer("[1,2]");
  EXPECT_TRUE(ensure_target(target));
}

TEST_F(BridgeClient, AnErrorTextWinsAndEveryTextIsGivenBack) {
  answer(R"({"success":true})", "Zone not found: \"Z\"");
  EXPECT_EQ(ensure_target(target).error().message, "Zone not found: \"Z\"");
  // The result is ignored here but was still allocated, so it has to be freed along with the
  // error: two out, two back.
  EXPECT_EQ(fake.handed_out, 2);
  EXPECT_EQ(fake.freed, 2);

  answer(std::nullopt, "Timed out waiting for CloudKit operation");
  EXPECT_EQ(list_artifacts(target).error().message, "Timed out waiting for CloudKit operation");

  // Invalid UTF-8 is read with replacement characters, in errors and answers alike.
  answer(std::nullopt, "bad \xff byte");
  // EF BF BD is U+FFFD in UTF-8 and takes the place of the single bad byte.
  EXPECT_EQ(ensure_target(target).error().message, "bad \xEF\xBF\xBD byte");
  // The byte C3 opens a two-byte sequence that the closing quote cuts short. Replaced before
  // parsing, it leaves valid JSON.
  answer("{\"payload\":\"\",\"metadata\":{\"deviceId\":\"d\xc3\"}}");
  EXPECT_TRUE(read_artifact(target, "a"));
}

TEST_F(BridgeClient, AnswersMustBeOneJsonValueOfTheRightShape) {
  // Blanks around the value are fine, but anything after it is not. The count 4294967296 is one
  // above the u32 range and still reads, while the string "1" has the wrong type and fails the
  // whole list.
  struct Case {
    const char* answer;
    bool reads;
  } const cases[] = {
      {"  {\"artifacts\":[]}\n", true},
      {R"({"artifacts":[]} x)", false},
      {R"({"artifacts":[]}{})", false},
      {"{", false},
      {R"({"artifacts":{}})", false},
      {R"({"nextChangeToken":"t"})", false},
      {R"({"artifacts":[{"id":"a","metadata":{"changeCount":4294967296}}]})", true},
      {R"({"artifacts":[{"id":"a","metadata":{"changeCount":"1"}}]})", false},
      {R"({"artifacts":[{"id":"a","metadata":{}}],"nextChangeToken":"t"})", true},
  };
  for (const auto& c : cases) {
    answer(c.answer);
    EXPECT_EQ(list_artifacts(target).has_value(), c.reads) << c.answer;
  }
  answer(R"({"artifacts":[{"id":"b","metadata":{"deviceId":"d"}},{"id":"a","metadata":{}}]})");
  auto listed = list_artifacts(target);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->artifacts.size(), 2u);
  // The artifacts keep the bridge's order, with "b" before "a".
  EXPECT_EQ(listed->artifacts[0].id, "b");
  EXPECT_EQ(listed->artifacts[0].metadata.deviceId, "d");
}

TEST_F(BridgeClient, ReadDecodesBase64Strictly) {
  // Refused are missing or surplus padding, a newline or space, and the URL-safe letters. "aGl="
  // fails on its spare bits: l is 37, or 100101, and the last two bits belong to no byte and must
  // be zero, as they are in k, 100100.
  struct Case {
    const char* payload;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: the read fails
  } const cases[] = {
      {"", std::vector<std::uint8_t>{}},
      {"aGk=", std::vector<std::uint8_t>{'h', 'i'}},
      {"+/8A", std::vector<std::uint8_t>{0xFB, 0xFF, 0x00}},
      {"aGk", std::nullopt},
      {"aGk=\\n", std::nullopt},
      {"aG k=", std::nullopt},
      {"-_8A", std::nullopt},
      {"aGl=", std::nullopt},
      {"aGk==", std::nullopt},
  };
  for (const auto& c : cases) {
    // The payload is pasted in as JSON source, so the backslash and n of one case reach the
    // decoder as a real newline.
    answer(std::string(R"({"metadata":{},"payload":")") + c.payload + "\"}");
    auto read = read_artifact(target, "a");
    EXPECT_EQ(read.has_value(), c.bytes.has_value()) << c.payload;
    if (read && c.bytes) {
      EXPECT_EQ(*read, *c.bytes) << c.payload;
    }
  }
  // The metadata is read whole before it is dropped.
  answer(R"({"metadata":{"changeCount":"1"},"payload":""})");
  EXPECT_EQ(read_artifact(target, "a").error().message,
            R"(invalid type: string "1", expected u32)");
}

TEST_F(BridgeClient, ANulByteIsRefusedBeforeTheBridgeIsCalled) {
  // The length 14 is given because a view made from the literal alone would end at the NUL. Passed
  // on as a C string, the name would be cut to "list", another operation.
  auto r = perform_bridge(std::string_view("list\0artifacts", 14), Json::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "The operation name holds a NUL byte at position 4");
  EXPECT_TRUE(fake.calls.empty());
  // Inside the payload a NUL is escaped by the JSON writer and never reaches the C string as one.
  ASSERT_TRUE(perform_bridge("ensure_target", Json{{"x", std::string("a\0b", 3)}}));
  EXPECT_EQ(sent().payload, R"({"x":"a\u0000b"})");
}

}  // namespace
}  // namespace journaling_app::cloudkit::native
