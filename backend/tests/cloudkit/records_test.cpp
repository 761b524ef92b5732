/*
 * Feeds JSON texts to the record readers and compares the record written back, or the exact error.
 * There are two writers: to_json, dumped, gives sorted keys, and to_text keeps the declared order,
 * both with absent fields as null. The readers for command arguments also take a record as an
 * array in declared order and refuse a change count outside u32. The readers for bridge answers
 * take records as objects only and treat such a count as absent.
 */
#include <gtest/gtest.h>

#include "cloudkit/records.h"
#include "util/json.h"

namespace journaling_app::cloudkit {
namespace {

using util::Json;

// For valid JSON only: the result is dereferenced unchecked, so broken text belongs in the
// parser's own tests.
Json parse(const std::string& text) {
  return *util::parse(text);
}

// The read record written back sorted, or the reader's error.
template <typename T>
std::string read_back(Result<T> (*read)(const Json&), const std::string& text) {
  auto r = read(parse(text));
  // Both outcomes become one string, so a table needs a single expected column. The "error: "
  // prefix keeps a message from being taken for a record.
  return r ? util::dump(to_json(*r)) : "error: " + r.error().message;
}

// The kind is matched by exact case: "cloudkit" is known, and other strings such as "CloudKit" or
// "" become "unknown" instead of failing. It may also be an object with one key whose value is
// null. No key, two keys or another value is an error, as is a number, boolean or array.
TEST(CloudRecords, TargetReader) {
  struct Case {
    // In array form the kind comes first and the identifier second. So [null,"c"] is enough,
    // ["cloudkit"] lacks the required identifier and fails with length 1, and a fourth element is
    // one too many.
    const char* given;
    // The expected record lists its keys sorted, with null for fields that were not given.
    const char* read;
  } const cases[] = {
      {R"({"identifier":"c"})", R"({"identifier":"c","kind":null,"options":null})"},
      {R"({"identifier":"c","kind":"cloudkit"})",
       R"({"identifier":"c","kind":"cloudkit","options":null})"},
      {R"({"identifier":"c","kind":"CloudKit"})",
       R"({"identifier":"c","kind":"unknown","options":null})"},
      {R"({"identifier":"c","kind":""})", R"({"identifier":"c","kind":"unknown","options":null})"},
      {R"({"identifier":"c","kind":"unknown"})",
       R"({"identifier":"c","kind":"unknown","options":null})"},
      {R"({"identifier":"c","kind":{"cloudkit":null}})",
       R"({"identifier":"c","kind":"cloudkit","options":null})"},
      {R"({"identifier":"c","kind":{"other":null}})",
       R"({"identifier":"c","kind":"unknown","options":null})"},
      {R"({"identifier":"c","kind":{}})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"identifier":"c","kind":{"cloudkit":null,"x":null}})",
       "error: invalid value: map, expected map with a single key"},
      {R"({"identifier":"c","kind":{"cloudkit":1}})",
       "error: invalid type: integer `1`, expected unit variant"},
      {R"({"identifier":"c","kind":1})",
       "error: invalid type: integer `1`, expected variant identifier"},
      {R"({"identifier":"c","kind":true})",
       "error: invalid type: boolean `true`, expected variant identifier"},
      {R"({"identifier":"c","kind":["cloudkit"]})",
       "error: invalid type: sequence, expected variant identifier"},
      {R"({"kind":"cloudkit"})", "error: missing field `identifier`"},
      {R"({"identifier":null})", "error: invalid type: null, expected a string"},
      {R"({"identifier":7})", "error: invalid type: integer `7`, expected a string"},
      {R"("c")", R"(error: invalid type: string "c", expected struct CloudKitTarget)"},
      {"5", "error: invalid type: integer `5`, expected struct CloudKitTarget"},
      // Unknown keys are dropped at every level.
      {R"({"identifier":"c","zoneName":"z","options":{"zoneName":"z","extra":[1]}})",
       R"({"identifier":"c","kind":null,"options":{"containerIdentifier":null,)"
       R"("databaseScope":null,"subscriptionId":null,"zoneName":"z"}})"},
      // The array form: fields in declared order, trailing optional ones left out.
      {R"([null,"c"])", R"({"identifier":"c","kind":null,"options":null})"},
      {R"(["cloudkit","c",[null,"private"]])",
       R"({"identifier":"c","kind":"cloudkit","options":{"containerIdentifier":null,)"
       R"("databaseScope":"private","subscriptionId":null,"zoneName":null}})"},
      {R"(["cloudkit"])",
       "error: invalid length 1, expected struct CloudKitTarget with 3 elements"},
      {R"(["cloudkit","c",null,"x"])",
       "error: invalid length 4, expected struct CloudKitTarget with 3 elements"},
      {R"([null,"c",[1]])", "error: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(&target_from_json, c.given), c.read) << c.given;
}

TEST(CloudRecords, MetadataReader) {
  const std::string all_null =
      R"({"artifactId":null,"changeCount":null,"changeToken":null,"checksum":null,)"
      R"("createdAt":null,"databaseScope":null,"deviceId":null,"exportedAt":null,)"
      R"("modifiedAt":null,"recordName":null,"zoneName":null})";
  // Gives the all-null text with one field filled in. The 7 counts two quotes, the colon and null,
  // so for changeCount 18 characters are replaced. The key must be one of the eleven, or find
  // gives npos and replace throws; the value is raw JSON, so strings bring their own quotes.
  auto with = [&](const std::string& key, const std::string& value) {
    std::string out = all_null;
    out.replace(out.find("\"" + key + "\":null"), key.size() + 7, "\"" + key + "\":" + value);
    return out;
  };
  // The count is tested at both edges of u32: 0 and 4294967295 read, -1 and 4294967296 do not. A
  // number written as 1e3 is refused although it is whole, because it parses as floating point. In
  // array form "a" lands in artifactId, the first declared field, and twelve elements are one more
  // than there are fields.
  struct Case {
    // These are std::string and not const char*, since some expected texts are built by the lambda
    // and must outlive the initializer.
    std::string given;
    std::string read;
  } const cases[] = {
      {"{}", all_null},
      {R"({"changeCount":0})", with("changeCount", "0")},
      {R"({"changeCount":4294967295})", with("changeCount", "4294967295")},
      {R"({"changeCount":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"changeCount":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"changeCount":2.5})", "error: invalid type: floating point `2.5`, expected u32"},
      {R"({"changeCount":1e3})", "error: invalid type: floating point `1000.0`, expected u32"},
      {R"({"changeCount":"3"})", R"(error: invalid type: string "3", expected u32)"},
      {R"({"deviceId":""})", with("deviceId", R"("")")},
      {R"({"deviceId":5})", "error: invalid type: integer `5`, expected a string"},
      {R"({"payload":[1,2],"checksum":"c"})", with("checksum", R"("c")")},
      {R"(["a"])", with("artifactId", R"("a")")},
      {"[null,null,null,null,null,null,null,null,null,null,null,null]",
       "error: invalid length 12, expected struct CloudKitArtifactMetadata with 11 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back(&metadata_from_json, c.given), c.read) << c.given;
}

TEST(CloudRecords, ArtifactAndProcessOptionsReaders) {
  struct Case {
    // A plain function pointer, so the lambdas below must not capture anything. Turning each
    // record into Json gives both readers the same signature and lets one table hold them.
    Result<Json> (*read)(const std::string&);
    const char* given;
    const char* error;  // nullptr: reads
  };
  auto artifact = [](const std::string& t) -> Result<Json> {
    auto r = artifact_from_json(parse(t));
    // The reader's error is passed on unchanged, so the table checks the message itself.
    if (!r) return std::unexpected(r.error());
    return to_json(*r);
  };
  auto options = [](const std::string& t) -> Result<Json> {
    auto r = process_options_from_json(parse(t));
    if (!r) return std::unexpected(r.error());
    return to_json(*r);
  };
  // An artifact needs both fields: empty metadata is fine, but null or missing metadata is not.
  // Process options have no required field, so {} reads. A boolean must be a real one; 1 and
  // "true" are not converted.
  const Case cases[] = {
      {artifact, R"({"id":"a","metadata":{}})", nullptr},
      {artifact, R"(["a",{}])", nullptr},
      {artifact, R"(["a",["x","dev"]])", nullptr},
      {artifact, R"({"metadata":{}})", "missing field `id`"},
      {artifact, R"({"id":"a"})", "missing field `metadata`"},
      {artifact, R"({"id":"a","metadata":null})",
       "invalid type: null, expected struct CloudKitArtifactMetadata"},
      {artifact, R"(["a"])", "invalid length 1, expected struct CloudKitArtifact with 2 elements"},
      {options, R"({"keepRemoteCopy":true,"changeToken":"t"})", nullptr},
      {options, "{}", nullptr},
      {options, "[false]", nullptr},
      {options, R"({"keepRemoteCopy":1})", "invalid type: integer `1`, expected a boolean"},
      {options, R"({"keepRemoteCopy":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
  };
  for (const auto& c : cases) {
    auto r = c.read(c.given);
    if (c.error == nullptr) {
      // The message after << is evaluated only when the check fails, so error() is not touched on
      // a record that was read.
      EXPECT_TRUE(r) << c.given << ": " << r.error().message;
    } else {
      // Has to stop the test, because the next check reads error(), which a successful result does
      // not have.
      ASSERT_FALSE(r) << c.given;
      EXPECT_EQ(r.error().message, c.error) << c.given;
    }
  }
  // The table shows only that this text reads. Here the positions are checked: "x" goes to
  // artifactId and "dev" to deviceId, the first two fields declared.
  EXPECT_EQ(util::dump(*artifact(R"(["a",["x","dev"]])")),
            R"({"id":"a","metadata":{"artifactId":"x","changeCount":null,"changeToken":null,)"
            R"("checksum":null,"createdAt":null,"databaseScope":null,"deviceId":"dev",)"
            R"("exportedAt":null,"modifiedAt":null,"recordName":null,"zoneName":null}})");
  // One element is enough, as changeToken may be left out. It is declared second but is written
  // first, since keys are sorted here.
  EXPECT_EQ(util::dump(*options("[false]")), R"({"changeToken":null,"keepRemoteCopy":false})");
}

TEST(CloudRecords, MetadataTextKeepsDeclaredOrderAndEveryField) {
  // The keys come in neither declared nor sorted order, so each writer has to bring about its own.
  const auto metadata = metadata_from_json(
      parse(R"({"modifiedAt":"m","zoneName":"z","changeCount":7,"deviceId":"d","checksum":""})"));
  ASSERT_TRUE(metadata);
  // The empty checksum stays "" and is kept apart from null, which stands for a field that was not
  // given.
  const std::string declared =
      R"({"artifactId":null,"deviceId":"d","exportedAt":null,"changeCount":7,"changeToken":null,)"
      R"("checksum":"","recordName":null,"zoneName":"z","databaseScope":null,"createdAt":null,)"
      R"("modifiedAt":"m"})";
  const std::string sorted =
      R"({"artifactId":null,"changeCount":7,"changeToken":null,"checksum":"","createdAt":null,)"
      R"("databaseScope":null,"deviceId":"d","exportedAt":null,"modifiedAt":"m",)"
      R"("recordName":null,"zoneName":"z"})";
  // The same record goes through both writers, so the two expected texts hold the same values and
  // differ in order alone.
  EXPECT_EQ(to_text(*metadata), declared);
  EXPECT_EQ(util::dump(to_json(*metadata)), sorted);
  // Read again, the text gives the same record back.
  EXPECT_EQ(to_text(*metadata_from_json(parse(declared))), declared);

  // The wrappers repeat the artifact's text unchanged, so declared order has to hold at each level
  // of nesting.
  const CloudKitArtifact artifact{"rec", *metadata};
  EXPECT_EQ(to_text(artifact), R"({"id":"rec","metadata":)" + declared + "}");
  EXPECT_EQ(to_text(CloudKitWriteResponse{artifact}),
            R"({"artifact":{"id":"rec","metadata":)" + declared + "}}");
  EXPECT_EQ(to_text(CloudKitListResponse{{artifact, artifact}, std::nullopt}),
            R"({"artifacts":[)" + to_text(artifact) + "," + to_text(artifact) +
                R"(],"nextChangeToken":null})");
  // A response with nothing in it still writes both keys, the list as [] and the token as null.
  EXPECT_EQ(to_text(CloudKitListResponse{}), R"({"artifacts":[],"nextChangeToken":null})");
}

TEST(CloudRecords, BridgeAnswersAreObjectsOnly) {
  // The artifacts key is required even when the rest of the answer is well formed, so its absence
  // is not read as an empty list.
  EXPECT_EQ(list_response_from_json(parse(R"({"nextChangeToken":null})")).error().message,
            "missing field `artifacts`");
  // ["a",{}] is a valid artifact as a command argument, but here it is refused, inside the list as
  // well as at the top.
  EXPECT_EQ(list_response_from_json(parse(R"({"artifacts":[["a",{}]]})")).error().message,
            "invalid type: sequence, expected struct CloudKitArtifact");
  EXPECT_EQ(list_response_from_json(parse(R"([[]])")).error().message,
            "invalid type: sequence, expected struct CloudKitListResponse");
  // A count another device wrote out of range is absent, not a reason to refuse the whole list; a
  // count of another type is still no answer of the bridge's.
  for (const char* count : {"4294967296", "-1", "-9223372036854775808", "18446744073709551615"}) {
    // The counts are one above u32, one below zero, and the ends of the signed and unsigned 64-bit
    // ranges, so both ways of holding a large integer are covered. The second artifact carries
    // 4294967295, the largest count that must be kept.
    auto odd = list_response_from_json(
        parse(std::string(R"({"artifacts":[{"id":"a","metadata":{"changeCount":)") + count +
              R"(,"deviceId":"d"}},{"id":"b","metadata":{"changeCount":4294967295}}]})"));
    // Both checks stop the test, as the lines after them index into the list.
    ASSERT_TRUE(odd) << count << ": " << odd.error().message;
    ASSERT_EQ(odd->artifacts.size(), 2u);
    // Just the count is lost: the deviceId beside it and the neighbouring artifact come through
    // untouched.
    EXPECT_FALSE(odd->artifacts[0].metadata.changeCount) << count;
    EXPECT_EQ(odd->artifacts[0].metadata.deviceId, "d");
    EXPECT_EQ(odd->artifacts[1].metadata.changeCount, 4294967295u);
  }
  // Being lenient applies to integers out of range. A fraction has the wrong type and still fails
  // the whole answer, with the same message as for command arguments.
  EXPECT_EQ(
      list_response_from_json(parse(R"({"artifacts":[{"id":"a","metadata":{"changeCount":1.5}}]})"))
          .error()
          .message,
      "invalid type: floating point `1.5`, expected u32");
  // The unknown key "extra" is dropped without an error, and "b" stays ahead of "a" as given.
  auto listed = list_response_from_json(
      parse(R"({"artifacts":[{"id":"b","metadata":{"zoneName":"z","recordName":"ignored?"}},)"
            R"({"id":"a","metadata":{}}],"extra":1})"));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->artifacts.size(), 2u);
  EXPECT_EQ(listed->artifacts[0].id, "b");
  EXPECT_EQ(listed->artifacts[0].metadata.recordName, "ignored?");
  // A write answer has no empty form, so null is an error that names the expected record.
  EXPECT_EQ(write_response_from_json(Json(nullptr)).error().message,
            "invalid type: null, expected struct CloudKitWriteResponse");
  // Metadata alone is not enough for a read answer: without the payload there are no bytes to
  // return.
  EXPECT_EQ(native::read_response_from_json(parse(R"({"metadata":{}})")).error().message,
            "missing field `payload`");
  // An empty payload is present and therefore valid, and the count of -1 is dropped here just as
  // it is in a list.
  auto read =
      native::read_response_from_json(parse(R"({"payload":"","metadata":{"changeCount":-1}})"));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_FALSE(read->metadata->changeCount);
}

}  // namespace
}  // namespace journaling_app::cloudkit
