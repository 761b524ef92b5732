#include "transport/page_text.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

#include "transport/utf16.h"
#include "util/file.h"

namespace journaling_app::transport {

namespace {

// A long text is written on a few threads at once: it is most of a large answer's way to the page.
unsigned pieces_for(std::size_t bytes) {
  constexpr std::size_t kPieceBytes = 1 << 20;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>({bytes / kPieceBytes + 1, cores, 4}));
}

}  // namespace

PageText page_text(std::string_view utf8) {
  PageText text;
  text.wide = !is_plain_ascii(utf8);
  if (!text.wide) {
    text.bytes.reserve(utf8.size() + 1);
    text.bytes.append(utf8);
    text.bytes += '\0';
    return text;
  }
  std::u16string units(utf8.size(), u'\0');
  units.resize(write_utf16(utf8, units.data()));
  text.bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
  return text;
}

Result<SharedPageText> share_page_text(std::string_view utf8) {
  const bool wide = !is_plain_ascii(utf8);
  memory_file::Owned file(memory_file::create("tavrin-answer"));
  const int raw = file.get();
  if (raw < 0) return util::errno_failure("memfd_create");
  std::size_t units = utf8.size();
  if (wide) {
    // Written in the heap, whose large blocks stay mapped between answers (allocator.h), then
    // copied into the file: a fresh mapping of the file's pages costs a fault for each, which on
    // a virtual machine is most of the answer's way.
    auto written = std::make_unique_for_overwrite<char16_t[]>(utf8.size());
    units = write_utf16_in_pieces(utf8, written.get(), pieces_for(utf8.size()));
    if (!memory_file::write_all(raw, written.get(), units * sizeof(char16_t)))
      return util::errno_failure("write");
  } else if (!memory_file::write_all(raw, utf8.data(), utf8.size()) ||
             !memory_file::write_all(raw, "", 1)) {
    return util::errno_failure("write");
  }
  if (!memory_file::seal(raw)) return util::errno_failure("fcntl");
  return SharedPageText(std::move(file), units, wide);
}

}  // namespace journaling_app::transport
