/*
 * Checks base64, gzip, UTF-8 and file helpers, largely through tables of inputs with their exact
 * results. Error texts are compared word for word, so changing a message breaks these tests as
 * surely as changing a result. Encoders are run back through their decoders, and the piecewise
 * forms, `GzipReader` and `Utf8Checker`, are held to the result for the whole text. The file tests
 * work on real files, links and pipes in a temporary directory, and one lowers a limit of the
 * whole process while it writes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/fifo.h"
#include "support/temp_dir.h"
#include "util/base64.h"
#include "util/file.h"
#include "util/gzip.h"
#include "util/utf8.h"

namespace journaling_app::util {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Base64, EncodesAndDecodesTheRfcVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), text);
    auto back = base64_decode(text);
    ASSERT_TRUE(back) << text << ": " << back.error().message;
    EXPECT_EQ(*back, bytes_of(plain));
  }
  // All 256 byte values survive, including "+" and "/".
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  auto back = base64_decode(base64_encode(all));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
}

TEST(Base64, RejectsEveryNonCanonicalForm) {
  // Messages give the offending byte in decimal and its offset from zero. "Zm9vY===" has a length
  // divisible by four, yet its lone Y carries six bits, too few for a byte. In "Zh==" the h stands
  // for 33, binary 100001: one byte uses only its top two bits, so the low four must be zero and
  // are not. In "Zm9=" the 9 stands for 61, binary 111101, and its low two bits must be zero.
  const std::pair<const char*, const char*> cases[] = {
      {"Zm9v\n", "Invalid symbol 10, offset 4."},     // line break
      {"Zm9v YmFy", "Invalid symbol 32, offset 4."},  // white space
      {"ab-_", "Invalid symbol 45, offset 2."},       // URL-safe alphabet
      {"Zg=a", "Invalid symbol 61, offset 2."},       // fill before data
      {"Zm9vY", "Invalid input length."},             // 6-bit remainder
      {"Zm9vY===", "Invalid input length."},
      {"Zg", "Invalid padding."},  // fill missing
      {"Zm8", "Invalid padding."},
      {"Zg=", "Invalid padding."},
      {"Zm9v=", "Invalid padding."},  // fill where none is needed
      {"Zm8==", "Invalid padding."},
      {"Zh==", "Invalid last symbol 104, offset 1."},  // non-zero trailing bits
      {"Zm9=", "Invalid last symbol 57, offset 2."},
  };
  for (const auto& [text, message] : cases) {
    auto r = base64_decode(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, message) << text;
  }
}

// Empty when the bytes come back whole through the strict decoder; else what went wrong.
std::string round_trip_fault(const std::vector<std::uint8_t>& bytes) {
  const std::string text = base64_encode(bytes);
  // Integer division rounds up to whole groups of three bytes, four characters each: 4 bytes give
  // (4 + 2) / 3 * 4 = 8.
  if (text.size() != (bytes.size() + 2) / 3 * 4) return "length " + std::to_string(text.size());
  auto back = base64_decode(text);
  if (!back) return back.error().message;
  // Only the first 64 characters are quoted, which keeps a failure on a long input readable.
  return *back == bytes ? "" : "other bytes from " + text.substr(0, 64);
}

TEST(Base64, RoundTripsEveryByteValueAtEveryLength) {
  // Lengths 0 to 5 end in each kind of group; every byte value takes every place.
  for (std::size_t length = 0; length <= 5; ++length)
    for (unsigned first = 0; first < 256; ++first) {
      std::vector<std::uint8_t> bytes(length);
      // The cast wraps modulo 256, so starting from 200 the bytes are 200, 41, 138. Since `first`
      // runs through all 256 values, so does each position.
      for (std::size_t k = 0; k < length; ++k) bytes[k] = static_cast<std::uint8_t>(first + 97 * k);
      ASSERT_EQ(round_trip_fault(bytes), "") << length << " bytes from " << first;
    }
  // Long enough that the encoder takes it in several pieces: the strict decoder refuses any fill or
  // stray byte left between them.
  for (std::size_t length = 300'000; length < 300'003; ++length) {
    // 300,000 is divisible by three, so the three lengths end with no fill, two fill characters
    // and one.
    std::vector<std::uint8_t> bytes(length);
    // Taking bits from 13 upward gives a pattern that repeats only after 2^21 bytes, far beyond
    // this length, so a piece that was repeated or swapped would show.
    for (std::size_t i = 0; i < length; ++i)
      bytes[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 13);
    ASSERT_EQ(round_trip_fault(bytes), "") << length << " bytes";
    // Appended after other text, the same text follows it untouched.
    std::string appended = "{\"payload\":\"";
    base64_append(appended, bytes);
    EXPECT_EQ(appended, "{\"payload\":\"" + base64_encode(bytes)) << length << " bytes";
  }
}

TEST(Gzip, MemberHasTheFixedHeaderAndIsDeterministic) {
  const std::string text =
      "CREATE TABLE users (id TEXT);\n\nINSERT INTO users (id) VALUES ('a');\n";
  auto a = gzip_compress(text);
  auto b = gzip_compress(text);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  const std::vector<std::uint8_t> header = {0x1F, 0x8B, 0x08, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0xFF};
  // A gzip member has at least a 10-byte header and an 8-byte trailer. Checking this first keeps
  // the reads below within the vector.
  ASSERT_GE(a->size(), 18u);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), a->begin()));
  // Trailer: length modulo 2^32, little-endian.
  const std::size_t n = a->size();
  // Counts back from the end, 1 being the last byte. Widening to 32 bits before the shifts keeps
  // the one by 24 from overflowing a signed int.
  const auto byte = [&](std::size_t from_end) { return std::uint32_t{(*a)[n - from_end]}; };
  const std::uint32_t isize = byte(4) | (byte(3) << 8) | (byte(2) << 16) | (byte(1) << 24);
  EXPECT_EQ(isize, text.size());

  // The long text shrinks to a tiny fraction of its size, so decompression has to produce far more
  // than it is given.
  for (const std::string& s :
       {std::string(), text, std::string(3'000'000, 'x') + "\xF0\x9F\x98\x80"}) {
    auto packed = gzip_compress(s);
    ASSERT_TRUE(packed);
    auto back = gzip_decompress(*packed);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, s);
  }
}

TEST(Gzip, DamageIsReportedWithItsText) {
  auto good = gzip_compress(std::string(5000, 'a') + "journal");
  ASSERT_TRUE(good);
  // Each case changes its own copy of `good`, so the faults do not add up.
  auto damaged = [&](auto change) {
    auto copy = *good;
    change(copy);
    return copy;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* message;
  };
  const std::size_t n = good->size();
  // The trailer holds the checksum at n-8 to n-5 and the length at n-4 to n-1. Flipping one bit
  // with ^= 1 changes the byte whatever it held, and either mismatch gives the same message.
  // Cutting to n-6 keeps all the compressed data but only two trailer bytes, so that member still
  // counts as unfinished.
  const Case cases[] = {
      {"not gzip", bytes_of("CREATE TABLE users"), "invalid gzip header"},
      {"empty", {}, "invalid gzip header"},
      {"not deflate", damaged([](auto& d) { d[2] = 7; }), "invalid gzip header"},
      {"reserved flag", damaged([](auto& d) { d[3] = 0x20; }), "invalid gzip header"},
      {"crc", damaged([&](auto& d) { d[n - 8] ^= 1; }),
       "corrupt gzip stream does not have a matching checksum"},
      {"length", damaged([&](auto& d) { d[n - 1] ^= 1; }),
       "corrupt gzip stream does not have a matching checksum"},
      {"truncated", damaged([&](auto& d) { d.resize(n - 6); }), "unexpected end of file"},
      {"header only", damaged([](auto& d) { d.resize(10); }), "unexpected end of file"},
  };
  for (const auto& c : cases) {
    auto r = gzip_decompress(c.data);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
  // A damaged deflate block gives zlib's own text, whatever it is, and no crash.
  auto r = gzip_decompress(damaged([](auto& d) { d[10] = 0xFF; }));
  EXPECT_FALSE(r);

  // Bytes after the member are ignored.
  auto padded = *good;
  padded.insert(padded.end(), {'t', 'a', 'i', 'l'});
  auto back = gzip_decompress(padded);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, std::string(5000, 'a') + "journal");
}

TEST(Utf8, LossyReplacesEachMaximalBadSequence) {
  // A sequence that starts correctly and is then cut, such as E2 82, yields one replacement. Where
  // the second byte already rules the sequence out, as in ED A0 80, each byte gets its own. The
  // literal "a\xFF" "b" is split because b is a hex digit and would otherwise join the escape.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"emoji \xF0\x9F\x98\x80 ok", "emoji \xF0\x9F\x98\x80 ok"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD"},                                      // one for the pair
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(utf8_lossy(in), want);
    // Text is valid exactly when the repair leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(in), in == want);
  }
}

TEST(Utf8, ErrorNamesTheFirstFaultAndWhereItStarts) {
  // The index counts bytes, and the length covers only the part that was still good: in
  // "abc\xF0\x9F\x98x" three bytes from index 3 fit before the x breaks them off. A sequence cut
  // by the end of the text is called incomplete instead, as more input could finish it. A stray 80
  // is invalid even at the end, since nothing could complete it.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {"ok \xF0\x9F\x98\x80", std::nullopt},
      {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xE2\x28\xA1", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"abc\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 3"},
      {"cut \xE2\x82", "incomplete utf-8 byte sequence from index 4"},
      {"end\x80", "invalid utf-8 sequence of 1 bytes from index 3"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(utf8_error(in), want) << in;
}

TEST(Gzip, ReaderHandsOverPiecesOfBoundedSizeThenTheEnd) {
  std::string text;
  for (int i = 0; text.size() < 3'500'000; ++i)
    text += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  auto packed = gzip_compress(text);
  ASSERT_TRUE(packed);
  GzipReader reader(*packed);
  std::string back;
  std::size_t pieces = 0;
  for (;;) {
    auto piece = reader.next();
    ASSERT_TRUE(piece) << piece.error().message;
    // An empty piece marks the end, while a fault arrives as an error, so the two cannot be
    // confused.
    if (piece->empty()) break;
    EXPECT_LE(piece->size(), 1u << 20);
    back += *piece;
    ++pieces;
    // The count covers just what has been handed over, so a caller can use it as a running total.
    EXPECT_EQ(reader.inflated(), back.size());
  }
  EXPECT_EQ(back, text);
  // Three pieces of at most 1,048,576 bytes hold 3,145,728, less than the 3,500,000 of the text,
  // so a fourth is needed.
  EXPECT_GE(pieces, 4u);
  EXPECT_TRUE(reader.next() && reader.next()->empty());  // the end stays the end

  // A fault comes after the pieces before it, and stays.
  auto truncated = *packed;
  truncated.resize(truncated.size() / 2);
  GzipReader damaged(truncated);
  std::optional<Error> fault;
  // The bound stops the loop if the reader never reports the fault, for instance by giving empty
  // pieces as though the stream had ended.
  for (int i = 0; i < 100 && !fault; ++i)
    if (auto piece = damaged.next(); !piece) fault = piece.error();
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->message, "unexpected end of file");
  ASSERT_FALSE(damaged.next());
  EXPECT_EQ(damaged.next().error().message, "unexpected end of file");
}

TEST(FileRead, OnlyRegularFilesUpToTheLimitAndLinksOnlyWhenFollowed) {
  testing::TempDir dir;
  const auto folder = dir.path() / "shared";
  std::filesystem::create_directories(folder);
  const auto path = (folder / "backup.tavrin").string();
  ASSERT_TRUE(write_file_atomic(path, std::vector<std::uint8_t>(4096, 'x')));
  // Outside the folder, as a file of another program would be.
  const auto outside = dir.file("secret");
  ASSERT_TRUE(write_file_atomic(outside, std::vector<std::uint8_t>(4096, 's')));
  const testing::FifoWithPeer fifo(folder / "fifo.tavrin", testing::FifoWithPeer::Peer::writer);
  const testing::FifoWithPeer far_fifo(dir.path() / "far-fifo",
                                       testing::FifoWithPeer::Peer::writer);
  // 1 GiB that takes no room: only its size is looked at.
  const auto huge = (folder / "huge.tavrin").string();
  {
    // The temporary stream closes at the end of this statement, so its byte is written out before
    // the file is resized.
    std::ofstream(huge).put('x');
    std::filesystem::resize_file(huge, std::uint64_t{1} << 30);
  }
  auto link = [&](const std::string& name, const std::filesystem::path& to) {
    std::filesystem::create_symlink(to, folder / name);
    return (folder / name).string();
  };
  const auto to_file = link("link.tavrin", path);
  const auto to_outside = link("out.tavrin", outside);
  const auto to_fifo = link("pipe.tavrin", far_fifo.path());
  const auto to_zero = link("zero.tavrin", "/dev/zero");
  // A link can be made to a target that does not exist. Refusing it with the link message, not
  // with "No such file or directory", shows that the link itself is judged and not its target.
  const auto dangling = link("dangling.tavrin", dir.path() / "absent");

  constexpr auto kLink = "a symbolic link, which is not followed";
  struct Case {
    std::string path;
    std::uint64_t limit;
    Links links;
    const char* error;  // nullptr: read whole
  };
  // The limit is inclusive: 4096 bytes pass a limit of 4096 and fail one of 4095. The message
  // gives the limit in the largest unit that divides it here, so 1 << 20 reads as 1 MiB and 64 <<
  // 10 as 64 KiB.
  const Case cases[] = {
      {path, 4096, Links::follow, nullptr},
      {path, 4096, Links::refuse, nullptr},
      {path, 4095, Links::refuse, "larger than 4095 bytes"},
      {path, 0, Links::follow, "larger than 0 bytes"},
      {path, 1 << 20, Links::follow, nullptr},
      {huge, 1 << 20, Links::refuse, "larger than 1 MiB"},
      {huge, 64 << 10, Links::follow, "larger than 64 KiB"},
      // Each would block a plain read forever, or never end.
      {fifo.string(), 1 << 20, Links::follow, "not a regular file"},
      {fifo.string(), 1 << 20, Links::refuse, "not a regular file"},
      {"/dev/zero", 1 << 20, Links::refuse, "not a regular file"},
      {dir.path().string(), 1 << 20, Links::refuse, "not a regular file"},
      {dir.file("absent.tavrin"), 1 << 20, Links::refuse, "No such file or directory"},
      // A link is followed only when asked to, and then to a regular file alone.
      {to_file, 4096, Links::follow, nullptr},
      {to_outside, 4096, Links::follow, nullptr},
      {to_fifo, 1 << 20, Links::follow, "not a regular file"},
      {to_zero, 1 << 20, Links::follow, "not a regular file"},
      {to_file, 4096, Links::refuse, kLink},
      {to_outside, 4096, Links::refuse, kLink},
      {to_fifo, 1 << 20, Links::refuse, kLink},
      {to_zero, 1 << 20, Links::refuse, kLink},
      {dangling, 1 << 20, Links::refuse, kLink},
  };
  for (const auto& c : cases) {
    const auto what = c.path + (c.links == Links::follow ? " (follow)" : " (refuse)");
    auto r = read_regular_file(c.path, c.limit, c.links);
    if (c.error == nullptr) {
      ASSERT_TRUE(r) << what << ": " << r.error().message;
      // Every case that succeeds ends at a file of 4096 bytes, whether named directly or through a
      // link.
      EXPECT_EQ(r->size(), 4096u) << what;
    } else {
      ASSERT_FALSE(r) << what;
      EXPECT_EQ(r.error().message, c.error) << what;
    }
  }

  // Parts of a file, fewer bytes only at its end.
  auto file = RegularFile::open(path, Links::refuse);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 4096u);
  // From 4000 only 96 of the 4096 bytes remain. A start beyond the end is no error and gives
  // nothing.
  EXPECT_EQ(file->read_at(4000, 200)->size(), 96u);
  EXPECT_EQ(file->read_at(5000, 10)->size(), 0u);
  EXPECT_EQ(*file->read_at(0, 3), "xxx");
}

TEST(Utf8, CheckerInPiecesAgreesWithTheWholeText) {
  const std::string texts[] = {
      "plain",
      "caf\xC3\xA9",
      "\xE2\x82\xAC\xF0\x9F\x8C\xB1 end",
      "\xF0\x9F\x8C\xB1",
      "cut \xF0\x9F\x8C",
      "\xC3",
      "bad \xFF here",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\x80 lone continuation",
      "\xF4\x90\x80\x80",
  };
  for (const auto& text : texts)
    for (const std::size_t size : {text.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      Utf8Checker checker;
      bool valid = true;
      for (std::size_t at = 0; at < text.size() && valid; at += size)
        valid = checker.feed(std::string_view(text).substr(at, size));
      // `feed` has to accept a sequence that is merely unfinished, since the next piece may
      // complete it. For "cut \xF0\x9F\x8C" it is therefore `finish` that must say no.
      EXPECT_EQ(valid && checker.finish(), is_valid_utf8(text)) << text << " in pieces of " << size;
    }
}

TEST(FileWrite, ReplacesWholeFileOwnerOnlyAndLeavesNoTemp) {
  testing::TempDir dir;
  const auto path = dir.file("backup.tavrin");
  ASSERT_TRUE(write_file_atomic(path, bytes_of("first version, longer")));
  // Shorter than the first version, so any tail of the old contents left behind would show.
  ASSERT_TRUE(write_file_atomic(path, bytes_of("second")));
  auto back = read_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, bytes_of("second"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A single directory entry means the temporary file is gone as well as the target being in
  // place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // Parent directories are not created on the way; a missing one is an error.
  auto missing = write_file_atomic(dir.file("no/such/dir.tavrin"), bytes_of("x"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");
  auto unread = read_file(dir.file("absent.tavrin"));
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().message, "No such file or directory");
  auto folder = read_file(dir.path().string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message, "Is a directory");
}

TEST(FileWrite, FailedWriteKeepsThePreviousFile) {
  testing::TempDir dir;
  const auto path = dir.file("backup.tavrin");
  ASSERT_TRUE(write_file_atomic(path, bytes_of("earlier backup")));

  // A file-size limit makes the write itself fail part way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ ends the process by default. With it ignored, the write returns an error that can be
  // checked.
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the process can raise it again afterwards. The first 4096
  // of the 100,000 bytes still fit, which makes the failure come part way.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Nothing is asserted until the limit and the handler are restored: a failed ASSERT returns at
  // once and would leave both in force for the tests that follow.
  auto r = write_file_atomic(path, std::vector<std::uint8_t>(100'000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "File too large");
  auto back = read_file(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, bytes_of("earlier backup"));
  // The partly written temporary file must be removed on failure too, leaving only the earlier
  // backup.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace journaling_app::util
