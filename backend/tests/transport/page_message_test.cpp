/*
 * Holds `read_message` to the general parser `util::parse`: from a command's side the two must be
 * indistinguishable, in answers, refusals and parse errors alike. `probe` builds a message, and
 * `run` reads it, dispatches it over a one-command table and collects what the resolver was given.
 * `fast` and `plain` differ only in the reader they pass to `run`, so comparing their answers
 * isolates the reader. The remaining tests look at the parsed value itself, where one difference
 * is intended: an array of byte values directly under `args` is held as binary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/page_message.h"

#include "ipc/dispatcher.h"
#include "support/recording_resolver.h"

namespace journaling_app::transport {
namespace {

using namespace ipc;

using testing::RecordingResolver;
using util::Json;

// A command with a byte argument beside arguments of other kinds, answering what its body read.
const std::vector<CommandSpec> kTable = {
    {"probe",
     {{"data", args::Bytes}, {"names", args::TextList, kOptional}, {"other", args::Any, kOptional}},
     Given::Nothing,
     AnswerKind::Raw,
     [](const Call& c) {
       // Echoes all three arguments, so the expected texts also fix the defaults: an absent
       // `names` reads as [] and an absent `other` as null.
       return resolve(Json{
           {"data", c.bytes("data")}, {"names", c.texts("names")}, {"other", c.value("other")}});
     }},
};

struct Answer {
  bool resolved;
  std::string text;
  bool operator==(const Answer&) const = default;
};

// The answer to a message read by `read`, or the reader's failure as a rejection.
template <typename Read>
Answer run(const std::string& message, Read read) {
  const Result<Json> json = read(message);
  // The prefix keeps a message that never reached the dispatcher apart from a rejection by the
  // command.
  if (!json) return {false, "unreadable: " + json.error().message};
  platform::Platform platform;
  WorkerPool pool;
  Dispatcher dispatcher(kTable, pool, platform);
  auto resolver = std::make_shared<RecordingResolver>();
  // The message must hold both keys: `json` is const, so a lookup cannot insert a missing one.
  dispatcher.handle(Invocation{(*json)["cmd"].get<std::string>(), (*json)["args"], resolver});
  // The answer is awaited before it is read, while the pool and dispatcher, both locals here, are
  // still alive.
  EXPECT_TRUE(resolver->wait());
  return {resolver->resolved(), resolver->text()};
}

Answer fast(const std::string& message) {
  return run(message, [](std::string_view text) { return read_message(text); });
}
Answer plain(const std::string& message) {
  return run(message, [](std::string_view text) { return util::parse(text); });
}

std::string probe(const std::string& args) {
  // `args` is pasted in unescaped, so a case can carry odd spacing, repeated keys or broken JSON.
  return R"({"cmd":"probe","args":{)" + args + "}}";
}

TEST(ReadMessage, AnswersAndRefusalsAreThoseOfThePlainReader) {
  struct Case {
    std::string args;
    Answer expected;
  };
  const auto rejected = [](std::string text) { return Answer{false, std::move(text)}; };
  const auto invalid = [&](std::string what) {
    return rejected("invalid args `data` for command `probe`: " + what);
  };
  // A byte must be written as an integer: 1e2 is in range but parses as a floating-point number,
  // so it is refused and shown as 100.0, while -0 is accepted as 0.
  const Case cases[] = {
      {R"("data":[])", {true, R"({"data":[],"names":[],"other":null})"}},
      {R"("data":[0,255])", {true, R"({"data":[0,255],"names":[],"other":null})"}},
      {"\"data\" : [ 7 ,\n\t8\r, 10 ] ", {true, R"({"data":[7,8,10],"names":[],"other":null})"}},
      {R"("data":[-0,1])", {true, R"({"data":[0,1],"names":[],"other":null})"}},
      {R"("data":[256])", invalid("invalid value: number 256, expected u8")},
      {R"("data":[1000])", invalid("invalid value: number 1000, expected u8")},
      {R"("data":[-1])", invalid("invalid value: number -1, expected u8")},
      {R"("data":[1.5])", invalid("invalid value: number 1.5, expected u8")},
      {R"("data":[1e2])", invalid("invalid value: number 100.0, expected u8")},
      {R"("data":[2.0])", invalid("invalid value: number 2.0, expected u8")},
      {R"("data":[[1]])", invalid("invalid value: array, expected u8")},
      {R"("data":["1"])", invalid("invalid value: string \"1\", expected u8")},
      {R"("data":[true])", invalid("invalid value: boolean `true`, expected u8")},
      {R"("data":[null])", invalid("invalid value: null, expected u8")},
      {R"("data":"[1]")", invalid("invalid type: string \"[1]\", expected a sequence of bytes")},
      {R"("data":{"0":1})", invalid("invalid type: object, expected a sequence of bytes")},
      {R"("other":[1])", rejected("command probe missing required key data")},
      // Arrays of other arguments stay arrays.
      {R"("data":[1],"names":[1,2])",
       rejected("invalid args `names` for command `probe`: invalid type: number 1, expected a "
                "string")},
      {R"("data":[1],"names":[],"other":[3,4])",
       {true, R"({"data":[1],"names":[],"other":[3,4]})"}},
      // Later keys win, as in the plain reader.
      {R"("data":"x","data":[9])", {true, R"({"data":[9],"names":[],"other":null})"}},
  };
  for (const auto& c : cases) {
    const std::string message = probe(c.args);
    EXPECT_EQ(fast(message), c.expected) << message;
    EXPECT_EQ(fast(message), plain(message)) << message;
  }
}

TEST(ReadMessage, MalformedTextFailsAsThePlainReaderFails) {
  // "[1,2]" is well-formed JSON though no command message, so it takes the branch that compares
  // values instead of errors.
  for (const std::string& message :
       {probe(R"("data":[01])"), probe(R"("data":[1,])"), probe(R"("data":[1 2])"),
        probe(R"("data":[1)"), std::string(R"({"cmd":"probe","args":{"data":[1]}} x)"),
        std::string(R"({"cmd":"probe","args":{"data":[1]})"), std::string("[1,2]"),
        std::string("")}) {
    auto read = read_message(message);
    auto expected = util::parse(message);
    ASSERT_EQ(read.has_value(), expected.has_value()) << message;
    if (read)
      EXPECT_EQ(*read, *expected) << message;
    else
      EXPECT_EQ(read.error().message, expected.error().message) << message;
  }
}

TEST(ReadMessage, PlainByteArraysUnderArgsAreReadAsBytes) {
  // `args` comes before `cmd` here, so the reader cannot depend on their order. `names` holds a
  // string, `nested.data` lies one level too deep and `x` is outside `args`, so these three stay
  // arrays.
  auto read = read_message(
      R"({"args":{"data":[0,1,255],"names":["a"],"nested":{"data":[1]}},"cmd":"probe","x":[2]})");
  ASSERT_TRUE(read);
  EXPECT_TRUE((*read)["args"]["data"].is_binary());
  EXPECT_EQ(std::vector<std::uint8_t>((*read)["args"]["data"].get_binary()),
            (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_TRUE((*read)["args"]["names"].is_array());
  EXPECT_TRUE((*read)["args"]["nested"]["data"].is_array());
  EXPECT_TRUE((*read)["x"].is_array());
  EXPECT_EQ((*read)["cmd"], "probe");
}

TEST(ReadMessage, ALargeArrayRoundTrips) {
  std::vector<std::uint8_t> bytes(3'000'000);
  // The cast keeps the low eight bits. 7919 is odd, so each run of 256 elements takes every byte
  // value once, starting 0, 239, 222.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919);
  const std::string text = byte_array_text(bytes);
  // The fast writer must match the general one character for character, since a vector of bytes
  // becomes an array of numbers in Json.
  EXPECT_EQ(text, util::dump(Json(bytes)));
  auto read = read_message(R"({"cmd":"probe","args":{"data":)" + text + "}}");
  ASSERT_TRUE(read);
  EXPECT_EQ(std::vector<std::uint8_t>((*read)["args"]["data"].get_binary()), bytes);
}

}  // namespace
}  // namespace journaling_app::transport
