#include "util/secret.h"

#include <sodium.h>

namespace journaling_app::util {

void wipe(std::string& text) {
  // The whole buffer: the text may have been longer before. Growing to the capacity never
  // reallocates.
  text.resize(text.capacity());
  sodium_memzero(text.data(), text.size());
  text.clear();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe(text_);
    text_ = std::move(other.text_);
    wipe(other.text_);
  }
  return *this;
}

}  // namespace journaling_app::util
