#include "ipc/envelope.h"

#include <array>
#include <utility>

namespace journaling_app::ipc {

namespace {

// "0," to "255," by value: the digits and their count.
struct ByteDigits {
  std::array<char, 3> digits;
  std::uint8_t count;
};

constexpr std::array<ByteDigits, 256> kByteDigits = [] {
  std::array<ByteDigits, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    auto& entry = table[v];
    if (v >= 100) {
      entry = {{static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                static_cast<char>('0' + v % 10)},
               3};
    } else if (v >= 10) {
      entry = {{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10), '\0'}, 2};
    } else {
      entry = {{static_cast<char>('0' + v), '\0', '\0'}, 1};
    }
  }
  return table;
}();

}  // namespace

std::string byte_array_text(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.size() * 4 + 2, '\0');
  char* p = text.data();
  *p++ = '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const ByteDigits& entry = kByteDigits[bytes[i]];
    // Three characters always go; the count says how many of them stay.
    p[0] = entry.digits[0];
    p[1] = entry.digits[1];
    p[2] = entry.digits[2];
    p += entry.count;
    *p++ = ',';
  }
  if (!bytes.empty()) --p;  // the last comma
  *p++ = ']';
  text.resize(static_cast<std::size_t>(p - text.data()));
  return text;
}

Reply resolve(const util::Json& value) {
  return Reply{true, util::dump(value)};
}

Reply resolve_bytes(std::span<const std::uint8_t> bytes) {
  return Reply{true, byte_array_text(bytes)};
}

Reply reject(std::string message) {
  return Reply{false, std::move(message)};
}

Reply envelope_ok(util::Json data) {
  util::Json envelope = util::Json::object();
  envelope["data"] = std::move(data);
  envelope["success"] = true;
  return resolve(envelope);
}

Reply envelope_error(std::string_view code, std::string_view message) {
  util::Json envelope = util::Json::object();
  envelope["code"] = code;
  envelope["error"] = message;
  envelope["success"] = false;
  return resolve(envelope);
}

}  // namespace journaling_app::ipc
