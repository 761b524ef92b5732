#pragma once

#include <string>

namespace journaling_app::util {

// A random version-4 UUID: 36 lower-case characters, groups of 8-4-4-4-12.
std::string new_uuid();

// Fills `size` bytes from the operating system's random source.
void random_bytes(void* out, std::size_t size);

}  // namespace journaling_app::util
