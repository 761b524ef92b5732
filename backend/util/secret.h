#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace journaling_app::util {

// Overwrites the bytes of `text` with zeros, then empties it.
void wipe(std::string& text);

// Text that holds a secret (a passphrase, a key in hex): wiped when replaced or destroyed. Moves
// hand the buffer over, so no copy is left behind.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { wipe(text_); }

  std::string_view view() const { return text_; }
  // A copy the caller must wipe or hand to another SecretText.
  std::string copy() const { return text_; }

 private:
  std::string text_;
};

}  // namespace journaling_app::util
