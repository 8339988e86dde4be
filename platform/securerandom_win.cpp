#include "securerandom.h"

#include <windows.h>

#include <bcrypt.h>
#include <winternl.h>

#include <limits>

namespace platform {

SystemError fillSecureRandom(void *buffer, std::size_t size)
{
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        const ULONG chunk = static_cast<ULONG>(
            size < std::numeric_limits<ULONG>::max() ? size : std::numeric_limits<ULONG>::max());
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // An NTSTATUS has no text of its own in the system's message table; its Win32 code has.
        if (!BCRYPT_SUCCESS(status))
            return SystemError(static_cast<int>(RtlNtStatusToDosError(status)));
        bytes += chunk;
        size -= chunk;
    }
    return {};
}

} // namespace platform
