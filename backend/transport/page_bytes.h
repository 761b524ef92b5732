#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "transport/memory_file.h"
#include "transport/page_messages.h"
#include "util/result.h"

// Bytes between the page and the back end, beside the JSON text: the arguments a call sends as
// bytes, and bytes answers. Like texts, large ones go in a sealed memory file (page_messages.h).
namespace journaling_app::transport {

// One argument sent as bytes: its key under "args" and its bytes.
struct BytesArgument {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

// Bytes in a sealed memory file. Owns the descriptor.
struct SharedBytes {
  memory_file::Owned file;
  std::uint64_t size = 0;
};

Result<SharedBytes> share_bytes(std::span<const std::uint8_t> bytes);

// The bytes of arguments that came one after the other in a memory file, `sizes` long each. The
// file must be sealed and hold exactly their sum: whoever sent it cannot change it while it is
// read.
Result<std::vector<std::vector<std::uint8_t>>> read_shared_bytes(
    int fd, std::span<const std::uint64_t> sizes);

// What goes to the page in a memory file made by `share` (a Result): from page_messages::kShareFrom
// bytes on, unless the file cannot be made; none when it goes inline.
template <typename Share>
auto shared_if_large(std::size_t size, Share share)
    -> std::optional<typename decltype(share())::value_type> {
  if (size < page_messages::kShareFrom) return std::nullopt;
  auto shared = share();
  if (shared) return std::move(*shared);
  std::fprintf(stderr, "a large answer goes inline: %s\n", shared.error().message.c_str());
  return std::nullopt;
}

// A bytes answer as the web process extension takes it: inline, or from page_messages::kShareFrom
// on in a sealed memory file (inline after all when the file cannot be made).
struct PageBytes {
  std::optional<SharedBytes> shared;
  std::vector<std::uint8_t> inline_bytes;  // when not shared
};
PageBytes page_bytes(std::vector<std::uint8_t> bytes);

}  // namespace journaling_app::transport
