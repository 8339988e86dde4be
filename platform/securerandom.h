#pragma once

#include <cstddef>

namespace platform {

// Fills `buffer` with `size` bytes from the operating system's cryptographically secure random
// source: getrandom on Linux, BCryptGenRandom on Windows. Returns false, leaving the buffer in an
// unspecified state, if the source fails.
bool fillSecureRandom(void *buffer, std::size_t size);

} // namespace platform
