/*
 * Pins the JSON contract of the cloud bridge payloads in both directions. Request texts go through
 * the local parse helper into a reader, which yields either a filled struct or an error whose
 * message names the offending path, such as `target.options.zoneName`. Answer structs go the other
 * way, through to_json and util::dump or through answer_text, and are compared as exact strings.
 * Wording, key order and spacing are therefore all part of what is checked. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "cloud_bridge/payloads.h"
#include "util/json.h"

namespace journaling_app::cloud_bridge {
namespace {

using util::Json;

// The result is dereferenced unchecked, so callers must pass well-formed JSON. Rejections seen in
// these tests then come from the reader and not from the JSON parser.
Json parse(const std::string& text) {
  return *util::parse(text);
}

// Null counts as absent for optional fields, but a required field set to null gets a type error
// instead of "missing field". An empty identifier passes, since only its presence is required. For
// changeCount the value matters and not the spelling: 1e3 reads as an integer, 2.5 has a fraction,
// and 9223372036854775808 is 2^63, one above the largest signed 64-bit value.
TEST(BridgePayloads, ReadersAcceptWhatTheBackEndSendsAndRejectOtherForms) {
  struct Case {
    const char* payload;
    const char* error;  // nullptr: the write payload reads
  } const cases[] = {
      // The back end's form: every key present, absent ones null, kind/artifactId/recordName too.
      {R"({"artifactId":null,"metadata":{"artifactId":"a","changeCount":3,"changeToken":null,)"
       R"("checksum":null,"createdAt":null,"databaseScope":null,"deviceId":"d","exportedAt":null,)"
       R"("modifiedAt":null,"recordName":"r","zoneName":null},"payload":"AA==",)"
       R"("target":{"identifier":"c","kind":"cloudkit","options":null}})",
       nullptr},
      {R"({"metadata":{},"payload":"","target":{"identifier":""}})", nullptr},
      {R"({"metadata":{"changeCount":1e3},"payload":"","target":{"identifier":"c"}})", nullptr},
      {R"({"metadata":{"changeCount":-5},"payload":"","target":{"identifier":"c"}})", nullptr},
      {R"({"metadata":{"changeCount":"5"},"payload":"","target":{"identifier":"c"}})",
       "invalid type for `metadata.changeCount`: expected an integer, found string"},
      {R"({"metadata":{"changeCount":2.5},"payload":"","target":{"identifier":"c"}})",
       "invalid type for `metadata.changeCount`: expected an integer, found a number with a "
       "fraction"},
      {R"({"metadata":{"changeCount":9223372036854775808},"payload":"","target":{"identifier":"c"}})",
       "invalid value for `metadata.changeCount`: out of the range of a 64-bit integer"},
      {R"({"metadata":{},"target":{"identifier":"c"}})", "missing field `payload`"},
      {R"({"metadata":{},"payload":null,"target":{"identifier":"c"}})",
       "invalid type for `payload`: expected a value, found null"},
      {R"({"payload":"","target":{"identifier":"c"}})", "missing field `metadata`"},
      {R"({"metadata":[],"payload":"","target":{"identifier":"c"}})",
       "invalid type for `metadata`: expected an object, found array"},
      {R"({"metadata":{},"payload":"","target":{}})", "missing field `target.identifier`"},
      {R"({"metadata":{},"payload":"","target":{"identifier":"c","options":{"zoneName":5}}})",
       "invalid type for `target.options.zoneName`: expected a string, found number"},
      {R"({"artifactId":7,"metadata":{},"payload":"","target":{"identifier":"c"}})",
       "invalid type for `artifactId`: expected a string, found number"},
      {"[]", "invalid type for the payload: expected an object, found array"},
  };
  for (const auto& c : cases) {
    auto read = read_write_payload(parse(c.payload));
    if (c.error == nullptr) {
      // The streamed operands are evaluated only when the expectation fails, so error() is not
      // called on a successful read.
      EXPECT_TRUE(read.has_value()) << c.payload << ": " << read.error().message;
    } else {
      // ASSERT leaves the test at once, which keeps error() from being called on a result that
      // holds a value; the remaining cases are then not run.
      ASSERT_FALSE(read.has_value()) << c.payload;
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

// Some unknown keys reuse real field names at the wrong level: metadata.payload is "no" and
// target.zoneName is "ignored", yet the values read must be "QQ==" and "z". The count 4294967296
// is 2^32, so storing it in 32 bits would fail here.
TEST(BridgePayloads, ReadKeepsTheValuesAndDropsUnknownKeys) {
  auto write = read_write_payload(
      parse(R"({"artifactId":"x","extra":1,"metadata":{"changeCount":4294967296,"checksum":"",)"
            R"("deviceId":"dev","payload":"no"},"payload":"QQ==","target":{"identifier":"id",)"
            R"("options":{"containerIdentifier":"","databaseScope":"Public","subscriptionId":"s",)"
            R"("zoneName":"z"},"zoneName":"ignored"}})"));
  ASSERT_TRUE(write);
  EXPECT_EQ(write->artifactId, "x");
  EXPECT_EQ(write->payload, "QQ==");
  EXPECT_EQ(write->metadata.changeCount, 4294967296);
  // An empty string stays a present value, unlike exportedAt below, which was not sent and must be
  // unset.
  EXPECT_EQ(write->metadata.checksum, "");
  EXPECT_EQ(write->metadata.deviceId, "dev");
  EXPECT_FALSE(write->metadata.exportedAt);
  ASSERT_TRUE(write->target.options);
  EXPECT_EQ(write->target.options->containerIdentifier, "");
  EXPECT_EQ(write->target.options->databaseScope, "Public");
  EXPECT_EQ(write->target.options->zoneName, "z");

  // Ids are given out of alphabetical order to show that the reader keeps the order sent.
  auto del = read_delete_payload(parse(R"({"artifactIds":["b","a"],"target":{"identifier":"i"}})"));
  ASSERT_TRUE(del);
  EXPECT_EQ(del->artifactIds, (std::vector<std::string>{"b", "a"}));
  auto bad = read_delete_payload(parse(R"({"artifactIds":["a",1],"target":{"identifier":"i"}})"));
  ASSERT_FALSE(bad);
  // The index in the path is zero-based: the number 1 is the second element, hence [1].
  EXPECT_EQ(bad.error().message,
            "invalid type for `artifactIds[1]`: expected a string, found number");
}

// Both id and metadata are required inside the artifact, though metadata may be an empty object.
// Options may be null or left out, but once given their types are strict: 1 is not taken for true.
TEST(BridgePayloads, MarkProcessedNeedsAWholeArtifact) {
  struct Case {
    const char* payload;
    const char* error;
  } const cases[] = {
      {R"({"artifact":{"id":"a","metadata":{}},"options":null,"target":{"identifier":"i"}})",
       nullptr},
      {R"({"artifact":{"id":"a","metadata":{}},"options":{"changeToken":"t","keepRemoteCopy":true},)"
       R"("target":{"identifier":"i"}})",
       nullptr},
      {R"({"target":{"identifier":"i"}})", "missing field `artifact`"},
      {R"({"artifact":{"id":"a"},"target":{"identifier":"i"}})",
       "missing field `artifact.metadata`"},
      {R"({"artifact":{"metadata":{}},"target":{"identifier":"i"}})",
       "missing field `artifact.id`"},
      {R"({"artifact":{"id":"a","metadata":{}},"options":{"keepRemoteCopy":1},)"
       R"("target":{"identifier":"i"}})",
       "invalid type for `options.keepRemoteCopy`: expected a boolean, found number"},
  };
  for (const auto& c : cases) {
    auto read = read_mark_payload(parse(c.payload));
    if (c.error == nullptr) {
      EXPECT_TRUE(read.has_value()) << c.payload << ": " << read.error().message;
    } else {
      ASSERT_FALSE(read.has_value()) << c.payload;
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

TEST(BridgePayloads, AnswersHaveSortedKeysAndLeaveAbsentFieldsOut) {
  // Initialisation is positional, so this depends on the member order of the metadata struct. The
  // distinct values reveal a swap: "2024" must come out as exportedAt and "zone" as zoneName.
  BridgeArtifact full{"rec",
                      {"dev", "2024", 7, "tag", "sum", "2024-05-01T08:30:00Z",
                       "2024-05-02T08:30:00Z", "zone", "private"}};
  BridgeArtifact bare{"bare", {}};
  bare.metadata.zoneName = "z";
  // Sorting applies to keys only; the artifacts stay in list order, "rec" before "bare".
  EXPECT_EQ(util::dump(to_json(ListResponse{{full, bare}})),
            R"({"artifacts":[{"id":"rec","metadata":{"changeCount":7,"changeToken":"tag",)"
            R"("checksum":"sum","createdAt":"2024-05-01T08:30:00Z","databaseScope":"private",)"
            R"("deviceId":"dev","exportedAt":"2024","modifiedAt":"2024-05-02T08:30:00Z",)"
            R"("zoneName":"zone"}},{"id":"bare","metadata":{"zoneName":"z"}}]})");
  // An empty list still writes its key, so a client can rely on finding the array.
  EXPECT_EQ(util::dump(to_json(ListResponse{})), R"({"artifacts":[]})");
  // The payload bytes are written as base64: 0x41 is 01000001, which splits into 010000 and 01
  // padded to 010000, giving "QQ" plus two padding signs. Metadata without values remains as an
  // empty object.
  EXPECT_EQ(answer_text(ReadResponse{{0x41}, {}}), R"({"metadata":{},"payload":"QQ=="})");
  EXPECT_EQ(answer_text(ReadResponse{{}, bare.metadata}),
            R"({"metadata":{"zoneName":"z"},"payload":""})");
  EXPECT_EQ(util::dump(to_json(WriteResponse{bare})),
            R"({"artifact":{"id":"bare","metadata":{"zoneName":"z"}}})");
  EXPECT_EQ(util::dump(simple_response()), R"({"success":true})");
}

}  // namespace
}  // namespace journaling_app::cloud_bridge
