/*
 * Runs prompts through execute_prompt against fake HTTP servers and checks both ends: the request
 * that arrives and the text or error that comes back. A typical test puts a key in a FakeKeychain,
 * gives a FakeProvider a scripted answer, runs the prompt with the fake's base URL, and then reads
 * the recorded requests. Error texts are compared in full where the module decides all their
 * words, and by prefix where curl or the JSON reader supplies the rest. The key must stay out of
 * those texts, so many cases also search for it. Endpoint selection and status phrases are checked
 * by direct calls with no server.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "ai/relay.h"
#include "fake_provider.h"
#include "support/fake_keychain.h"
#include "support/temp_dir.h"

namespace journaling_app::ai {
namespace {

using namespace std::chrono_literals;
using testing::FakeKeychain;
using testing::FakeProvider;
using testing::TempDir;
using testing::TestCertificate;

// Distinctive, so that any copy of it in an error text is found.
constexpr std::string_view kKey = "sk-ZQX7-distinctive-key-4417";

// Written out again here so that a changed byte in the module's copy shows.
const std::string kSystem =
    "You are a helpful writing assistant. Always output your response directly without any "
    "preamble, explanation, or meta-commentary. Never say things like 'Here is...', 'Sure, "
    "here's...', 'Okay, here's...', or similar phrases. Just provide the requested output "
    "immediately.";

// GoogleTest builds a new fixture for each test, so a key replaced or a failure set in one test
// does not reach the next.
struct Relay : ::testing::Test {
  FakeKeychain keychain;
  FakeProvider provider;

  // The module looks the key up under this same service and account. Tests that need another key
  // put it under the same pair, which replaces this one.
  void SetUp() override { keychain.put(kKeychainService, kKeychainAccount, std::string(kKey)); }

  // A base of nullopt would select the provider's public address, so the callers here pass one
  // that leads to a fake or is meant to fail.
  AiResult<std::string> run(const std::string& name, std::optional<std::string> base,
                            const HttpOptions& options = {}, const std::string& model = "m-1") {
    return execute_prompt(&keychain, {"Tidy this", name, model, std::move(base)}, options);
  }
  // Chosen when no base is given: the prompt then goes to the fixture's own provider, whose script
  // and recorded requests the test can reach.
  AiResult<std::string> run(const std::string& name, const HttpOptions& options = {}) {
    return run(name, provider.base_url(), options);
  }
  // A success becomes a marked text rather than a read of an error that is not there. A case that
  // expects a failure then fails its comparison and shows the answer it got.
  std::string error_of(const AiResult<std::string>& result) {
    return result ? "<succeeded: " + *result + ">" : result.error().message();
  }
};

TEST_F(Relay, EachStyleSendsItsRequestAndReadsItsAnswerPath) {
  // The length is pinned as well, so the same edit made to both copies still fails here unless it
  // keeps the length.
  ASSERT_EQ(kSystem.size(), 269u);
  ASSERT_EQ(SYSTEM_PROMPT, kSystem);
  // Quotes, a line break and non-ASCII text must arrive escaped exactly once; the length takes the
  // body past the size at which curl would otherwise ask for "100 Continue".
  const std::string prompt =
      "Make \"this\" better \xE2\x80\x94 s\xC3\xBC\xC3\x9F\n" + std::string(2000, 'x');
  const std::string prompt_json =
      "Make \\\"this\\\" better \xE2\x80\x94 s\xC3\xBC\xC3\x9F\\n" + std::string(2000, 'x');
  const std::string answer = "\n\n  Better text.  \n";
  // In a raw string \n is a backslash and an n, which the JSON reader turns into the line breaks
  // of the plain answer above. The blanks at both ends must survive, so trimming the answer would
  // fail the test.
  const std::string answer_json = R"(\n\n  Better text.  \n)";
  const std::string bearer = "Bearer " + std::string(kKey);

  struct Case {
    std::string provider;
    std::string target;
    std::string authorization, api_key;  // "<absent>" when the header must not be sent
    std::string body;
    std::string answer;
  };
  // Bodies are compared byte for byte, so the order of members is part of the expectation: within
  // each object the keys are in alphabetical order, in all three request shapes.
  const std::string chat_body = R"({"messages":[{"content":")" + kSystem +
                                R"(","role":"system"},{"content":")" + prompt_json +
                                R"(","role":"user"}],"model":"m-1","temperature":0.7})";
  // The role and id members are there to be passed over; only the content is the answer.
  const std::string chat_answer = R"({"choices":[{"message":{"content":")" + answer_json +
                                  R"(","role":"assistant"}}],"id":"x"})";
  // Four names share the chat completions shape and the bearer header. Claude takes the key in
  // x-api-key, the system text as its own member and a max_tokens value. Gemini takes the model in
  // the path and the key in the query, and gets the system text placed before the prompt with a
  // blank line between them.
  const Case cases[] = {
      {"openai", "/chat/completions", bearer, "<absent>", chat_body, chat_answer},
      {"grok", "/chat/completions", bearer, "<absent>", chat_body, chat_answer},
      {"mistral", "/chat/completions", bearer, "<absent>", chat_body, chat_answer},
      {"openai-compatible", "/chat/completions", bearer, "<absent>", chat_body, chat_answer},
      {"claude", "/messages", "<absent>", std::string(kKey),
       R"({"max_tokens":4096,"messages":[{"content":")" + prompt_json +
           R"(","role":"user"}],"model":"m-1","system":")" + kSystem + R"("})",
       R"({"content":[{"text":")" + answer_json + R"(","type":"text"}]})"},
      {"gemini", "/models/m-1:generateContent?key=" + std::string(kKey), "<absent>", "<absent>",
       R"({"contents":[{"parts":[{"text":")" + kSystem + R"(\n\n)" + prompt_json +
           R"("}]}],"generationConfig":{"temperature":0.7}})",
       R"({"candidates":[{"content":{"parts":[{"text":")" + answer_json + R"("}]}}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    // A new fake for each row keeps its request count at one and its script apart from the row
    // before.
    FakeProvider fake;
    fake.answer({.body = c.answer});
    auto result = execute_prompt(&keychain, {prompt, c.provider, "m-1", fake.base_url()});
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, answer);

    const auto requests = fake.requests();
    // Checked with ASSERT because the next line indexes the list; with no request recorded, that
    // read would be out of bounds.
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // A missing header reads as "<absent>", so one comparison covers both a wrong value and a
    // header that should not have been sent, such as the key in a second place.
    EXPECT_EQ(r.header("Authorization"), c.authorization);
    EXPECT_EQ(r.header("x-api-key"), c.api_key);
    EXPECT_EQ(r.header("anthropic-version"), c.provider == "claude" ? "2023-06-01" : "<absent>");
    EXPECT_FALSE(r.has_header("Expect"));
  }
}

TEST(Endpoints, KnownNamesMatchByteForByteAndOthersGoToOpenAi) {
  const std::string openai = "https://api.openai.com/v1";
  struct Case {
    std::string provider;
    std::optional<std::string> given;
    ProviderStyle style;
    std::string base;
  };
  const Case cases[] = {
      {"openai", std::nullopt, ProviderStyle::ChatCompletions, openai},
      {"grok", std::nullopt, ProviderStyle::ChatCompletions, "https://api.x.ai/v1"},
      {"mistral", std::nullopt, ProviderStyle::ChatCompletions, "https://api.mistral.ai/v1"},
      {"openai-compatible", std::nullopt, ProviderStyle::ChatCompletions, openai},
      {"claude", std::nullopt, ProviderStyle::Messages, "https://api.anthropic.com/v1"},
      {"gemini", std::nullopt, ProviderStyle::GenerateContent,
       "https://generativelanguage.googleapis.com/v1beta"},
      // A given base URL is used verbatim, the empty one and a trailing slash included.
      {"claude", "http://h:1/x/", ProviderStyle::Messages, "http://h:1/x/"},
      {"mistral", "", ProviderStyle::ChatCompletions, ""},
      // Any other name: chat completions at OpenAI, the given base URL ignored.
      {"Claude", "http://h:1", ProviderStyle::ChatCompletions, openai},
      {"gemini ", "http://h:1", ProviderStyle::ChatCompletions, openai},
      {"", std::nullopt, ProviderStyle::ChatCompletions, openai},
  };
  for (const Case& c : cases) {
    // The quotes make a trailing space, as in 'gemini ', and an empty name visible in the failure
    // output.
    SCOPED_TRACE("'" + c.provider + "'");
    const Endpoint endpoint = resolve_endpoint(c.provider, c.given);
    EXPECT_EQ(endpoint.style, c.style);
    EXPECT_EQ(endpoint.base_url, c.base);
  }
}

TEST_F(Relay, FailuresReadAsTheirVariantAndNeverHoldTheKeyOrUrl) {
  using Script = FakeProvider::Script;
  struct Case {
    std::string what;
    std::string provider;
    Script script;
    std::string expected;  // a whole text, or a prefix when it ends in "…"
  };
  // A status that is not a success gives "Network error" with the status text, a colon and the
  // body; a 200 whose text is of no use gives "Invalid response". An empty error body leaves the
  // text ending in a colon and a space, while one that could not be read to its end becomes
  // "Unknown error" and its partial text is dropped. A stall thus reads in three ways, depending
  // on how far the answer had come.
  const Case cases[] = {
      {"401 with a body",
       "gemini",
       {.status = 401, .body = R"({"error":"bad key"})"},
       R"(Network error: API returned error 401 Unauthorized: {"error":"bad key"})"},
      {"500 with an empty body",
       "claude",
       {.status = 500},
       "Network error: API returned error 500 Internal Server Error: "},
      {"a status without a standard phrase",
       "openai",
       {.status = 599, .body = "odd"},
       "Network error: API returned error 599: odd"},
      {"200 not json",
       "gemini",
       {.body = "not json"},
       "Invalid response: Failed to parse response: …"},
      {"empty choices",
       "openai",
       {.body = R"({"choices":[]})"},
       "Invalid response: No content in response"},
      {"null content",
       "openai",
       {.body = R"({"choices":[{"message":{"content":null}}]})"},
       "Invalid response: No content in response"},
      {"a number as the answer",
       "claude",
       {.body = R"({"content":[{"text":42}]})"},
       "Invalid response: No content in response"},
      {"content not a list",
       "claude",
       {.body = R"({"content":{"text":"hi"}})"},
       "Invalid response: No content in response"},
      {"empty parts",
       "gemini",
       {.body = R"({"candidates":[{"content":{"parts":[]}}]})"},
       "Invalid response: No content in response"},
      {"stall before the headers",
       "gemini",
       {.body = "{}", .delay = 5s},
       "Network error: Request failed: …"},
      {"stall in a successful body",
       "gemini",
       {.body = R"({"candidates":)", .stall_body = true},
       "Invalid response: Failed to parse response: …"},
      {"stall in an error body",
       "gemini",
       {.status = 502, .body = "upstream", .stall_body = true},
       "Network error: API returned error 502 Bad Gateway: Unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProvider fake;
    fake.answer(c.script);
    // A short total timeout where the fake stalls; the default elsewhere, so a busy machine can't
    // turn an answer into a timeout.
    HttpOptions options;
    // 400 ms is far below the 5 s delay, so in the stalled rows it is the timeout that ends the
    // request.
    if (c.script.delay.count() > 0 || c.script.stall_body) options.timeout = 400ms;
    const std::string error = error_of(run(c.provider, fake.base_url(), options));
    // The ellipsis is three bytes in UTF-8, hence the 3. For "Network error: Request failed: …"
    // the first 31 bytes are compared and the rest is left to curl's wording.
    if (c.expected.ends_with("…"))
      EXPECT_TRUE(error.starts_with(c.expected.substr(0, c.expected.size() - 3))) << error;
    else
      EXPECT_EQ(error, c.expected);
    // For the prefix rows this is the only check on the tail of the text. Those rows use gemini,
    // whose key is part of the URL, so an error that quoted the URL would show it.
    EXPECT_EQ(error.find(kKey), std::string::npos) << error;
    EXPECT_EQ(error.find(fake.base_url()), std::string::npos) << error;
    // One request per row also shows that a failure is not retried.
    EXPECT_EQ(fake.requests().size(), 1u);
  }
}

// An answer is read no further than 8 MiB, and only its first 2,000 characters reach an error text:
// a provider (or anything at a base URL) cannot make the back end or the page hold a huge text.
TEST_F(Relay, AnswersAreReadUpTo8MiBAndQuotedUpTo2000Characters) {
  const std::string chat_head = R"({"choices":[{"message":{"content":")";
  const std::string chat_tail = R"("}}]})";
  // Builds a valid answer of exactly the given size. Head and tail take 35 and 5 bytes, so
  // chat(2'000'000) holds 1,999,960 letters. A size below 40 would wrap around in the unsigned
  // subtraction.
  auto chat = [&](std::size_t size) {
    return chat_head + std::string(size - chat_head.size() - chat_tail.size(), 'a') + chat_tail;
  };
  // 8,388,608 bytes. The boundary belongs to the accepted side: the rows below use exactly this
  // size and one byte more.
  constexpr std::uint64_t kLimit = std::uint64_t{8} << 20;
  // One character in two bytes, which tells a cut by characters from a cut by bytes: 2,000 of them
  // take 4,000 bytes, and a cut at 2,000 bytes would keep just 1,000.
  const std::string e_acute = "\xC3\xA9";
  std::string accents;
  for (int i = 0; i < 3000; ++i) accents += e_acute;
  std::string first_2000;
  for (int i = 0; i < 2000; ++i) first_2000 += e_acute;
  const std::string prefix_500 = "Network error: API returned error 500 Internal Server Error: ";

  using Script = FakeProvider::Script;
  struct Case {
    std::string what;
    Script script;
    // An error text, "answer of …" for a successful answer, or empty for the JSON reader's text.
    std::string expected;
  };
  // Past the limit a successful answer is an error, since JSON without its end cannot be parsed,
  // but an error body is merely shortened. The 1 GiB error body keeps "{" and 1,999 filler
  // letters, 2,000 characters in all, then the ellipsis. A body of exactly 2,000 characters gets
  // no ellipsis. In the last row a raw control character makes the JSON string invalid after a
  // token of 10,000 letters.
  const Case cases[] = {
      {"a 2 MB answer", {.body = chat(2'000'000)}, "answer of 2000000 bytes"},
      {"an answer of exactly 8 MiB", {.body = chat(kLimit)}, "answer of 8 MiB"},
      {"an answer one byte over",
       {.body = chat(kLimit + 1)},
       "Invalid response: the answer is larger than 8 MiB"},
      {"a 1 GiB answer",
       {.body = chat_head, .streamed_size = std::uint64_t{1} << 30},
       "Invalid response: the answer is larger than 8 MiB"},
      {"a 1 GiB error body",
       {.status = 500, .body = "{", .streamed_size = std::uint64_t{1} << 30},
       prefix_500 + "{" + std::string(1999, 'x') + "\u2026"},
      {"an error body of 2,000 characters",
       {.status = 500, .body = first_2000},
       prefix_500 + first_2000},
      {"a longer one, cut by characters",
       {.status = 500, .body = accents},
       prefix_500 + first_2000 + "\u2026"},
      {"a long token the JSON reader quotes",
       {.body = "\"" + std::string(10'000, 'q') + "\x01"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProvider fake;
    fake.answer(c.script);
    auto result = run("openai", fake.base_url());
    if (c.expected.starts_with("answer of ")) {
      ASSERT_TRUE(result) << result.error().message().substr(0, 300);
      const std::size_t size = c.expected == "answer of 8 MiB" ? kLimit : 2'000'000;
      // The result is the content alone, without the 40 bytes of JSON around it. Its length shows
      // that nothing was cut, and a failure does not print megabytes of text.
      EXPECT_EQ(result->size(), size - chat_head.size() - chat_tail.size());
      continue;
    }
    const std::string error = error_of(result);
    if (c.expected.empty()) {
      // The reader's text quotes the token; only the first 2,000 characters of it are kept.
      EXPECT_TRUE(error.starts_with("Invalid response: Failed to parse response: "))
          << error.substr(0, 300);
      // The prefix has 44 bytes and the ellipsis three, so 2,000 ASCII characters between them
      // come to 2,047. The bound leaves some room but would catch the whole token.
      EXPECT_LT(error.size(), 2100u);
      EXPECT_TRUE(error.ends_with("\u2026")) << error.substr(0, 300);
    } else {
      EXPECT_EQ(error, c.expected) << error.substr(0, 300);
    }
  }
}

// A provider that echoes the key in what it answers, as sent or percent-encoded, never puts it into
// an error text, not even in part where the text is cut.
TEST_F(Relay, TheKeyIsRemovedFromEveryTextBuiltFromAnAnswer) {
  // Holds characters that percent-encoding changes (slash, plus, equals, space), so the plain key
  // and its encoded forms are different texts and each must be found by itself.
  const std::string key = "sk-a/b+c=d e";
  keychain.put(kKeychainService, kKeychainAccount, key);
  // The two encoded forms differ only in the case of the hex digits. Both are valid spellings of
  // the same bytes, so an echo may use either.
  const std::string upper = "sk-a%2Fb%2Bc%3Dd%20e";
  const std::string lower = "sk-a%2fb%2bc%3dd%20e";
  const std::string removed = "[API key removed]";
  const std::string prefix_401 = "Network error: API returned error 401 Unauthorized: ";

  struct Case {
    std::string what;
    std::string provider;
    FakeProvider::Script script;
    std::string expected;
  };
  // The row across the cut fixes the order of steps: the key is replaced first and the text cut
  // afterwards. After 1,995 dots there is room for five characters, so "[API " remains. Cutting
  // first would leave "sk-a/", which no longer matches the whole key and would stay in the text.
  const Case cases[] = {
      {"the key in an error body",
       "gemini",
       {.status = 401, .body = "bad key " + key + ", again " + key},
       prefix_401 + "bad key " + removed + ", again " + removed},
      {"the key percent-encoded, either case",
       "gemini",
       {.status = 401, .body = "GET /x?key=" + upper + " or " + lower},
       prefix_401 + "GET /x?key=" + removed + " or " + removed},
      {"the bearer header echoed",
       "openai",
       {.status = 401, .body = "Authorization: Bearer " + key},
       prefix_401 + "Authorization: Bearer " + removed},
      {"the key across the cut",
       "claude",
       {.status = 401, .body = std::string(1995, '.') + key + std::string(100, '.')},
       prefix_401 + std::string(1995, '.') + "[API \u2026"},
      {"the key in a token the JSON reader quotes (any such text)",
       "openai",
       {.body = "\"" + key + "\x01"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProvider fake;
    fake.answer(c.script);
    const std::string error = error_of(run(c.provider, fake.base_url()));
    if (c.expected.empty()) {
      EXPECT_TRUE(error.starts_with("Invalid response: Failed to parse response: ")) << error;
    } else {
      EXPECT_EQ(error, c.expected);
    }
    // The last form is the beginning of the key, so a text from which only the key's end was
    // removed fails too. For the JSON reader's row this loop is the only check that the key is
    // gone.
    for (const std::string& form : {key, upper, lower, std::string("sk-a/b")})
      EXPECT_EQ(error.find(form), std::string::npos) << form << " in " << error;
  }
}

// A status without a standard phrase gives the bare number with no space after it, which is why
// the error text for 599 reads "599: odd".
TEST(StatusText, NumberThenTheStandardReasonPhrase) {
  const std::pair<long, std::string_view> cases[] = {
      {200, "200 OK"},
      {307, "307 Temporary Redirect"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {425, "425 Too Early"},
      {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"},
      {599, "599"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

TEST_F(Relay, AddressesThatCannotBeFetchedFailBeforeAnythingIsSent) {
  // Started and stopped again to get a well-formed address where nothing listens any more. The
  // address is read before the stop.
  FakeProvider closed;
  const std::string refused = closed.base_url();
  closed.stop();
  // Replaces the four letters of "http", keeping host and port. Code that ignored the scheme would
  // therefore reach the running provider and show up in its requests.
  const std::string ftp = "ftp" + provider.base_url().substr(4);
  // The bases fail for different reasons: nothing to connect to, a scheme that is not allowed, no
  // scheme at all, or a host that cannot be parsed. All must come out as the same kind of error.
  for (const std::string& base : {std::string(), refused, std::string("file:///etc"), ftp,
                                  std::string("127.0.0.1:9"), std::string("http://[::1")}) {
    SCOPED_TRACE("'" + base + "'");
    for (const char* name : {"openai", "claude", "gemini"}) {
      const std::string error = error_of(run(name, base));
      EXPECT_TRUE(error.starts_with("Network error: Request failed: ")) << error;
      // Something must follow the prefix, so that the reader learns why the request failed.
      EXPECT_GT(error.size(), std::string("Network error: Request failed: ").size());
      EXPECT_EQ(error.find(kKey), std::string::npos) << error;
      // This word is in the path built for gemini, so finding it would mean that the error quotes
      // the URL, which also carries the key.
      EXPECT_EQ(error.find("generateContent"), std::string::npos) << error;
    }
  }
  EXPECT_TRUE(provider.requests().empty());
}

TEST_F(Relay, BaseUrlIsJoinedVerbatimTrailingSlashIncluded) {
  provider.answer({.body = R"({"content":[{"text":"ok"}]})"});
  // The base ends in a slash and the path begins with one. Both are kept, so the target has two;
  // tidying the join would change what a given base URL means.
  ASSERT_TRUE(run("claude", provider.base_url() + "/"));
  ASSERT_EQ(provider.requests().size(), 1u);
  EXPECT_EQ(provider.requests()[0].target, "//messages");
}

TEST_F(Relay, RedirectsAreAnsweredNotFollowed) {
  // A second server as the redirect's target. Following the Location header would pass the prompt
  // on to a host the user did not choose, and this server would record it.
  FakeProvider elsewhere;
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    provider.answer({.status = status,
                     .body = "moved",
                     .headers = {{"Location", elsewhere.base_url() + "/chat/completions"}}});
    // A redirect reads like any other status that is not a success: number, phrase, then the body.
    const std::string error = error_of(run("gemini"));
    EXPECT_TRUE(
        error.starts_with("Network error: API returned error " + std::to_string(status) + " "))
        << error;
    EXPECT_TRUE(error.ends_with(": moved")) << error;
  }
  // One request for each of the five statuses; a repeated or followed request would change the
  // count.
  EXPECT_EQ(provider.requests().size(), 5u);
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(Relay, NothingIsSentWithoutAUsableKey) {
  struct Case {
    std::optional<std::string> stored;
    std::string expected;
  };
  // The byte 0xFF cannot start a UTF-8 sequence, and it comes after "o" and "k", hence index 2. A
  // line break in the key would end its header line and let the rest be read as another header. A
  // NUL would end a C string early. These keys are refused for gemini as well, where the key goes
  // into the URL and not into a header.
  const Case cases[] = {
      {std::nullopt,
       "Keychain error: Failed to retrieve from keychain: The specified item could not be found in "
       "the keyring."},
      {std::string("ok\xFF"
                   "key"),
       "Keychain error: Invalid UTF-8 in keychain: invalid utf-8 sequence of 1 bytes from index 2"},
      {std::string(kKey) + "\r\nX-Injected: 1",
       "Network error: Request failed: the API key holds a line break or NUL character"},
      {std::string(kKey) + "\n",
       "Network error: Request failed: the API key holds a line break or NUL character"},
      {std::string(kKey) + std::string(1, '\0'),
       "Network error: Request failed: the API key holds a line break or NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The fixture's keychain already holds a key, so the row for a missing one needs an empty
    // store.
    FakeKeychain store;
    if (c.stored) store.put(kKeychainService, kKeychainAccount, *c.stored);
    for (const char* name : {"openai", "claude", "gemini"}) {
      auto result = execute_prompt(&store, {"p", name, "m", provider.base_url()});
      EXPECT_EQ(error_of(result), c.expected);
    }
  }
  // A null keychain is a permitted argument and gives an error of its own.
  EXPECT_EQ(error_of(execute_prompt(nullptr, {"p", "openai", "m", provider.base_url()})),
            "Keychain error: Failed to retrieve from keychain: no keychain is available");
  // The keychain's own message is passed on unchanged after the prefix, so the user sees what the
  // system reported.
  keychain.fail_get = "Cannot autolaunch D-Bus without X11 $DISPLAY";
  EXPECT_EQ(error_of(run("openai")),
            "Keychain error: Failed to retrieve from keychain: Cannot autolaunch D-Bus without X11 "
            "$DISPLAY");
  // Covers all the cases above at once, because they share this provider.
  EXPECT_TRUE(provider.requests().empty());
}

TEST_F(Relay, KeyGoesVerbatimInHeadersAndPercentEncodedInTheQuery) {
  // Left as they are in a query, the & would end the parameter, the # would cut off the rest, and
  // the + could be read as a space. In a header the same characters have no such meaning and must
  // arrive unchanged.
  const std::string key = "a b&c=d+e/f?g#h%i";
  keychain.put(kKeychainService, kKeychainAccount, key);
  provider.answer({.body = R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})"});
  ASSERT_TRUE(run("gemini"));
  provider.answer({.body = R"({"content":[{"text":"ok"}]})"});
  ASSERT_TRUE(run("claude"));
  const auto requests = provider.requests();
  ASSERT_EQ(requests.size(), 2u);
  // A space becomes %20 and not a plus, the plus itself %2B, and the percent sign %25, so decoding
  // gives back the exact key.
  EXPECT_EQ(requests[0].target,
            "/models/m-1:generateContent?key=a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25i");
  EXPECT_EQ(requests[1].header("x-api-key"), key);
}

TEST(Tls, PeerIsVerifiedAndATestAnchorCanBeAdded) {
  TestCertificate identity;
  FakeProvider tls(identity);
  tls.answer({.body = R"({"choices":[{"message":{"content":"over tls"}}]})"});
  FakeKeychain keychain;
  keychain.put(kKeychainService, kKeychainAccount, std::string(kKey));
  // The same request is used for both calls. They differ only in ca_file, so the added anchor is
  // what turns the refusal into a success.
  const PromptRequest request{"p", "openai", "m", tls.base_url()};

  auto refused = execute_prompt(&keychain, request);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("Network error: Request failed: "))
      << refused.error().message();
  // The handshake fails before any HTTP is sent, so neither the key nor the prompt has left.
  EXPECT_TRUE(tls.requests().empty());

  TempDir dir;
  const std::string ca = dir.file("ca.pem");
  // The temporary stream is closed at the end of this statement, so the certificate is on disk
  // before the next call reads it.
  std::ofstream(ca) << identity.pem();
  auto trusted = execute_prompt(&keychain, request, {.ca_file = ca});
  ASSERT_TRUE(trusted) << trusted.error().message();
  EXPECT_EQ(*trusted, "over tls");
  // One request in all: the accepted call arrived and the refused one did not.
  ASSERT_EQ(tls.requests().size(), 1u);
  EXPECT_EQ(tls.requests()[0].header("Authorization"), "Bearer " + std::string(kKey));
}

}  // namespace
}  // namespace journaling_app::ai
