#pragma once

// For the platform layer's POSIX sources only.
#include "event.h"

#include <cerrno>
#include <cstdint>

namespace platform {

// Makes a system call again for as long as a signal interrupts it (-1 with errno EINTR).
template <typename Call> auto retryOnInterrupt(Call call)
{
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

// A time-out in the layer's terms (milliseconds, Infinite for none) as poll() takes it.
inline int pollTimeout(std::uint32_t timeoutMs)
{
    if (timeoutMs == Infinite)
        return -1;
    return static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs);
}

} // namespace platform
