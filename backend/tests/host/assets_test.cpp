/*
 * Checks the embedded front-end assets from both sides: the generator that reads, checks and packs
 * a build folder, and the host that finds, decompresses and serves the packed files. FakeTable
 * joins the two, since it compresses files and builds the hash index with the generator's
 * functions and hands the result to the host's lookup. The serving tests follow a request path to
 * an asset and on to its body, content type and security policy. The later tests cover script
 * hashing, the rules for an acceptable build and the source text generated from a configuration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asset_gen/asset_bundle.h"
#include "host/assets.h"
#include "support/temp_dir.h"

namespace journaling_app::host {
namespace {

using asset_gen::DistFile;

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// Holds no script-src, so one found in a response was added while serving.
constexpr std::string_view kPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:";

// The script address must match a key in app_table and good_dist, because check_dist compares what
// the page loads with the files.
constexpr std::string_view kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\" />"
    "<script type=\"module\" crossorigin src=\"/assets/index-abc.js\"></script>"
    "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-def.css\"></head>"
    "<body><div id=\"root\"></div></body></html>";

// An asset table built the way the generator builds the real one.
struct FakeTable {
  // Entries refer to bytes and hashes held by this object's own vectors, so the table is usable
  // only while the FakeTable lives. The first loop collects the keys in file order and the entries
  // are added in the same order, so a slot leads to the entry of the right file. Keys must be
  // distinct, as perfect_hash fails on a duplicate.
  explicit FakeTable(std::vector<DistFile> files) {
    std::vector<std::string> keys;
    for (auto& file : files) {
      keys.push_back(file.key);
      compressed.push_back(*asset_gen::brotli_compress(file.bytes));
      originals[file.key] = file.bytes;
    }
    auto index = *asset_gen::perfect_hash(keys);
    slots = index.slots;
    for (std::size_t i = 0; i < files.size(); ++i) {
      key_texts.push_back(std::make_unique<std::string>(files[i].key));
      const bool page = files[i].key.ends_with(".html");
      entries.push_back({*key_texts.back(), compressed[i],
                         page ? std::span<const std::string_view>(page_hashes)
                              : std::span<const std::string_view>()});
    }
    table = AssetTable{entries, slots, index.seed, global_hash};
  }
  std::map<std::string, std::vector<std::uint8_t>> originals;
  std::vector<std::vector<std::uint8_t>> compressed;
  // One allocation per key keeps its characters in place while the vector grows; a short string
  // held directly could move with its inline buffer and leave a view of it dangling.
  std::vector<std::unique_ptr<std::string>> key_texts;
  std::vector<std::int32_t> slots;
  std::vector<Asset> entries;
  // A recognisable marker rather than a real digest, as in page_hashes, so a test can see which of
  // the two sources a hash came from.
  std::string_view global_hash = "'sha256-GLOBAL='";
  std::vector<std::string_view> page_hashes = {"'sha256-PAGE='"};
  AssetTable table;
};

FakeTable app_table() {
  return FakeTable({{"/index.html", bytes_of(kPage)},
                    {"/assets/index-abc.js", bytes_of("console.log('app')")},
                    {"/assets/index-def.css", bytes_of("body{margin:0}")},
                    {"/about.html", bytes_of("<p>about</p>")},
                    {"/docs/index.html", bytes_of("<p>docs</p>")}});
}

TEST(AssetResolution, FollowsThePageFallbacks) {
  const FakeTable fake = app_table();
  // A path may match as it is, with .html added or with /index.html added; failing these the main
  // page answers, even for a missing image. Query and fragment are ignored, and escapes are
  // decoded, so %2D becomes '-'. The broken escapes in the last two cases cause no error but
  // simply match no other file.
  const struct {
    const char* request;
    const char* key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index", "/index.html"},
      {"/settings", "/index.html"},
      {"/settings/", "/index.html"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/index-abc.js?v=3", "/assets/index-abc.js"},
      {"/assets/index-abc.js#top", "/assets/index-abc.js"},
      {"/assets/index-abc.js?x=1#y", "/assets/index-abc.js"},
      {"/assets/index%2Dabc.js", "/assets/index-abc.js"},
      {"/assets/missing.png", "/index.html"},
      {"/assets/index-abc.js%zz", "/index.html"},
      {"/%E9%", "/index.html"},
  };
  for (const auto& c : cases) {
    const Asset* asset = resolve_asset(fake.table, c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->key, c.key) << c.request;
  }
  // Everything after the host is kept, query included. A URL with nothing there gives an empty
  // path, which the cases above resolve to the main page.
  EXPECT_EQ(request_path_of("tavrin://localhost/assets/a.js?v=1"), "/assets/a.js?v=1");
  EXPECT_EQ(request_path_of("tavrin://localhost"), "");
  EXPECT_EQ(request_path_of("tavrin://localhost?x"), "?x");

  // Without /index.html the last fallback has nothing to give, so the lookup yields null and
  // serving yields no response.
  const FakeTable no_page({{"/assets/index-abc.js", bytes_of("x")}});
  EXPECT_EQ(resolve_asset(no_page.table, "/nothing"), nullptr);
  EXPECT_FALSE(serve_asset(no_page.table, kPolicy, "/nothing"));
}

// Splits a policy header at ';' and each part at blanks, the first word being the directive's name
// and the rest its sources: "a b c; d" gives a with {b, c} and d with {}. Parts without words are
// skipped.
std::map<std::string, std::vector<std::string>> directives(std::string_view header) {
  std::map<std::string, std::vector<std::string>> out;
  std::string text(header);
  std::size_t at = 0;
  // at equals the size after a trailing ';'. That last empty part is still read, then at passes
  // the end and the loop stops.
  while (at <= text.size()) {
    auto end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> words;
    std::size_t w = at;
    while (w < end) {
      while (w < end && text[w] == ' ') ++w;
      auto stop = text.find(' ', w);
      if (stop == std::string::npos || stop > end) stop = end;
      if (stop > w) words.push_back(text.substr(w, stop - w));
      w = stop;
    }
    if (!words.empty()) {
      // Browsers ignore a repeated directive, so a second script-src would have no effect. EXPECT
      // is used because ASSERT does not compile in a function that returns a value.
      EXPECT_FALSE(out.contains(words[0])) << "directive twice: " << words[0];
      out[words[0]] = {words.begin() + 1, words.end()};
    }
    at = end + 1;
  }
  return out;
}

TEST(AssetServing, PagesCarryThePolicyWithTheScriptHashes) {
  const FakeTable fake = app_table();
  for (const char* request : {"/", "/index.html", "/settings"}) {
    auto response = serve_asset(fake.table, kPolicy, request);
    ASSERT_TRUE(response) << request;
    EXPECT_EQ(response->key, "/index.html");
    EXPECT_EQ(response->content_type, "text/html");
    EXPECT_EQ(response->body, bytes_of(kPage));
    const auto policy = directives(response->security_policy);
    EXPECT_EQ(policy.size(), 4u) << response->security_policy;
    EXPECT_EQ(policy.at("default-src"), std::vector<std::string>{"'self'"});
    EXPECT_EQ(policy.at("style-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
    EXPECT_EQ(policy.at("font-src"), (std::vector<std::string>{"'self'", "data:"}));
    // Once script-src exists, default-src no longer governs scripts, so 'self' has to be named
    // again here for the page's own script to load.
    EXPECT_EQ(policy.at("script-src"),
              (std::vector<std::string>{"'self'", "'sha256-GLOBAL='", "'sha256-PAGE='"}));
  }

  auto script = serve_asset(fake.table, kPolicy, "/assets/index-abc.js?cache=1");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_TRUE(script->security_policy.empty());
  EXPECT_EQ(script->body, bytes_of("console.log('app')"));
  auto style = serve_asset(fake.table, kPolicy, "/assets/index-def.css");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->content_type, "text/css");
}

TEST(AssetServing, AnExistingScriptDirectiveIsExtendedNotRepeated) {
  const FakeTable fake = app_table();
  const Asset* page = fake.table.find("/index.html");
  ASSERT_NE(page, nullptr);
  // The sources already there stay in front and the new ones follow. The blank after the last ';'
  // must not count as a directive.
  const auto policy = directives(page_security_policy(
      "default-src 'self';script-src https://x.example ; ", fake.table, *page));
  EXPECT_EQ(policy.size(), 2u);
  EXPECT_EQ(policy.at("script-src"),
            (std::vector<std::string>{"https://x.example", "'self'", "'sha256-GLOBAL='",
                                      "'sha256-PAGE='"}));
}

TEST(AssetServing, CorruptDataIsAnErrorNotAPartialAnswer) {
  const std::uint8_t garbage[] = {0x1b, 0xff, 0x00, 0x42, 0x13};
  const Asset asset{"/index.html", garbage, {}};
  EXPECT_FALSE(decompress(asset));
  FakeTable fake = app_table();
  // Entry 0 is the page. Half of a valid stream may still decode to some bytes, so the missing end
  // must be noticed for this to fail.
  auto truncated = fake.compressed[0];
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(decompress(Asset{"/index.html", truncated, {}}));
}

TEST(AssetIndex, EveryKeyIsFoundAndNothingElse) {
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back("/assets/file-" + std::to_string(i) + ".js");
  auto index = asset_gen::perfect_hash(keys);
  ASSERT_TRUE(index);
  std::vector<Asset> entries;
  for (const auto& key : keys) entries.push_back({key, {}, {}});
  const AssetTable table{entries, index->slots, index->seed, ""};
  for (const auto& key : keys) {
    const Asset* found = table.find(key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->key, key);
  }
  // The hash can lead an unknown text to an occupied slot, so a lookup must compare the key
  // itself. 40 is the first number not in the table.
  EXPECT_EQ(table.find("/assets/file-40.js"), nullptr);
  EXPECT_EQ(table.find(""), nullptr);
  // Equal keys hash alike under every seed, so no index can separate them.
  EXPECT_FALSE(asset_gen::perfect_hash({"/a", "/a"}));
}

TEST(ScriptHashes, HashSourceOfEachScriptElement) {
  // The page's one script element loads the module by address and holds no text: its hash is
  // the digest of the empty text.
  const auto texts = asset_gen::script_element_texts(kPage);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(asset_gen::script_hash(bytes_of(texts[0])),
            "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(asset_gen::script_hash(bytes_of("abc")),
            "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(
      asset_gen::script_element_texts("<script>a()</script><p></p><script nonce=x>b</script>"),
      (std::vector<std::string>{"a()", "b"}));
}

// The order matters to the cases below: they change files[0] as the page and files[2] as the style
// sheet, and pop_back removes the style sheet.
std::vector<DistFile> good_dist() {
  return {{"/index.html", bytes_of(kPage)},
          {"/assets/index-abc.js", bytes_of("console.log(1)")},
          {"/assets/index-def.css", bytes_of("body{}")}};
}

TEST(DistCheck, AcceptsThePageItsScriptItsChunksAndItsStyleSheet) {
  auto checked = asset_gen::check_dist(good_dist());
  ASSERT_TRUE(checked) << checked.error().message;
  EXPECT_EQ(checked->page.key, "/index.html");
  EXPECT_EQ(checked->script.key, "/assets/index-abc.js");
  EXPECT_TRUE(checked->chunks.empty());
  EXPECT_EQ(checked->style.key, "/assets/index-def.css");

  // Modules the page's script imports later are embedded beside it, whichever order they come in.
  auto split = good_dist();
  // One chunk before and one after the page's script shows that the script is picked by what the
  // page loads, not by its position. The chunks keep their input order, which here is not
  // alphabetical.
  split.insert(split.begin(), {"/assets/Markdown-1.js", bytes_of("export const a = 1")});
  split.push_back({"/assets/Explore-2.js", bytes_of("export const b = 2")});
  checked = asset_gen::check_dist(split);
  ASSERT_TRUE(checked) << checked.error().message;
  EXPECT_EQ(checked->script.key, "/assets/index-abc.js");
  ASSERT_EQ(checked->chunks.size(), 2u);
  EXPECT_EQ(checked->chunks[0].key, "/assets/Markdown-1.js");
  EXPECT_EQ(checked->chunks[1].key, "/assets/Explore-2.js");

  struct Case {
    const char* why;
    std::vector<DistFile> files;
    const char* message_part;
  };
  std::vector<Case> cases;
  {
    auto files = good_dist();
    files.push_back({"/assets/logo.png", bytes_of("png")});
    cases.push_back({"an image file", files, "/assets/logo.png"});
  }
  {
    auto files = good_dist();
    files[0].bytes = bytes_of(
        "<script type=module src=\"/assets/index-abc.js\"></script><script type=module "
        "src=\"/assets/other.js\"></script><link rel=stylesheet href=\"/assets/index-def.css\">");
    files.push_back({"/assets/other.js", bytes_of("x")});
    cases.push_back({"two scripts loaded by the page", files, "exactly one of the scripts"});
  }
  {
    auto files = good_dist();
    files[0].bytes = bytes_of("<html><link rel=stylesheet href=\"/assets/index-def.css\"></html>");
    files.push_back({"/assets/chunk-1.js", bytes_of("x")});
    cases.push_back({"chunks but no script of the page", files, "exactly one of the scripts"});
  }
  {
    auto files = good_dist();
    files.pop_back();
    cases.push_back({"no style sheet", files, "one style"});
  }
  {
    auto files = good_dist();
    // With a single script in the build the message can name it, unlike the earlier case with two
    // candidates.
    files[0].bytes = bytes_of("<html><link rel=stylesheet href=\"/assets/index-def.css\"></html>");
    cases.push_back({"page without the script", files, "does not load /assets/index-abc.js"});
  }
  {
    auto files = good_dist();
    files[2].bytes = bytes_of("a{background:url(data:image/png;base64,AAAA)}");
    cases.push_back({"inlined image", files, "data: image"});
  }
  {
    auto files = good_dist();
    files.push_back({"/assets/sub/index-x.js", bytes_of("x")});
    cases.push_back({"nested script", files, "/assets/sub/index-x.js"});
  }
  for (auto& c : cases) {
    auto result = asset_gen::check_dist(c.files);
    ASSERT_FALSE(result) << c.why;
    EXPECT_NE(result.error().message.find(c.message_part), std::string::npos)
        << c.why << ": " << result.error().message;
  }
}

TEST(DistCheck, ReadsTheBuildFolderWithKeysBelowIt) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "assets");
  // Each stream is a temporary, so its file is flushed and closed at the end of the statement,
  // before read_dist opens it.
  std::ofstream(dir.file("index.html")) << kPage;
  std::ofstream(dir.path() / "assets" / "index-abc.js") << "console.log(1)";
  std::ofstream(dir.path() / "assets" / "index-def.css") << "body{}";
  auto files = asset_gen::read_dist(dir.path());
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 3u);
  // Keys start with '/' and come sorted, so those under /assets precede /index.html.
  EXPECT_EQ((*files)[0].key, "/assets/index-abc.js");
  EXPECT_EQ((*files)[1].key, "/assets/index-def.css");
  EXPECT_EQ((*files)[2].key, "/index.html");
  EXPECT_TRUE(asset_gen::check_dist(std::move(*files)));
  EXPECT_FALSE(asset_gen::read_dist(dir.path() / "missing"));
}

TEST(Configuration, NamesTheMissingSetting) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "icons");
  // Not real PNG data: reading the configuration takes the bytes as they are, and the differing
  // texts tell the two icons apart.
  std::ofstream(dir.path() / "icons" / "32x32.png") << "small";
  std::ofstream(dir.path() / "icons" / "icon.png") << "large";
  std::ofstream(dir.file("app.json")) << R"({
    "productName": "Tavrin", "version": "1.0.4", "identifier": "com.kelvaro.tavrin",
    "build": {"frontendDist": "../dist"},
    "window": {"label": "main", "url": "index.html", "width": 1200, "height": 800,
               "minWidth": 800, "minHeight": 600, "resizable": false, "maximized": true},
    "security": {"csp": "default-src 'self'"},
    "trayIcon": {"iconPath": "icons/icon.png", "iconAsTemplate": true},
    "bundle": {"icon": ["icons/32x32.png"]}
  })";
  auto config = asset_gen::read_configuration(dir.file("app.json"));
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->icons.window_icon_png, bytes_of("small"));
  EXPECT_EQ(config->icons.tray_icon_png, bytes_of("large"));
  // frontendDist is resolved against the folder of app.json, so the result is a sibling of the
  // temporary folder.
  EXPECT_EQ(config->frontend_dist, (dir.path() / ".." / "dist").lexically_normal());
  // read_configuration accepted the file without window.title; only generating the source reports
  // the gap.
  auto source = asset_gen::generate_source(*config, *asset_gen::check_dist(good_dist()));
  ASSERT_FALSE(source);
  EXPECT_EQ(source.error().message, "configuration lacks window.title");

  config->document["window"]["title"] = "Tavrin";
  source = asset_gen::generate_source(*config, *asset_gen::check_dist(good_dist()));
  ASSERT_TRUE(source) << source.error().message;
  EXPECT_NE(source->find("'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"),
            std::string::npos);

  // A split chunk is served from the table like the page's own script.
  auto split = good_dist();
  split.push_back({"/assets/Markdown-1.js", bytes_of("export const a = 1")});
  source = asset_gen::generate_source(*config, *asset_gen::check_dist(split));
  ASSERT_TRUE(source) << source.error().message;
  EXPECT_NE(source->find("\"/assets/Markdown-1.js\""), std::string::npos);
}

}  // namespace
}  // namespace journaling_app::host
