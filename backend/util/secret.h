#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace journaling_app::util {

// Overwrites the bytes of `text` with zeros, then empties it.
void wipe(std::string& text);
void wipe(std::vector<std::uint8_t>& bytes);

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

// Bytes that hold a secret (a key handed in by the page): a copy of its own, wiped when replaced
// or destroyed, as SecretText is.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
    wipe(other.bytes_);
  }
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { wipe(bytes_); }

  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace journaling_app::util
