#pragma once

#include <string>

namespace journaling_app::util {

// A random version-4 UUID: 36 lower-case characters, groups of 8-4-4-4-12.
std::string new_uuid();

// Fills `size` bytes from the operating system's random source.
void random_bytes(void* out, std::size_t size);

// Initialises libsodium once; call before any of its primitives.
void ensure_sodium();

}  // namespace journaling_app::util
