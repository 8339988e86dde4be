#include "securerandom.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

SystemError fillSecureRandom(void *buffer, std::size_t size)
{
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        // Blocks only until the kernel's pool is first seeded; larger requests may come back
        // short, and a signal may interrupt one.
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return SystemError(errno);
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return {};
}

} // namespace platform
