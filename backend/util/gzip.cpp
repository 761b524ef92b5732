#include "util/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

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

  std::vector<std::uint8_t> out(deflateBound(&zs, data.size()) + 16);
  bool all_in = false;
  rc = pump(zs, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), out,
            all_in, [&](bool last) { return deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH); });
  const std::string message = rc == Z_STREAM_END ? "" : zlib_text(zs, rc);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return fail(message, rc);
  return out;
}

Result<std::string> gzip_decompress(std::span<const std::uint8_t> data) {
  GzipReader reader(data);
  std::string out;
  for (;;) {
    auto piece = reader.next();
    if (!piece) return std::unexpected(piece.error());
    if (piece->empty()) return out;
    out += *piece;
  }
}

namespace {

constexpr std::size_t kPiece = 1 << 20;

// zlib's failure as the texts callers match on.
Error inflate_error(const z_stream& zs, int rc, bool input_exhausted) {
  if (rc == Z_BUF_ERROR && input_exhausted) return Error{"unexpected end of file", rc};
  if (is(zs.msg, "incorrect data check") || is(zs.msg, "incorrect length check"))
    return Error{"corrupt gzip stream does not have a matching checksum", rc};
  if (is(zs.msg, "incorrect header check") || is(zs.msg, "unknown compression method") ||
      is(zs.msg, "unknown header flags set"))
    return Error{"invalid gzip header", rc};
  return Error{zlib_text(zs, rc), rc};
}

}  // namespace

struct GzipReader::Inflater {
  std::span<const std::uint8_t> data;
  std::size_t fed = 0;  // input bytes handed to zlib so far
  z_stream zs{};
  bool started = false;
  bool ended = false;
  std::optional<Error> failure;
  std::string buffer;
  std::uint64_t inflated = 0;

  ~Inflater() {
    if (started) inflateEnd(&zs);
  }

  std::unexpected<Error> failed(Error error) {
    failure = std::move(error);
    return std::unexpected(*failure);
  }

  Result<std::string_view> next() {
    if (failure) return std::unexpected(*failure);
    if (ended) return std::string_view();
    if (!started) {
      if (bad_header(data)) return failed(Error{"invalid gzip header", 0});
      if (const int rc = inflateInit2(&zs, kGzipWindow); rc != Z_OK)
        return failed(Error{zlib_text(zs, rc), rc});
      started = true;
      buffer.resize(kPiece);
    }

    zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
    zs.avail_out = static_cast<uInt>(buffer.size());
    for (;;) {
      if (zs.avail_in == 0 && fed < data.size()) {
        // In windows zlib's counters can hold.
        const std::size_t take = std::min<std::size_t>(data.size() - fed, kPiece);
        zs.next_in = const_cast<Bytef*>(data.data() + fed);
        zs.avail_in = static_cast<uInt>(take);
        fed += take;
      }
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const std::size_t produced = buffer.size() - zs.avail_out;
      if (rc == Z_STREAM_END) ended = true;
      if (rc != Z_OK && rc != Z_STREAM_END) {
        // What came out before the fault is handed over first; the fault comes with the next call.
        failure = inflate_error(zs, rc, zs.avail_in == 0 && fed == data.size());
        if (produced == 0) return std::unexpected(*failure);
      }
      if (produced > 0 || ended || failure) {
        inflated += produced;
        return std::string_view(buffer.data(), produced);
      }
    }
  }
};

GzipReader::GzipReader(std::span<const std::uint8_t> data)
    : inflater_(std::make_unique<Inflater>()) {
  inflater_->data = data;
}

GzipReader::~GzipReader() = default;

Result<std::string_view> GzipReader::next() {
  return inflater_->next();
}

std::uint64_t GzipReader::inflated() const {
  return inflater_->inflated;
}

}  // namespace journaling_app::util
