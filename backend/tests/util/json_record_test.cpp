/*
 * Checks how JSON is read into typed records and how faults are worded. Each case parses a text,
 * then read_record applies a shape and a style and hands a reader to a function that pulls out the
 * fields. One record with a nested one serves the whole table, so only style and text vary.
 * Repeated keys are tested separately, because they are settled while the text is parsed, before a
 * record is read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "util/json_record.h"

namespace journaling_app::util {
namespace {

struct Inner {
  std::string x;
};

// Only the name is required; the other two fields may be null or, in an object, left out.
struct Pair {
  std::string name;
  std::optional<std::string> note;
  std::optional<Inner> inner;
};

constexpr std::string_view kInnerKeys[] = {"x"};
constexpr RecordShape kInner{"Inner", kInnerKeys};
// The order counts: it gives each field its position in the array form and decides which of
// several faults is told. The "3 fields" in the messages is this list's length.
constexpr std::string_view kPairKeys[] = {"name", "note", "inner"};
constexpr RecordShape kPair{"Pair", kPairKeys};

Inner read_inner(RecordReader& r) {
  return {r.text("x")};
}

// Has no error checks of its own: a fault in a field comes out as the error of read_record, not
// from here.
Pair read_pair(RecordReader& r) {
  Pair p;
  p.name = r.text("name");
  p.note = r.optional_text("note");
  p.inner = r.optional_record("inner", kInner, read_inner);
  return p;
}

// The defaults refuse arrays, treat null in a required field as a wrong type, and name a nested
// field by its last key alone.
constexpr RecordStyle kObjects{};
constexpr RecordStyle kAllFields{.array_form = ArrayForm::AllFields};
// Trailing optional fields may be left off, but ["a"] is the shortest that reads: an empty array
// lacks the required name.
constexpr RecordStyle kLeading{.array_form = ArrayForm::LeadingFields};
// Changes the wording for a null in a required field from "expected a string" to "expected a
// value".
constexpr RecordStyle kNullAbsent{.null_is_absent = true};
// Names a nested field from the top, "inner.x" instead of "x".
constexpr RecordStyle kPaths{.whole_paths = true};

// What each style accepts and how it words a fault; an empty `error` means the record reads, with
// `name` as its name.
TEST(RecordReader, StylesAcceptAndWordAsTheySay) {
  struct Case {
    const RecordStyle* style;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {&kAllFields, R"(["a",null,null])", ""},
      {&kAllFields, R"(["a"])", "expected Pair as an array of 3 fields, found 1"},
      {&kLeading, R"(["a"])", ""},
      {&kLeading, R"([])", "expected Pair as an array of 3 fields, found 0"},
      {&kLeading, R"(["a",null,null,null])", "expected Pair as an array of 3 fields, found 4"},
      {&kObjects, R"(["a"])", "expected Pair as an object, found an array"},
      {&kObjects, R"({"name":null})", R"(field "name": expected a string, found null)"},
      {&kNullAbsent, R"({"name":null})", R"(field "name": expected a value, found null)"},
      {&kObjects, R"({"note":"n"})", R"(missing field "name")"},
      {&kObjects, R"({"name":"a","note":null,"inner":null})", ""},
      {&kObjects, R"({"name":"a","note":5})",
       R"(field "note": expected a string or null, found a number)"},
      // The first fault in declared order is the one told.
      {&kObjects, R"({"inner":{"x":1},"note":5,"name":true})",
       R"(field "name": expected a string, found a boolean)"},
      {&kObjects, R"({"name":"a","inner":{"x":1}})",
       R"(field "x": expected a string, found a number)"},
      {&kPaths, R"({"name":"a","inner":{"x":1}})",
       R"(field "inner.x": expected a string, found a number)"},
      {&kPaths, R"({"name":"a","inner":[]})", "expected Inner as an object, found an array"},
  };
  for (const auto& c : cases) {
    // The texts must be valid JSON, so that a later fault can only come from reading the record.
    auto value = parse(c.json);
    ASSERT_TRUE(value) << c.json;
    auto read = read_record(*value, kPair, *c.style, read_pair);
    if (*c.error == '\0') {
      ASSERT_TRUE(read) << c.json << ": " << read.error().message;
      EXPECT_EQ(read->name, "a") << c.json;
    } else {
      ASSERT_FALSE(read) << c.json;
      // The whole message is compared, so any change of wording has to be made in the table too.
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

TEST(RecordReader, RepeatedKeysAreKeptLastOrRefused) {
  // The repeat sits one level down, so refusing it means looking inside nested objects, not just
  // at the top.
  const std::string text = R"({"a":{"b":1,"b":2}})";
  auto kept = parse_record_text(text, RepeatedKeys::LastKept);
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["a"]["b"], 2);
  auto refused = parse_record_text(text, RepeatedKeys::Refused);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, R"(duplicate key "b")");
  // The same key in two objects is no repeat.
  EXPECT_TRUE(parse_record_text(R"([{"b":1},{"b":2}])", RepeatedKeys::Refused));
}

}  // namespace
}  // namespace journaling_app::util
