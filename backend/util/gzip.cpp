#include "util/gzip.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace journaling_app::util {

namespace {

constexpr int kGzipWindow = 15 + 16;  // deflate window, gzip wrapper
constexpr int kLevel = 6;
constexpr int kOsUnknown = 255;

std::string zlib_text(const z_stream& zs, int rc) {
  if (zs.msg != nullptr) return zs.msg;
  return zError(rc);
}

// What zlib would call a header fault, decided before inflating so every such file gets one text.
bool bad_header(std::span<const std::uint8_t> d) {
  if (d.size() < 2 || d[0] != 0x1F || d[1] != 0x8B) return true;
  if (d.size() >= 3 && d[2] != 8) return true;           // method: deflate only
  if (d.size() >= 4 && (d[3] & 0xE0) != 0) return true;  // reserved flag bits
  return false;
}

bool is(const char* msg, const char* text) {
  return msg != nullptr && std::strcmp(msg, text) == 0;
}

// Runs `step` (one deflate or inflate call) until it stops answering Z_OK, feeding the input in
// windows zlib's counters can hold and growing `out` as needed. Returns the last code; `out` holds
// what was produced; `all_in` tells whether every input byte was handed over.
template <typename Out, typename Step>
int pump(z_stream& zs, std::span<const std::uint8_t> in, Out& out, bool& all_in, Step step) {
  constexpr std::size_t kWindow = std::numeric_limits<uInt>::max();
  zs.next_in = const_cast<Bytef*>(in.data());
  std::size_t in_left = in.size();
  std::size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    if (zs.avail_in == 0 && in_left > 0) {
      const std::size_t take = in_left < kWindow ? in_left : kWindow;
      zs.avail_in = static_cast<uInt>(take);
      in_left -= take;
    }
    all_in = in_left == 0;
    if (produced == out.size()) out.resize(out.size() * 2);
    const std::size_t room = out.size() - produced;
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(room < kWindow ? room : kWindow);
    const uInt before = zs.avail_out;
    rc = step(all_in);
    produced += before - zs.avail_out;
    if (rc != Z_OK) break;
  }
  out.resize(produced);
  return rc;
}

}  // namespace

Result<std::vector<std::uint8_t>> gzip_compress(std::string_view data) {
  z_stream zs{};
  int rc = deflateInit2(&zs, kLevel, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return fail(zlib_text(zs, rc), rc);
  gz_header header{};
  header.os = kOsUnknown;  // zlib would write its build OS otherwise
  rc = deflateSetHeader(&zs, &header);
  if (rc != Z_OK) {
    deflateEnd(&zs);
    return fail(zlib_text(zs, rc), rc);
  }

  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
  bool all_in = false;
  rc = pump(zs, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), out,
            all_in, [&](bool last) { return deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH); });
  const std::string message = rc == Z_STREAM_END ? "" : zlib_text(zs, rc);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return fail(message, rc);
  return out;
}

Result<std::string> gzip_decompress(std::span<const std::uint8_t> data) {
  if (bad_header(data)) return fail("invalid gzip header");

  z_stream zs{};
  int rc = inflateInit2(&zs, kGzipWindow);
  if (rc != Z_OK) return fail(zlib_text(zs, rc), rc);

  std::string out(data.size() < (1u << 20) ? (1u << 20) : data.size() * 4, '\0');
  bool all_in = false;
  rc = pump(zs, data, out, all_in, [&](bool) { return inflate(&zs, Z_NO_FLUSH); });
  if (rc == Z_STREAM_END) {
    inflateEnd(&zs);
    return out;
  }
  std::string text;
  if (rc == Z_BUF_ERROR && all_in && zs.avail_in == 0)
    text = "unexpected end of file";
  else if (is(zs.msg, "incorrect data check") || is(zs.msg, "incorrect length check"))
    text = "corrupt gzip stream does not have a matching checksum";
  else if (is(zs.msg, "incorrect header check") || is(zs.msg, "unknown compression method") ||
           is(zs.msg, "unknown header flags set"))
    text = "invalid gzip header";
  else
    text = zlib_text(zs, rc);
  inflateEnd(&zs);
  return fail(text, rc);
}

}  // namespace journaling_app::util
