#pragma once

#include "systemerror.h"

#include <cstddef>

namespace platform {

// Fills `buffer` with `size` bytes from the operating system's cryptographically secure random
// source: getrandom on Linux, BCryptGenRandom on Windows. On failure the buffer is left in an
// unspecified state.
SystemError fillSecureRandom(void *buffer, std::size_t size);

} // namespace platform
