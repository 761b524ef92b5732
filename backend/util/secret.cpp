#include "util/secret.h"

#include <sodium.h>

namespace journaling_app::util {

namespace {

// The whole buffer: the content may have been longer before. Growing to the capacity never
// reallocates.
template <typename Buffer>
void wipe_buffer(Buffer& buffer) {
  buffer.resize(buffer.capacity());
  sodium_memzero(buffer.data(), buffer.size());
  buffer.clear();
}

// A move assignment that leaves no copy behind on either side.
template <typename Buffer>
void take_over(Buffer& mine, Buffer& theirs) {
  if (&mine == &theirs) return;
  wipe(mine);
  mine = std::move(theirs);
  wipe(theirs);
}

}  // namespace

void wipe(std::string& text) {
  wipe_buffer(text);
}
void wipe(std::vector<std::uint8_t>& bytes) {
  wipe_buffer(bytes);
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  take_over(text_, other.text_);
  return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  take_over(bytes_, other.bytes_);
  return *this;
}

}  // namespace journaling_app::util
